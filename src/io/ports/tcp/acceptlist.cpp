/*
 * Turns a comma-separated text into peer addresses and decides by them whether a client may
 * connect. setText() parses and replaces the entries, admits() gives the bare verdict, and admit()
 * adds the logging.
 */
#include "acceptlist.h"
#include "io/iolog.h"

#include <QDebug>
#include <QStringList>

QString AcceptList::text() const
{
    QStringList items;
    for (const QHostAddress &entry : m_entries)
        items.append(entry.toString());
    return items.join(QLatin1Char(','));
}

bool AcceptList::setText(const QString &text)
{
    const QList<QHostAddress> entries = parse(text);
    // The same text can stand for a different list ("" and a single bad entry both read as ""),
    // so the entries are compared too; otherwise such a list could never be cleared.
    if (text == this->text() && entries == m_entries)
        return false;
    m_entries = entries;
    return true;
}

bool AcceptList::admits(const QHostAddress &peer) const
{
    if (m_entries.isEmpty())
        return true;
    for (const QHostAddress &entry : m_entries) {
        // An entry that is no address is kept as null and matches nobody, yet it still makes the
        // list non-empty: the text "abc" refuses every peer, whereas an empty list admits all.
        if (!entry.isNull() && entry.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

bool AcceptList::admit(const QString &serverName, const QHostAddress &peer, LogThrottle &throttle) const
{
    if (!admits(peer)) {
        throttle.log(
            QtCriticalMsg, lcIo(), QStringLiteral("refused"),
            LogThrottle::text(serverName, "Connection refused ", peer, "not in accept list, accepted ", text()));
        return false;
    }
    // Checked first so that the text is not built for each client when debug output is off.
    if (LogThrottle::enabled(QtDebugMsg, lcIo()))
        throttle.log(QtDebugMsg, lcIo(), QStringLiteral("accepted"),
                     LogThrottle::text(serverName, "Connection accepted, from ", peer.toString()));
    return true;
}

QList<QHostAddress> AcceptList::parse(const QString &text)
{
    QList<QHostAddress> entries;
    // Empty parts are dropped, so "," gives an empty list.
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items)
        entries.append(QHostAddress(item.trimmed()));
    return entries;
}
