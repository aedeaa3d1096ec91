/*
 * Plays the printer's side of the Tremol protocol in memory, so a driver can be run without a
 * device. Bytes go into feed(), which cuts them into frames, drops those that are damaged or too
 * short, and hands the rest to answer(), which picks the reply by command code and changes the
 * receipt state. Replies are built by the TremolFrames helpers and carry the request's own number.
 * A sale passes only in order: open, sell, pay in full, close.
 */
#pragma once

#include "fakedeviceline.h"
#include "fiscal/drivers/tremol.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

// Frames of the Tremol printers: data packets as the printer sends them, ACK packets, and the fields of the
// frames a driver writes.
namespace TremolFrames {

inline QByteArray dataPacket(quint8 nbl, char code, const QByteArray &data)
{
    return Tremol::frame(nbl, code, data);
}

inline QByteArray ack(quint8 nbl, int fpr = 0, int cmd = 0)
{
    // The check value is the XOR of the bytes after Ack, so it is taken before the check
    // characters are added. Each half goes out as 0x30 plus its value: number 0x20 with both codes
    // 0 gives 0x20 ^ 0x30 ^ 0x30 = 0x20, sent as "20".
    QByteArray out;
    out.append(Tremol::Ack);
    out.append(char(nbl));
    out.append(char('0' + fpr));
    out.append(char('0' + cmd));
    uchar x = 0;
    for (int i = 1; i < out.size(); ++i)
        x ^= uchar(out.at(i));
    out.append(char(0x30 + (x >> 4)));
    out.append(char(0x30 + (x & 0x0F)));
    out.append(Tremol::Lf);
    return out;
}

inline quint8 nbl(const QByteArray &frame)
{
    return frame.size() > 2 ? quint8(frame.at(2)) : 0;
}

inline char code(const QByteArray &frame)
{
    return frame.size() > 3 ? frame.at(3) : '\0';
}

inline QByteArray data(const QByteArray &frame)
{
    // Four bytes stand before the data and three after it (two check characters and Lf), so a
    // frame of exactly seven bytes has empty data.
    return frame.size() >= 7 ? frame.mid(4, frame.size() - 7) : QByteArray();
}

} // namespace TremolFrames

// A Tremol printer without paper: keeps its articles' prices and its operators, an open receipt with its sales
// and payments, numbers the receipts it closes and answers every frame as the printer would. The script can
// answer the next frames with NAK bytes.
class FakeTremol
{
public:
    int lastNumber = 300;
    // Receipt number and total in hundredths, added only when a close succeeds.
    QList<QPair<int, qint64>> printed;
    // Whole frames as received; those answered with NAK are not in it.
    QList<QByteArray> requests;
    // Operator number to name and password.
    QMap<int, QPair<QByteArray, QByteArray>> operators = { { 1, { "Operater 1", "7373" } } };
    QMap<int, qint64> prices;
    bool receiptOpen = false;
    qint64 total = 0;
    qint64 paid = 0;
    int zNumber = 12;
    int naks = 0;

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        m_buffer.append(bytes);
        for (;;) {
            const int start = m_buffer.indexOf(Tremol::Stx);
            if (start < 0) {
                m_buffer.clear();
                break;
            }
            // Drops stray bytes before the start mark; an unfinished frame stays buffered for the
            // next call.
            m_buffer.remove(0, start);
            const int end = m_buffer.indexOf(Tremol::Lf);
            if (end < 0)
                break;
            const QByteArray frame = m_buffer.left(end + 1);
            m_buffer.remove(0, end + 1);
            if (!Tremol::checksumOk(frame) || frame.size() < 7)
                continue;
            // A refused frame is neither recorded nor carried out, so the driver has to send it
            // again for it to take effect.
            if (naks > 0) {
                --naks;
                out.append({ 0, QByteArray(1, Tremol::Nak) });
                continue;
            }
            requests.append(frame);
            out.append({ 0, answer(frame) });
        }
        return out;
    }

private:
    // Text that is not a number counts as 0; "1.50" gives 150.
    static qint64 hundredths(const QByteArray &text) { return qRound64(text.trimmed().toDouble() * 100); }

    QByteArray answer(const QByteArray &frame)
    {
        using namespace TremolFrames;
        const quint8 n = nbl(frame);
        const QByteArray d = data(frame);
        const QList<QByteArray> fields = d.split(';');
        switch (code(frame)) {
        case ' ':
            return dataPacket(n, ' ',
                              QByteArray("\x80\x80") + char(receiptOpen ? 0x82 : 0x80) + QByteArray("\x80\x80"));
        case 'j': {
            const int number = d.toInt();
            const auto op = operators.value(number, { "Operater", "0000" });
            return dataPacket(n, 'j', QByteArray::number(number) + ';' + op.first + ';' + op.second);
        }
        case 'J':
            operators.insert(fields.value(0).toInt(), { fields.value(1).trimmed(), fields.value(2) });
            return ack(n);
        case 'K':
            prices.insert(fields.value(0).toInt(), hundredths(fields.value(2)));
            return ack(n);
        case '0':
            if (receiptOpen)
                return ack(n, 4, 2);
            receiptOpen = true;
            total = 0;
            paid = 0;
            return ack(n);
        case '9':
            // Cancelling takes no receipt number and adds nothing to printed; the sums stay until
            // the next opening clears them.
            receiptOpen = false;
            return ack(n);
        case '2': {
            if (!receiptOpen)
                return ack(n, 0, 2);
            const int star = d.indexOf('*');
            const int colon = d.indexOf(':');
            // With " 5*2:-0.50" the item is 5, the quantity 2 and the discount -50; at a price of
            // 250 the total grows by 500 - 50 = 450. An item without a stored price counts as 0.
            const int item = d.mid(1, star - 1).toInt();
            const double quantity = d.mid(star + 1, colon < 0 ? -1 : colon - star - 1).toDouble();
            const qint64 discount = colon < 0 ? 0 : hundredths(d.mid(colon + 1));
            total += qRound64(prices.value(item) * quantity) + discount;
            return ack(n);
        }
        case '5': {
            if (!receiptOpen)
                return ack(n, 0, 2);
            const QByteArray amount = fields.value(2);
            // A lone quote mark as the amount pays whatever is still due.
            paid += amount == "\"" ? total - paid : hundredths(amount);
            return ack(n);
        }
        case 'q':
            return dataPacket(n, 'q', QByteArray::number(lastNumber));
        case '8':
            if (!receiptOpen || paid < total)
                return ack(n, 0, 2);
            receiptOpen = false;
            // Counted up first, so the number stored is the one 'q' then reports: 301 for the
            // first receipt after 300.
            printed.append({ ++lastNumber, total });
            return ack(n);
        case 'n':
            return dataPacket(n, 'n', "0;0;" + QByteArray::number(zNumber) + ";0;010126;0");
        case 'm':
            return dataPacket(n, 'm', "120.00;30.00;0.00;0.00;0.00;0.00");
        case 'b':
            return dataPacket(n, 'b', "21.00%;7.00%;0.00%;0.00%;0.00%;0.00%");
        case '|':
            if (d.startsWith("J0"))
                return dataPacket(n, '|', "JOURNAL " + d);
            if (d == "Z")
                ++zNumber;
            return ack(n);
        default:
            return ack(n);
        }
    }

    QByteArray m_buffer;
};
