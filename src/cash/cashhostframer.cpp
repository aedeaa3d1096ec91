/*
 * Splits one connection's bytes into requests by counting brackets outside JSON strings. The depth
 * and the string and escape flags live in members, so a request cut anywhere between two calls
 * goes on where it stopped. Both kinds of bracket share one counter; whether they pair up is left
 * to the JSON parser.
 */
#include "cashhostframer.h"

#include "cash/cashlog.h"

QList<QByteArray> CashHostFramer::feed(const QByteArray &bytes)
{
    QList<QByteArray> requests;
    for (const char c : bytes) {
        if (m_depth == 0) {
            if (c == '{' || c == '[') {
                // Bytes that were no request end where one begins.
                if (!m_pending.isEmpty())
                    requests.append(m_pending);
                m_pending = QByteArray(1, c);
                m_depth = 1;
                m_inString = false;
                m_escaped = false;
                m_dropping = false;
            } else if (!m_pending.isEmpty() || !QByteArray(" \t\r\n").contains(c)) {
                m_pending.append(c);
            }
            continue;
        }
        if (!m_dropping)
            m_pending.append(c);
        if (m_inString) {
            // A backslash shields just the next byte: in "a\"}" neither the inner quote nor the
            // bracket ends anything.
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
        } else if (c == '"') {
            m_inString = true;
        } else if (c == '{' || c == '[') {
            ++m_depth;
        } else if (c == '}' || c == ']') {
            --m_depth;
        }
        if (m_depth == 0) {
            if (!m_dropping)
                requests.append(m_pending);
            m_pending.clear();
            m_dropping = false;
        } else if (!m_dropping && m_pending.size() >= MaxRequestBytes) {
            qCWarning(lcCash) << "Zahtjev hosta duzi od" << MaxRequestBytes << "bajtova, odbacen";
            requests.append(m_pending);
            m_pending.clear();
            // The cut piece goes out once. Depth is still counted while dropping, so the closing
            // bracket brings the framer back to idle.
            m_dropping = true;
        }
    }
    // Bytes outside a request are answered with the chunk that brought them; only a request waits.
    if (m_depth == 0 && !m_pending.isEmpty()) {
        requests.append(m_pending);
        m_pending.clear();
    }
    return requests;
}
