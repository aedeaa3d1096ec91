#pragma once

#include <QByteArray>
#include <QList>

// Cuts what a host sends on one connection into requests: each complete JSON object or array is one, however the
// transport chunks it, and a run of other bytes between them is one too (its answer says it is no JSON). A request
// begun and not ended waits for the next bytes, up to a bound.
class CashHostFramer
{
public:
    // A request longer than this is cut there and answered as unreadable; the rest of it is dropped.
    static constexpr int MaxRequestBytes = 1024 * 1024;

    // The requests the bytes complete, in order.
    QList<QByteArray> feed(const QByteArray &bytes);
    // Nothing begun and waiting.
    bool isIdle() const { return m_depth == 0 && m_pending.isEmpty(); }

private:
    QByteArray m_pending;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    // Inside a request that was cut at the bound: its bytes are passed over until it ends.
    bool m_dropping = false;
};
