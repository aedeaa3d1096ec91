/*
 * Builds, checks and finds the printer's frames. The driver builds commands with frame and tests
 * replies with valid, while the engine reads through frameStart and scan.
 */
#include "epsontmt81fframes.h"

quint8 EpsonTMT81FFrames::checksum(const QByteArray &bytes, int from, int to)
{
    uint sum = 0;
    for (int i = from; i < to && i < bytes.size(); ++i)
        sum += uchar(bytes.at(i));
    // The outer remainder turns 256 into 0: a sum of 300 gives 212, a sum of 512 gives 0.
    return quint8((256 - sum % 256) % 256);
}

QByteArray EpsonTMT81FFrames::frame(quint8 seq, quint8 code, const QByteArray &data)
{
    QByteArray out("\xAA\x55\x00", 3);
    out.append(char(seq));
    out.append(char(code));
    // A single length byte, so the data must not exceed 255 bytes.
    out.append(char(data.size() & 0xFF));
    out.append(data);
    out.append(char(checksum(out, 3, out.size())));
    return out;
}

bool EpsonTMT81FFrames::valid(const QByteArray &frame)
{
    if (frame.size() < overhead || uchar(frame.at(0)) != 0xAA || uchar(frame.at(1)) != 0x55 || frame.at(2) != 0)
        return false;
    uint sum = 0;
    for (int i = 3; i < frame.size(); ++i)
        sum += uchar(frame.at(i));
    return sum % 256 == 0;
}

int EpsonTMT81FFrames::frameStart(const char *data, int size) const
{
    for (int i = 0; i < size; ++i) {
        if (uchar(data[i]) == 0xAA && (i + 1 == size || uchar(data[i + 1]) == 0x55))
            return i;
    }
    return -1;
}

// Judges only the start bytes and the length. The checksum is left to the driver, which may let a
// bad frame through on purpose.
FrameReader::Scan EpsonTMT81FFrames::scan(const char *data, int size, int &length) const
{
    if (size < 2)
        return More;
    if (uchar(data[0]) != 0xAA || uchar(data[1]) != 0x55)
        return Garbage;
    if (size < overhead)
        return More;
    length = uchar(data[5]) + overhead;
    return size < length ? More : Whole;
}
