/*
 * Connects one sender and receiver per call and remembers what it resolved, so a long run of rows
 * costs few searches. connect() takes both ends through lookUp(), which asks m_find only for a
 * name not yet cached, then hands the two texts to Qt as Latin-1 bytes. An end that stays null
 * goes to missing(), where m_masked decides the log level. The cached pointers are raw, so an
 * instance serves only while the objects it found are alive.
 */
#include "connectionwiring.h"
#include "registry/registrylog.h"

#include <QDebug>
#include <QStringList>

#include <utility>

ConnectionWiring::ConnectionWiring(std::function<QObject *(const QString &)> find, int objects,
                                   std::function<bool(const QString &)> masked)
    : m_find(std::move(find))
    , m_masked(std::move(masked))
{
    m_byId.reserve(objects);
}

// Only found objects are kept: a name that m_find answers with null is searched again by the next
// row that uses it. Ids are keyed by value, so "7" and "07" share one entry.
QObject *ConnectionWiring::lookUp(const QString &pathOrId)
{
    const bool path = pathOrId.startsWith(QLatin1Char('/'));
    const int number = path ? 0 : pathOrId.toInt();
    const auto known = path ? m_byPath.constFind(pathOrId) : m_byPath.constEnd();
    if (known != m_byPath.constEnd())
        return known.value();
    const auto knownId = path ? m_byId.constEnd() : m_byId.constFind(number);
    if (knownId != m_byId.constEnd())
        return knownId.value();
    QObject *object = m_find(pathOrId);
    if (object && path)
        m_byPath.insert(pathOrId, object);
    else if (object)
        m_byId.insert(number, object);
    return object;
}

bool ConnectionWiring::connect(const QVariant &id, const QString &emiter, const QString &signal,
                               const QString &receiverId, const QString &slot)
{
    if (lcRegistry().isDebugEnabled())
        qCDebug(lcRegistry) << QStringList { id.toString(), emiter, signal, receiverId, slot }.join(QLatin1Char('\t'));
    QObject *sender = lookUp(emiter);
    if (!sender) {
        missing("emiter", emiter, id);
        return false;
    }
    QObject *receiver = lookUp(receiverId);
    if (!receiver) {
        missing("receiver", receiverId, id);
        return false;
    }
    // Compared with the previous row only: signals A, A, B convert twice.
    if (signal != m_lastSignal) {
        m_lastSignal = signal;
        m_signalText = signal.toLatin1();
    }
    if (slot != m_lastSlot) {
        m_lastSlot = slot;
        m_slotText = slot.toLatin1();
    }
    // The texts go in unchanged, so they must already carry the digit that Qt's SIGNAL and SLOT
    // macros put in front, as in "2clicked()" and "1close()".
    if (!QObject::connect(sender, m_signalText.constData(), receiver, m_slotText.constData(), Qt::AutoConnection)) {
        qCCritical(lcRegistry) << QStringLiteral(
                                      "error connecting signal %1 of %2 to slot %3 of %4, connection %5 failed ")
                                      .arg(signal, emiter, slot, receiverId, id.toString());
        return false;
    }
    return true;
}

void ConnectionWiring::missing(const char *end, const QString &pathOrId, const QVariant &id)
{
    // Calling an empty std::function throws, so an unset m_masked is tested first and counts as
    // not masked.
    if (m_masked && m_masked(pathOrId)) {
        // Left out on purpose (a start without a display, say): nothing is wrong with the row.
        qCDebug(lcRegistry).noquote() << QStringLiteral("connection %1 skipped: %2 object %3 not loaded (--active)")
                                             .arg(id.toString(), QLatin1String(end), pathOrId);
        return;
    }
    qCCritical(lcRegistry) << QStringLiteral(" %1 object id: %2 not found").arg(QLatin1String(end), pathOrId);
}
