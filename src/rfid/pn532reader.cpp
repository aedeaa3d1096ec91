/*
 * Polls an NFC controller for a card and reports the card's UID as a hex code. A timer tick runs
 * the controller driver, which calls back into this object as its transport: a command frame goes
 * out and its acknowledge is awaited, then the answer is taken apart piece by piece. These steps
 * share one receive buffer, so answer bytes that arrive together with the acknowledge stay there
 * for the next step.
 */
#include "pn532reader.h"

#include "core/timer.h"
#include "rfid/pn532.h"
#include "rfid/rfidlog.h"

#include <QDebug>

#include <cstring>

namespace {

const char wakeupFrame[] = { 0x55, 0x55, 0x00, 0x00, 0x00 };
const char ackFrame[] = { 0x00, 0x00, char(0xFF), 0x00, char(0xFF), 0x00 };
const char preamble[] = { 0x00, 0x00, char(0xFF) };
constexpr uint8_t hostToController = 0xD4;
constexpr uint8_t controllerToHost = 0xD5;

} // namespace

PN532Reader::PN532Reader(QObject *parent)
    : CardReader(parent)
    , m_driver(std::make_unique<PN532>(*this))
{
}

// Defined here, where PN532 is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PN532Reader::~PN532Reader() = default;

void PN532Reader::setInterval(int interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    emit intervalChanged(interval);
}

void PN532Reader::setChip(QString chip)
{
    if (chip == m_chip)
        return;
    m_chip = chip;
    emit chipChanged(chip);
}

void PN532Reader::setVersion(QString version)
{
    if (version == m_version)
        return;
    m_version = version;
    emit versionChanged(version);
}

void PN532Reader::write(QByteArray data)
{
    emit sent(data);
}

void PN532Reader::read(QByteArray data)
{
    m_buffer.append(data);
    if (m_buffer.size() >= m_expected)
        emit waitComplete();
}

void PN532Reader::start()
{
    if (!m_timer) {
        m_timer = new Timer(this);
        connect(m_timer, &QTimer::timeout, this, &PN532Reader::readTag);
    }
    m_timer->setSingleShot(false);
    // setInterval only stores its value, so a changed interval reaches a running timer at the next
    // start.
    m_timer->setInterval(m_interval);
    m_timer->start();
}

void PN532Reader::begin() { }

void PN532Reader::wakeup()
{
    m_buffer.clear();
    write(QByteArray(wakeupFrame, sizeof wakeupFrame));
}

// Not on the request engine: the controller library calls its transport and waits for each result in turn,
// the acknowledge within 10 ms and then the answer in pieces, each with its own time-out and error code, the data
// left unread when they do not fit the caller's buffer. Requests that end in a callback cannot give it that.
int PN532Reader::receive(QByteArray &out, int count, uint16_t timeout)
{
    // Set before the wait, since read compares the buffer size with it to decide when to end the
    // wait early.
    m_expected = count;
    if (m_buffer.size() < count) {
        Timer wait;
        wait.setInterval(timeout);
        const QMetaObject::Connection early = connect(this, &PN532Reader::waitComplete, &wait, &Timer::stopWaiting);
        wait.wait();
        disconnect(early);
        // The wait ends on time-out and on arrival alike; the buffer size tells which it was. On
        // failure the bytes that did come stay in the buffer.
        if (m_buffer.size() < count)
            return -2;
    }
    out = m_buffer.left(count);
    m_buffer.remove(0, count);
    return count;
}

int8_t PN532Reader::writeCommand(const uint8_t *header, uint8_t hlen, const uint8_t *body, uint8_t blen)
{
    // Leftovers of an earlier exchange would otherwise be read as this command's acknowledge.
    m_buffer.clear();
    m_lastCommand = hlen > 0 ? header[0] : 0;
    // The length counts the direction byte, header and body, so hlen + blen may be 254 at most.
    // For the lone header byte 0x02 it is 2 with complement 0xFE, and the sum 0xD4 + 0x02 = 0xD6
    // gives the check byte 0x2A: 00 00 FF 02 FE D4 02 2A 00.
    const uint8_t length = uint8_t(hlen + blen + 1);
    QByteArray frame(preamble, sizeof preamble);
    frame.append(char(length));
    frame.append(char(uint8_t(~length + 1)));
    frame.append(char(hostToController));
    uint8_t sum = hostToController;
    for (uint8_t i = 0; i < hlen; ++i) {
        frame.append(char(header[i]));
        sum += header[i];
    }
    for (uint8_t i = 0; i < blen; ++i) {
        frame.append(char(body[i]));
        sum += body[i];
    }
    frame.append(char(uint8_t(~sum + 1)));
    frame.append(char(0));
    write(frame);

    QByteArray ack;
    if (receive(ack, sizeof ackFrame, ackTimeoutMs) < 0)
        return -2;
    return ack == QByteArray(ackFrame, sizeof ackFrame) ? 0 : -1;
}

