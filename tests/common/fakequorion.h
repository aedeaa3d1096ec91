#pragma once

#include "fakedeviceline.h"
#include "io/crccalc.h"

#include <QByteArray>
#include <QList>
#include <QMap>

// Quorion frames as the printer writes them: DLE STX, the payload with runs of 0x00 and 0xFF packed as the byte and
// a count and every DLE doubled, DLE ETX, the CRC-16/MODBUS of the payload high byte first.
namespace QuorionFrames {

inline QByteArray frame(const QByteArray &payload)
{
    QByteArray packed;
    for (int i = 0; i < payload.size();) {
        const char c = payload.at(i);
        if (c != char(0x00) && c != char(0xFF)) {
            packed.append(c);
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < payload.size() && payload.at(i + run) == c && run < 255)
            ++run;
        packed.append(c).append(char(run));
        i += run;
    }
    packed.replace(QByteArray(1, 0x10), QByteArray(2, 0x10));
    const quint16 crc = CRCCalc::CRC16ModBus(payload);
    return QByteArray("\x10\x02", 2) + packed + QByteArray("\x10\x03", 2) + char(crc >> 8) + char(crc & 0xFF);
}

// A status reply: ACK, error code, printer state, zeros, the receipt number at bytes 11 to 14.
inline QByteArray status(uchar error = 0, char state = 'R', quint32 receipt = 0)
{
    QByteArray s(15, '\0');
    s[0] = 0x06;
    s[1] = char(error);
    s[2] = state;
    for (int i = 0; i < 4; ++i)
        s[11 + i] = char((receipt >> (8 * (3 - i))) & 0xFF);
    return s;
}

// The payloads of the host's frames in the bytes, and what is left of an incomplete frame.
inline QList<QByteArray> payloads(QByteArray &pending)
{
    QList<QByteArray> found;
    for (;;) {
        const int start = pending.indexOf(QByteArray("\x10\x02", 2));
        if (start < 0) {
            pending.clear();
            return found;
        }
        QByteArray payload;
        int i = start + 2;
        bool whole = false;
        while (i + 1 < pending.size()) {
            const char c = pending.at(i);
            if (c == 0x10 && pending.at(i + 1) == 0x10) {
                payload.append(c);
                i += 2;
            } else if (c == 0x10 && pending.at(i + 1) == 0x03) {
                whole = i + 3 < pending.size();
                break;
            } else {
                payload.append(c);
                ++i;
            }
        }
        if (!whole) {
            pending.remove(0, start);
            return found;
        }
        pending.remove(0, i + 4);
        found.append(payload);
    }
}

} // namespace QuorionFrames

// A Quorion printer without paper: answers every command with a status reply; a receipt opened with "F2;1;0" takes
// the next receipt number, which every reply carries until the next one. Errors can be scripted per command text,
// and the printing of a sale takes its time.
class FakeQuorion
{
public:
    QList<QByteArray> requests;
    quint32 nextNumber = 300;
    quint32 number = 0;
    char state = 'R';
    QMap<QByteArray, uchar> errors;
    int printMs = 0;

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        m_pending.append(bytes);
        QList<FakeDeviceLine::Output> out;
        for (const QByteArray &payload : QuorionFrames::payloads(m_pending)) {
            // The host's acknowledge of a data packet.
            if (payload == QByteArray(1, 0x06))
                continue;
            requests.append(payload);
            uchar error = errors.value(payload, 0);
            int delay = 0;
            if (error == 0) {
                if (payload == "F2;1;0") {
                    number = nextNumber++;
                    state = 'O';
                } else if (payload.startsWith("F2;2")) {
                    state = 'R';
                } else if (payload.startsWith("U5;1")) {
                    delay = printMs;
                }
            }
            out.append({ delay, QuorionFrames::frame(QuorionFrames::status(error, state, number)) });
        }
        return out;
    }
    FakeDeviceLine::Answerer answerer()
    {
        return [this](const QByteArray &bytes) { return feed(bytes); };
    }

private:
    QByteArray m_pending;
};
