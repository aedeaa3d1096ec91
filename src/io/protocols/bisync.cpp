/*
 * Wraps outgoing payloads in DLE frames and rebuilds incoming payloads from single bytes. The
 * parser state is kept in members between calls, so a frame may arrive split over several reads.
 * Once the two bytes after DLE ETX are in, completeFrame unpacks the runs, checks the CRC and
 * emits received only when it fits.
 */
#include "bisync.h"
#include "io/iolog.h"

#include "io/crccalc.h"

#include <QDebug>

namespace {

const char DLE = 0x10;
const char STX = 0x02;
const char ETX = 0x03;
const char NAK = 0x15;

// Each 0x00 or 0xFF is followed by a count of its copies.
QByteArray expandRuns(const QByteArray &packed, int dataSize)
{
    // The bytes 41 00 03 unpack to 41 00 00 00, and a count of 0 yields nothing. packed must reach
    // at least one byte past dataSize, since a count may be read there.
    QByteArray data;
    for (int i = 0; i < dataSize; ++i) {
        const char byte = packed.at(i);
        if (byte != char(0x00) && byte != char(0xFF)) {
            data.append(byte);
            continue;
        }
        // A marker in the last data position takes the first CRC byte as its count.
        const int count = quint8(packed.at(i + 1));
        data.append(count, byte);
        ++i;
    }
    return data;
}

} // namespace

Bisync::Bisync(QObject *parent)
    : ProtocolLayer(parent)
{
}

void Bisync::write(QByteArray data)
{
    // Taken before the doubling, so the CRC covers the payload itself.
    const quint16 crc = CRCCalc::CRC16ModBus(data);
    data.replace(QByteArray(1, DLE), QByteArray(2, DLE));
    QByteArray frame;
    // Six bytes of framing: DLE STX, DLE ETX and the CRC.
    frame.reserve(data.size() + 6);
    frame.append(DLE).append(STX).append(data).append(DLE).append(ETX);
    frame.append(char(crc >> 8)).append(char(crc & 0xFF));
    emit sent(frame);
}

void Bisync::read(QByteArray data)
{
    for (const char byte : data)
        readChar(byte);
}

void Bisync::readChar(char byte)
{
    if (m_escape) {
        m_escape = false;
        switch (byte) {
        case STX:
            m_frame.clear();
            m_crcCountdown = 0;
            m_overflow = false;
            break;
        case ETX:
            m_crcCountdown = 2;
            break;
        case DLE:
            if (!m_overflow)
                m_frame.append(DLE);
            break;
        case NAK:
            qCCritical(lcIo) << objectName() << "FP nije razumio komandu (CRC)";
            break;
        default:
            qCCritical(lcIo) << objectName() << tr("unknown escape command") << QByteArray(1, byte);
            break;
        }
        return;
    }
    // Tested ahead of DLE, so a CRC byte of 0x10 is taken as it is and does not start an escape.
    if (m_crcCountdown > 0) {
        m_frame.append(byte);
        if (--m_crcCountdown == 0)
            completeFrame();
        return;
    }
    if (byte == DLE) {
        m_escape = true;
        return;
    }
    if (m_overflow)
        return;
    if (m_frame.size() >= maxFrameBytes) {
        qCWarning(lcIo) << objectName() << "Prepun bafer, odbaceno" << m_frame.size() << "bajtova do novog paketa";
        m_frame.clear();
        // Escapes are still followed while the rest is skipped, so the frame's own ETX and CRC are
        // consumed and do not spill into the next one.
        m_overflow = true;
        return;
    }
    m_frame.append(byte);
}

void Bisync::completeFrame()
{
    const bool dropped = m_overflow;
    m_overflow = false;
    if (dropped) {
        m_frame.clear();
        return;
    }
    const QByteArray crcBytes = m_frame.right(2);
    QByteArray data = expandRuns(m_frame, m_frame.size() - 2);
    m_frame.clear();
    // The CRC arrives high byte first. Appended low byte first, it brings the CRC-16/MODBUS over
    // data and CRC to 0 when they match.
    const QByteArray checked = data + crcBytes.at(1) + crcBytes.at(0);
    if (CRCCalc::CRC16ModBus(checked) != 0) {
        qCCritical(lcIo) << objectName() << "CRC error" << checked.toHex();
        return;
    }
    emit received(data);
}