// Returns the count of data bytes, or -2 on time-out, -3 on a malformed frame and -4 when the data
// exceed len. buf is written only after the checksum holds.
int16_t PN532Reader::readResponse(uint8_t buf[], uint8_t len, uint16_t timeout)
{
    QByteArray part;
    if (receive(part, 3, timeout) < 0)
        return -2;
    if (part != QByteArray(preamble, sizeof preamble)) {
        qCWarning(lcRfid) << objectName() << "Preamble error";
        return -3;
    }
    if (receive(part, 2, timeout) < 0)
        return -2;
    const uint8_t length = uint8_t(part.at(0));
    if (uint8_t(length + uint8_t(part.at(1))) != 0) {
        qCWarning(lcRfid) << objectName() << "Length error";
        return -3;
    }
    // The length also counts the direction byte and the answer code: 6 means 4 data bytes.
    const int dataLength = int(length) - 2;
    // A LEN below 2 leaves no room for D5 and the answer code.
    if (dataLength < 0) {
        qCWarning(lcRfid) << objectName() << "Length error";
        return -3;
    }
    if (dataLength > len)
        return -4;
    if (receive(part, 2, timeout) < 0)
        return -2;
    // The controller answers command N with code N + 1, so an answer to another command is
    // refused.
    const uint8_t code = uint8_t(m_lastCommand + 1);
    if (uint8_t(part.at(0)) != controllerToHost || uint8_t(part.at(1)) != code) {
        qCWarning(lcRfid) << objectName() << "Command error";
        return -3;
    }
    QByteArray data;
    if (dataLength > 0 && receive(data, dataLength, timeout) < 0)
        return -2;
    if (receive(part, 2, timeout) < 0)
        return -2;
    uint8_t sum = uint8_t(controllerToHost + code);
    for (const char byte : qAsConst(data))
        sum += uint8_t(byte);
    sum += uint8_t(part.at(0));
    if (sum != 0 || part.at(1) != 0) {
        qCWarning(lcRfid) << objectName() << "Checksum error";
        return -3;
    }
    std::memcpy(buf, data.constData(), size_t(dataLength));
    return int16_t(dataLength);
}

void PN532Reader::readTag()
{
    if (m_polling) {
        qCDebug(lcRfid) << objectName() << "Prethodno citanje jos traje, preskacem";
        return;
    }
    m_polling = true;
    m_driver->begin();
    // Asked again at each poll until an answer comes. For 0x32010607 the top byte gives chip PN532
    // and the next two give version 1.6; the lowest byte is not used.
    if (m_version.isEmpty()) {
        const uint32_t firmware = m_driver->getFirmwareVersion();
        if (firmware) {
            setChip(QStringLiteral("PN5") + QString::number((firmware >> 24) & 0xFF, 16));
            setVersion(QString::number((firmware >> 16) & 0xFF, 16) + QLatin1Char('.')
                       + QString::number((firmware >> 8) & 0xFF, 16));
            qCInfo(lcRfid) << objectName() << "Found chip " << m_chip;
            qCInfo(lcRfid) << objectName() << "Firmware ver. " << m_version;
        } else {
            qCCritical(lcRfid) << "Didn't find PN53x board";
        }
    }
    m_driver->SAMConfig();
    uint8_t uid[uidSize] = {};
    uint8_t uidLength = 0;
    const bool found = m_driver->readPassiveTargetID(0x00, uid, uidSize, &uidLength, PN532::answerTimeoutMs);
    // Cleared before checkCode, so a poll started while the code is being handled is not skipped.
    m_polling = false;
    if (!found)
        return;
    const QString code
        = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(uid), uidLength).toHex().toUpper());
    qCDebug(lcRfid) << "Found an ISO14443A card UID Length: " << uidLength << ", UID Value: " << code;
    checkCode(code);
}
