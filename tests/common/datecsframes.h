#pragma once

#include <QByteArray>

// Datecs frames as the printer and the driver write them.
namespace DatecsFrames {

inline QByteArray checksum(const QByteArray &summed)
{
    uint sum = 0;
    for (const char c : summed)
        sum += uchar(c);
    QByteArray digits;
    for (int shift = 12; shift >= 0; shift -= 4)
        digits.append(char(((sum >> shift) & 0x0F) + 0x30));
    return digits;
}

// A request frame: 01 LEN SEQ CMD data 05 BCC 03.
inline QByteArray request(uchar seq, uchar code, const QByteArray &data = QByteArray())
{
    QByteArray summed;
    summed.append(char(0x24 + data.size()));
    summed.append(char(seq));
    summed.append(char(code));
    summed.append(data);
    summed.append(char(0x05));
    return char(0x01) + summed + checksum(summed) + char(0x03);
}

// A reply frame: 01 LEN SEQ CMD data 04 status 05 BCC 03; status is six bytes (missing ones are zero).
inline QByteArray reply(uchar seq, uchar code, const QByteArray &data = QByteArray(),
                        QByteArray status = QByteArray(6, '\0'))
{
    status = status.left(6);
    status.append(QByteArray(6 - status.size(), '\0'));
    QByteArray summed;
    summed.append(char(0x2B + data.size()));
    summed.append(char(seq));
    summed.append(char(code));
    summed.append(data);
    summed.append(char(0x04));
    summed.append(status);
    summed.append(char(0x05));
    return char(0x01) + summed + checksum(summed) + char(0x03);
}

// Status bytes with the given row ids set (row = 8 × byte + bit).
inline QByteArray status(std::initializer_list<int> rows)
{
    QByteArray bytes(6, '\0');
    for (const int row : rows)
        bytes[row / 8] = char(uchar(bytes.at(row / 8)) | (1 << (row % 8)));
    return bytes;
}

// The code and data of a request frame (LEN must agree).
inline uchar code(const QByteArray &frame)
{
    return frame.size() > 3 ? uchar(frame.at(3)) : 0;
}
inline uchar seq(const QByteArray &frame)
{
    return frame.size() > 2 ? uchar(frame.at(2)) : 0;
}
inline QByteArray data(const QByteArray &frame)
{
    return frame.size() >= 10 ? frame.mid(4, uchar(frame.at(1)) - 0x24) : QByteArray();
}

} // namespace DatecsFrames
