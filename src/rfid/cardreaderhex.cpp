/*
 * Reads the short text commands of a hex-line reader and sends the host's one- and two-letter
 * replies. Data comes in by two ways that meet in execute(): read() takes each chunk as one
 * finished line, while readOld() first cuts a raw stream into lines with the framer. execute() has
 * interpret() classify the line under the current checksum and Wiegand settings and then acts on
 * the result, and only an accepted code reaches checkCode(). Replies leave through write() as the
 * sent() signal, the Old variants with the tilde and address in front.
 */
#include "cardreaderhex.h"

#include "rfid/rfidlog.h"

#include <QChar>

#include <algorithm>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

// Walks the bytes through three states that outlast the call, so a line split over chunks is
// joined. For address 0, the bytes "~", 0, "k12ABt" and a line end give "k12AB" and "t". Hex
// digits must come in upper case here, since a lower-case one would start a new command.
QList<QByteArray> HexLineFramer::feed(const QByteArray &bytes, uchar address, bool *overflowed)
{
    QList<QByteArray> lines;
    for (const char byte : bytes) {
        switch (m_state) {
        case Idle:
            if (byte == '~')
                m_state = Address;
            break;
        case Address:
            m_state = uchar(byte) == address ? Data : Idle;
            break;
        default: {
            const QChar c = QChar::fromLatin1(byte);
            if (c.isLower()) {
                if (!m_line.isEmpty())
                    lines.append(m_line);
                m_line = QByteArray(1, byte);
            } else if ((byte >= '0' && byte <= '9') || c.isUpper()) {
                // Digits and capitals before the first command letter belong to no line and are
                // skipped.
                if (m_line.isEmpty())
                    break;
                if (m_line.size() >= maxLine) {
                    // Endless text without a line end: dropped, the next "~" starts again.
                    m_line.clear();
                    m_state = Idle;
                    if (overflowed)
                        *overflowed = true;
                    break;
                }
                m_line.append(byte);
            } else {
                if (!m_line.isEmpty())
                    lines.append(m_line);
                m_line.clear();
                m_state = Idle;
            }
            break;
        }
        }
    }
    return lines;
}

CardReaderHEX::CardReaderHEX(QObject *parent)
    : CardReader(parent)
{
    setType(QStringLiteral("mifare"));
    setAddress(0);
}

// Depends on its arguments alone, with no state or signals. Wiegand takes precedence: when it is
// on, the checksum setting is not looked at.
CardReaderHEX::Line CardReaderHEX::interpret(const QByteArray &line, bool checksum, bool wiegand)
{
    Line result;
    if (line.isEmpty())
        return result;
    switch (line.at(0)) {
    case 't':
        result.kind = Line::Button;
        return result;
    case 'b':
        result.kind = Line::Ignored;
        return result;
    case 'k':
        break;
    default:
        return result;
    }
    const QByteArray text = line.mid(1);
    // With its size: the array overload stops at the first zero byte and would cut the code there.
    result.code = QString::fromLatin1(text.constData(), text.size());
    // The digits are checked first because toULongLong() would also take a "0x" prefix. For
    // example "2000003" is 26 bits with both parity bits set; shifted right by one and masked to
    // 24 bits it leaves 1, so the code is "1".
    if (wiegand) {
        // A 26-bit frame: the parity bits at both ends go, the 24 data bits stay.
        bool ok = !text.isEmpty() && std::all_of(text.begin(), text.end(), isHexDigit);
        const qulonglong value = ok ? text.toULongLong(&ok, 16) : 0;
        if (!ok || value > 0x7FFFFFFF) {
            result.kind = Line::BadWiegand;
            return result;
        }
        result.kind = Line::Code;
        result.code = QString::number((quint32(value) >> 1) & 0xFFFFFF);
        return result;
    }
    if (!checksum) {
        result.kind = Line::Code;
        return result;
    }
    // Ten characters are five bytes, four of data and the check byte: "0102040700" passes, as
    // 01^02^04^07 is 00. The code keeps all ten characters, check byte included.
    if (text.size() != 10) {
        result.kind = Line::BadLength;
        return result;
    }
    // The last byte is the XOR of the others; a text with no hex byte in it proves nothing and fails.
    const QByteArray bytes = QByteArray::fromHex(text);
    quint8 sum = 0;
    for (int i = 0; i + 1 < bytes.size(); ++i)
        sum ^= quint8(bytes.at(i));
    result.kind = !bytes.isEmpty() && sum == quint8(bytes.back()) ? Line::Code : Line::BadChecksum;
    return result;
}

