#pragma once

#include "fiscal/drivers/epsontmt81f.h"

#include <QByteArray>

// Reply frames of the Epson TM-T81F and the fields of the frames a driver writes.
namespace EpsonFrames {

inline QByteArray reply(quint8 code, const QByteArray &data = QByteArray(), quint8 seq = 1)
{
    return EpsonTMT81FFrames::frame(seq, code, data);
}

inline quint8 code(const QByteArray &frame)
{
    return frame.size() > 4 ? quint8(frame.at(4)) : 0;
}

inline quint8 seq(const QByteArray &frame)
{
    return frame.size() > 3 ? quint8(frame.at(3)) : 0;
}

inline QByteArray data(const QByteArray &frame)
{
    return frame.size() >= EpsonTMT81FFrames::overhead ? frame.mid(6, quint8(frame.at(5))) : QByteArray();
}

inline QByteArray number(qint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
    return out;
}

// The receipt status payload (41 bytes): error code, closed flag, last command, receipt amount in hundredths
// and the receipt number.
inline QByteArray receiptStatus(int error, bool closed, int lastCommand, qint64 amount, int receiptNumber)
{
    QByteArray out(41, '\0');
    out.replace(0, 2, number(error, 2));
    out.replace(2, 2, number(closed ? 0 : 1, 2));
    out.replace(4, 2, number(closed ? 1 : 0, 2));
    out.replace(6, 2, number(lastCommand, 2));
    out.replace(22, 5, number(amount, 5));
    out.replace(29, 4, number(receiptNumber, 4));
    return out;
}

// The X report information payload (197 bytes) with the six tax-group turnovers and the last Z number.
inline QByteArray reportInfo(const QList<qint64> &turnovers, int lastZ)
{
    QByteArray out(197, '\0');
    for (int k = 0; k < turnovers.size() && k < 6; ++k)
        out.replace(81 + 5 * k, 5, number(turnovers.at(k), 5));
    out.replace(195, 2, number(lastZ, 2));
    return out;
}

} // namespace EpsonFrames
