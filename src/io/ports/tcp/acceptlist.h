#pragma once

#include "core/logthrottle.h"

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
    // The verdict on a new client of the named server, logged either way; a crowd of clients is logged through
    // the throttle, counted rather than line by line.
    bool admit(const QString &serverName, const QHostAddress &peer, LogThrottle &throttle) const;

    // Takes every pending client of a TCP or WebSocket server: an admitted one is handed to accept, a refused
    // one is cut off and deleted on the next pass of the event loop, which closes it unread.
    template<class Server, class Accept> void takePending(Server &server, LogThrottle &throttle, Accept accept) const
    {
        while (server.hasPendingConnections()) {
            auto *s = server.nextPendingConnection();
            if (!s)
                break;
            if (!admit(server.objectName(), s->peerAddress(), throttle)) {
                s->disconnect();
                s->deleteLater();
                continue;
            }
            accept(s);
        }
    }

private:
    static QList<QHostAddress> parse(const QString &text);

    QList<QHostAddress> m_entries;
};
