#include "httprequestreader.h"
#include "network/networklog.h"

#include "core/logthrottle.h"
#include "core/secret.h"

#include <QDebug>

namespace {

const QByteArray lengthField = QByteArrayLiteral("content-length:");

} // namespace

HttpRequestReader::HttpRequestReader(const QString &name, LogThrottle *throttle)
    : m_name(name)
    , m_throttle(throttle)
{
}

void HttpRequestReader::startRequest()
{
    m_headerDone = false;
    m_lengthSeen = false;
    m_inSecretHeader = false;
    m_expected = 0;
    m_skipBody = 0;
    m_headerLog.clear();
    m_headerLength = 0;
}

void HttpRequestReader::logDebug(const QString &cause, const QString &line)
{
    if (m_throttle)
        m_throttle->log(QtDebugMsg, lcNetwork(), cause, line);
    else
        qCDebug(lcNetwork).noquote() << line;
}

void HttpRequestReader::logHeader()
{
    if (!lcNetwork().isDebugEnabled())
        return;
    if (m_headerLength > m_headerLog.size())
        logDebug(QStringLiteral("header"),
                 LogThrottle::text(m_name, m_headerLog, "(skraceno, zaglavlje ima", m_headerLength, "znakova)"));
    else
        logDebug(QStringLiteral("header"), LogThrottle::text(m_name, m_headerLog));
}

bool HttpRequestReader::takeLength(const QByteArray &value)
{
    const QByteArray digits = value.trimmed();
    bool ok = !digits.isEmpty();
    for (const char c : digits)
        ok = ok && c >= '0' && c <= '9';
    const int length = ok ? digits.toInt(&ok) : 0;
    // Two length lines are one length or none: a request they disagree on cannot be cut reliably.
    if (!ok || (m_lengthSeen && length != m_expected)) {
        qCWarning(lcNetwork) << m_name << "neispravan Content-Length" << QString::fromLatin1(digits.left(32))
                             << ", veza se zatvara";
        m_failed = true;
        return false;
    }
    if (!m_lengthSeen && lcNetwork().isDebugEnabled())
        logDebug(QStringLiteral("length"), LogThrottle::text(m_name, "Ceka se ", length, " Podataka"));
    m_expected = length;
    m_lengthSeen = true;
    return true;
}

QList<QByteArray> HttpRequestReader::feed(const QByteArray &packet)
{
    QList<QByteArray> bodies;
    if (m_failed)
        return bodies;
    m_pending.append(packet);
    for (;;) {
        if (!m_headerDone && !readHeader())
            break;
        if (!readBody(bodies))
            break;
        startRequest();
        if (m_pos >= m_pending.size())
            break;
    }
    if (m_failed) {
        m_pending.clear();
        m_body.clear();
    } else {
        m_pending.remove(0, m_pos);
    }
    m_pos = 0;
    return bodies;
}

bool HttpRequestReader::readHeader()
{
    for (;;) {
        const int end = m_pending.indexOf('\n', m_pos);
        if (end < 0) {
            if (m_pending.size() - m_pos > maxLineSize) {
                if (!m_skipLine)
                    qCWarning(lcNetwork) << m_name << "header line longer than" << maxLineSize << "bytes, dropped";
                m_pos = m_pending.size();
                m_skipLine = true;
            }
            // A client that trickles its header would otherwise cost a line per packet.
            if (!m_warnedUnfinished)
                qCWarning(lcNetwork) << m_name << "header nije zavrsen u ovom paketu";
            m_warnedUnfinished = true;
            return false;
        }
        const QByteArray line = m_pending.mid(m_pos, end + 1 - m_pos);
        m_pos = end + 1;
        if (m_skipLine) {
            // The tail of an overlong line: the next line starts after it.
            m_skipLine = false;
            continue;
        }
        // The header is logged once it ends, as one line cut to a bound: a header of a million short lines
        // costs one log line, not a million. Credentials (Authorization, Cookie, a password in the query) never
        // reach it, nor does a folded line that continues one of them.
        m_headerLength += line.size();
        if (m_headerLog.size() < maxLoggedHeader) {
            const bool folded = line.startsWith(' ') || line.startsWith('\t');
            if (folded && m_inSecretHeader) {
                m_headerLog += maskedSecret(QString::fromUtf8(line).trimmed()) + QStringLiteral("\r\n");
            } else {
                const int colon = line.indexOf(':');
                m_inSecretHeader = !folded && colon > 0 && isSecretHeader(line.left(colon));
                m_headerLog += maskedSecrets(QString::fromUtf8(line));
            }
            if (m_headerLog.size() > maxLoggedHeader)
                m_headerLog.truncate(maxLoggedHeader);
        }

        if (line == "\r\n") {
            logHeader();
            if (m_lengthSeen) {
                if (lcNetwork().isDebugEnabled())
                    logDebug(QStringLiteral("header end"),
                             LogThrottle::text(m_name, "Header zavrsen, ocekuje se ", m_expected,
                                               "okteta, u ovom zahtjevu stiglo", m_pending.size() - m_pos));
            } else {
                m_expected = 0;
                if (!m_warnedNoLength)
                    qCWarning(lcNetwork) << m_name << "Header zavrsen, bez podatka o duzina paketa";
                m_warnedNoLength = true;
            }
            if (m_expected > maxBodySize) {
                qCWarning(lcNetwork) << m_name << "body of" << m_expected << "bytes is larger than" << maxBodySize
                                     << "bytes, dropped";
                m_skipBody = m_expected;
                m_expected = 0;
            }
            m_headerDone = true;
            return true;
        }
        if (line.size() >= lengthField.size()
            && qstrnicmp(line.constData(), lengthField.constData(), uint(lengthField.size())) == 0
            && !takeLength(line.mid(lengthField.size())))
            return false;
    }
}

bool HttpRequestReader::readBody(QList<QByteArray> &bodies)
{
    const int available = m_pending.size() - m_pos;
    if (m_skipBody > 0) {
        const int dropped = qMin(m_skipBody, available);
        m_pos += dropped;
        m_skipBody -= dropped;
        return m_skipBody == 0;
    }
    // A length of 0 is a request without a body; what follows is the next request.
    if (m_lengthSeen) {
        const int taken = qMin(m_expected, available);
        m_body.append(m_pending.constData() + m_pos, taken);
        m_pos += taken;
        m_expected -= taken;
        if (m_expected > 0)
            return false;
        bodies.append(m_body);
        m_body.clear();
        return true;
    }
    // Without a length the body is whatever has arrived so far, possibly nothing.
    m_body.append(m_pending.constData() + m_pos, available);
    m_pos = m_pending.size();
    bodies.append(m_body);
    m_body.clear();
    return true;
}
