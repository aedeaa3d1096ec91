#include "httprequestreader.h"
#include "network/networklog.h"

#include "core/secret.h"

#include <QDebug>

namespace {

const QByteArray lengthField = QByteArrayLiteral("content-length:");

} // namespace

HttpRequestReader::HttpRequestReader(const QString &name)
    : m_name(name)
{
}

void HttpRequestReader::startRequest()
{
    m_headerDone = false;
    m_lengthSeen = false;
    m_inSecretHeader = false;
    m_expected = 0;
    m_skipBody = 0;
}

QList<QByteArray> HttpRequestReader::feed(const QByteArray &packet)
{
    QList<QByteArray> bodies;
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
    m_pending.remove(0, m_pos);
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
        // Credentials in the header (Authorization, Cookie, a password in the query) never reach the log, nor
        // does a folded line that continues one of them.
        const bool folded = line.startsWith(' ') || line.startsWith('\t');
        if (folded && m_inSecretHeader) {
            qCDebug(lcNetwork) << m_name << maskedSecret(QString::fromUtf8(line).trimmed());
        } else {
            const int colon = line.indexOf(':');
            m_inSecretHeader = !folded && colon > 0 && isSecretHeader(line.left(colon));
            qCDebug(lcNetwork) << m_name << maskedSecrets(QString::fromUtf8(line));
        }

        if (line == "\r\n") {
            if (m_lengthSeen) {
                qCDebug(lcNetwork) << m_name << "Header zavrsen, ocekuje se " << m_expected
                                   << "okteta, u ovom zahtjevu stiglo" << m_pending.size() - m_pos;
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
        if (line.toLower().startsWith(lengthField)) {
            bool ok = false;
            const int length = line.mid(lengthField.size()).trimmed().toInt(&ok);
            // A length that is no number, or a negative one, announces no body.
            m_expected = ok && length > 0 ? length : 0;
            m_lengthSeen = true;
            qCDebug(lcNetwork) << m_name << "Ceka se " << m_expected << " Podataka";
        }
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
    if (m_expected > 0) {
        const int taken = qMin(m_expected, available);
        m_body.append(m_pending.constData() + m_pos, taken);
        m_pos += taken;
        m_expected -= taken;
        if (m_expected > 0)
            return false;
        if (!m_body.isEmpty())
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