// Expects exactly one line per call, without framing or line end: a trailing "\r" would count as
// part of the code and fail the length check.
void CardReaderHEX::read(QByteArray data)
{
    emit received(data);
    execute(data);
}

void CardReaderHEX::write(QByteArray data)
{
    emit sent(data);
}

void CardReaderHEX::execute(QByteArray line)
{
    const Line meaning = interpret(line, m_checksum, m_wiegand);
    switch (meaning.kind) {
    case Line::Code:
        qCDebug(lcRfid) << objectName() << " primaknuta kartica " << meaning.code;
        checkCode(meaning.code);
        break;
    case Line::Button:
        emit buttonPressed();
        break;
    case Line::Ignored:
        break;
    case Line::Unknown:
        qCWarning(lcRfid) << objectName() << "nepoznata komanda " << line;
        break;
    case Line::BadChecksum:
        qCDebug(lcRfid) << objectName() << " primaknuta kartica " << meaning.code;
        qCCritical(lcRfid) << objectName() << " kod " << meaning.code << " nije ispravan, pogresna check-suma";
        break;
    case Line::BadLength:
        qCDebug(lcRfid) << objectName() << " primaknuta kartica " << meaning.code;
        qCCritical(lcRfid) << objectName() << " checksum provjera ukljucena " << meaning.code
                           << ", mora imati 10 karaktera";
        break;
    case Line::BadWiegand:
        qCWarning(lcRfid) << objectName() << " kod " << meaning.code << " nije ispravan wiegand broj";
        break;
    }
}

// A chunk may hold part of a line or several; lines completed before an overflow are still carried
// out.
void CardReaderHEX::readOld(QByteArray data)
{
    bool overflowed = false;
    const QList<QByteArray> lines = m_old.feed(data, getAddress(), &overflowed);
    if (overflowed)
        qCWarning(lcRfid) << objectName() << "Predugacka linija, odbacena do novog paketa";
    for (const QByteArray &line : lines)
        execute(line);
}

void CardReaderHEX::accept()
{
    write(QByteArrayLiteral("s"));
}

void CardReaderHEX::refuse()
{
    write(QByteArrayLiteral("z"));
}

void CardReaderHEX::blink()
{
    write(QByteArrayLiteral("b"));
}

void CardReaderHEX::identify()
{
    write(QByteArrayLiteral("a"));
}

void CardReaderHEX::bell()
{
    write(QByteArrayLiteral("uP"));
}

void CardReaderHEX::unlock()
{
    write(QByteArrayLiteral("d"));
}

void CardReaderHEX::acceptOld()
{
    // The address goes in as a raw byte, not as text, so address 0 puts a zero byte after the
    // tilde.
    write(QByteArray("~") + char(getAddress()) + QByteArray("s\r\n"));
}

void CardReaderHEX::refuseOld()
{
    write(QByteArray("~") + char(getAddress()) + QByteArray("z\r\n"));
}

void CardReaderHEX::setChecksum(bool checksum)
{
    if (m_checksum == checksum)
        return;
    m_checksum = checksum;
    emit checksumChanged(checksum);
}

void CardReaderHEX::setWiegand(bool wiegand)
{
    if (m_wiegand == wiegand)
        return;
    m_wiegand = wiegand;
    emit wiegandChanged(wiegand);
}
