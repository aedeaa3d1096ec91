/*
 * Turns the byte stream of a port into card codes and builds the packets the host answers with.
 * Received bytes pass one at a time through readChar(), which gathers a packet across chunks and
 * hands a full one to judge(); a card packet that passes the checks there ends in checkCode() of
 * the base class. accept() and refuse() have answer() build their packet and pass it to write(),
 * which sends it on as the sent() signal. In unsafe mode the bytes bypass both the packet parser
 * and judge().
 */
#include "cardreaderemi.h"

#include "core/clock.h"
#include "io/crccalc.h"
#include "rfid/rfidlog.h"

CardReaderEMI::CardReaderEMI()
    : CardReader(nullptr)
{
    setAddress(0x30);
}

void CardReaderEMI::read(QByteArray data)
{
    emit received(data);
    for (const char byte : data)
        readChar(byte);
}

void CardReaderEMI::write(QByteArray data)
{
    emit sent(data);
}

void CardReaderEMI::readChar(char byte)
{
    const uchar c = uchar(byte);
    if (m_count > 0) {
        const qint64 pause = Clock::elapsed() - m_lastByte;
        // A packet cut short must not swallow the start of the next one: after more than 500 ms of
        // silence the gathered bytes go and this byte counts as a first one.
        if (pause > maxPauseMs) {
            qCWarning(lcRfid) << objectName() << " ponisten paket na znaku br " << m_count << " zbog pauze od " << pause
                              << " ms";
            m_count = 0;
            m_lenient.clear();
        }
    }
    if (m_unsafe) {
        // No checks at all: the four bytes after a card mark, in the order they came.
        if (m_lenient.isEmpty()) {
            if (c == 0x81)
                m_lenient.append(byte);
            return;
        }
        m_lenient.append(byte);
        // The mark, four code bytes and two more that are skipped. The order differs from judge(),
        // which reverses it: 12 34 56 78 gives "12345678" here and "78563412" there.
        if (m_lenient.size() == 7) {
            const QString code = QString::fromLatin1(m_lenient.mid(1, 4).toHex().toUpper());
            m_lenient.clear();
            qCWarning(lcRfid) << objectName() << " primaknuta kartica " << code;
            checkCode(code);
        }
        return;
    }
    m_lastByte = Clock::elapsed();
    switch (m_count) {
    case 0:
        if (c != 0) {
            m_packet[0] = c;
            m_count = 1;
        }
        break;
    // A mismatch becomes the new first byte, so 30 05 05 still locks on to address 05.
    case 1:
        // A packet opens with its address twice; a zero byte is never an address and starts the search again.
        if (c == m_packet[0])
            m_packet[m_count++] = c;
        else if (c == 0)
            m_count = 0;
        else
            m_packet[0] = c;
        break;
    default:
        m_packet[m_count++] = c;
        if (m_count == packetSize) {
            // Cleared before judging, so a rejected packet leaves nothing behind for the next.
            m_count = 0;
            judge();
        }
        break;
    }
}

void CardReaderEMI::judge()
{
    // Taken over the whole packet with its CRC byte, so an intact one gives 0.
    if (CRCCalc::CRC8(m_packet, packetSize) != 0) {
        qCCritical(lcRfid) << objectName() << " crc8 greska paketa";
        return;
    }
    const uchar kind = m_packet[2];
    if (kind == 0x81) {
        if ((m_packet[3] ^ m_packet[4] ^ m_packet[5] ^ m_packet[6]) != m_packet[7]) {
            qCCritical(lcRfid) << objectName() << " cxor greska koda kartice";
            return;
        }
        if (m_packet[0] != getAddress())
            return;
        const char code[4] = { char(m_packet[6]), char(m_packet[5]), char(m_packet[4]), char(m_packet[3]) };
        const QString text = QString::fromLatin1(QByteArray(code, 4).toHex().toUpper());
        qCWarning(lcRfid) << objectName() << " primaknuta kartica " << text;
        checkCode(text);
    } else if (kind == 0x08) {
        qCWarning(lcRfid) << objectName() << " - Reset";
    } else {
        // As a signed byte in base 16: 0x90 reads -70.
        const int value = qint8(kind);
        const QString text = (value < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(value), 16);
        qCCritical(lcRfid) << objectName() << "(citac) nepoznata komanda " << text;
    }
}

QByteArray CardReaderEMI::answer(uchar kind, const char (&tail)[6]) const
{
    // Byte 4 carries nothing the reader reads; it is sent as 0 and covered by the CRC like the rest.
    QByteArray packet;
    packet.append(char(0x00));
    packet.append(char(getAddress()));
    packet.append(char(0x80));
    packet.append(char(kind));
    packet.append(char(0x00));
    // The array is a five-byte literal plus its closing zero, which is left out; with the CRC the
    // packet comes to 11 bytes.
    packet.append(tail, 5);
    packet.append(char(CRCCalc::CRC8(reinterpret_cast<const unsigned char *>(packet.constData()), packet.size())));
    return packet;
}

void CardReaderEMI::accept()
{
    write(answer(0x15, "\x79\x97\xA5\xA3\x2C"));
}

void CardReaderEMI::refuse()
{
    write(answer(0x12, "\x87\x87\x87\x77\x2B"));
}

void CardReaderEMI::setUnsafe(bool unsafe)
{
    if (m_unsafe == unsafe)
        return;
    m_unsafe = unsafe;
    emit unsafeChanged(unsafe);
}
