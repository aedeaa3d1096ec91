#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// The peers a server admits: numeric addresses parsed from a comma-separated text; empty admits everyone.
class AcceptList
{
public:
    // Canonical text: each entry's address text joined with ","; an entry that is no address gives "".
    QString text() const;
    // Replaces the entries from the text unless it gives the current ones; true when they changed.
    bool setText(const QString &text);

    bool isEmpty() const { return m_entries.isEmpty(); }
    // An IPv4 peer reported in IPv4-mapped IPv6 form is the same peer as its IPv4 address.
    bool admits(const QHostAddress &peer) const;

private:
    static QList<QHostAddress> parse(const QString &text);

    QList<QHostAddress> m_entries;
};
