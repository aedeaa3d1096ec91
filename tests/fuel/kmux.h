#pragma once

#include "fakedeviceline.h"
#include "fuel/neksan.h"

#include <QByteArray>
#include <QList>

// Lines of a KMUX controller test: packets of digits, and every byte paired with a dispenser's address.
namespace kmux {

// STX, the digit bytes, ETX and the checksum of all after STX.
inline QByteArray packet(const QByteArray &digits)
{
    QByteArray bytes(1, char(Neksan::STX));
    for (const char digit : digits)
        bytes.append(char(Neksan::digitByte(QByteArray(1, digit).toInt(nullptr, 16))));
    bytes.append(char(Neksan::ETX));
    uchar sum = 0;
    for (int i = 1; i < bytes.size(); ++i)
        sum = uchar(sum + uchar(bytes.at(i)));
    bytes.append(char(sum));
    return bytes;
}

inline QByteArray paired(int ta, const QByteArray &bytes)
{
    QByteArray out;
    for (const char byte : bytes) {
        out.append(Neksan::addressOf(ta));
        out.append(byte);
    }
    return out;
}

// One dispenser behind a KMUX that echoes the driver: asked for the line (DC1), it lifts nozzle 1; each
// acknowledge moves its sale on (line for the prices, prices taken, pump on, the sale), and the price set that
// came makes it report the prices accepted. After the sale's acknowledge it starts again while cycles remain.
struct Dispenser
{
    int ta = 1;
    int cycles = 1;
    // A short cycle ends with the price set: the nozzle is lifted again at once.
    bool shortCycle = false;
    int done = 0;
    int step = 0;
    int sale = 0;
    QByteArray heard;
    bool inPacket = false;
    QList<int> events;

    QByteArray say(const QByteArray &bytes) const { return paired(ta, bytes); }
    QByteArray lifted() const { return say(packet("02F0C1")); }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        heard.append(bytes);
        while (heard.size() >= 2) {
            const uchar byte = uchar(heard.at(1));
            heard.remove(0, 2);
            out += onByte(byte);
        }
        return out;
    }

    QList<FakeDeviceLine::Output> onByte(uchar byte)
    {
        QList<FakeDeviceLine::Output> out;
        if (inPacket) {
            if (byte == Neksan::ETX) {
                inPacket = false;
                pendingChecksum = 2;
            }
            return out;
        }
        if (pendingChecksum > 0) {
            // The filler, then the checksum, end the driver's packet: the price set.
            if (--pendingChecksum == 0 && step == 2) {
                if (shortCycle) {
                    step = 1;
                    if (++done < cycles)
                        out.append({ 5, lifted() });
                    return out;
                }
                step = 3;
                out.append({ 5, say(packet("02F06")) });
            }
            return out;
        }
        if (byte == Neksan::STX) {
            inPacket = true;
            return out;
        }
        if (byte != Neksan::ACK && byte != Neksan::DC1) {
            previous = 0;
            return out;
        }
        // A single character comes twice.
        if (previous != byte) {
            previous = byte;
            return out;
        }
        previous = 0;
        events.append(byte);
        if (byte == Neksan::DC1 && step == 0) {
            step = 1;
            out.append({ 5, lifted() });
        } else if (byte == Neksan::ACK && step == 1) {
            step = 2;
            out.append({ 5, say(QByteArray(1, char(Neksan::DC1))) });
        } else if (byte == Neksan::ACK && step == 3) {
            step = 4;
            out.append({ 5, say(packet("02F0E1")) });
        } else if (byte == Neksan::ACK && step == 4) {
            step = 5;
            // Volume 12.34 l, amount 18.51 EUR, the sale counter, nozzle 1, dispensed.
            const QByteArray counter = QByteArray::number(sale++ % 10);
            out.append({ 5,
                         say(packet("03F0"
                                    "43210"
                                    "158100"
                                    + counter
                                    + "1"
                                      "0")) });
        } else if (byte == Neksan::ACK && step == 5) {
            ++done;
            step = 1;
            if (done < cycles)
                out.append({ 5, lifted() });
        }
        return out;
    }

    uchar previous = 0;
    int pendingChecksum = 0;
};

} // namespace kmux
