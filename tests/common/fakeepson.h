/*
 * Plays the printer's side of the exchange on bytes from a host, with its state in plain public
 * fields that a test can set beforehand and inspect afterwards. feed() gathers bytes in m_buffer
 * and cuts journal lines and frames out of it; answer() picks the reply by command code, and
 * transaction() books sales and payments. A receipt must be opened with 0x2D before 0x2E is
 * accepted. Nothing here locks, so when feed() serves as a line's answerer, other threads must
 * reach the fields under that line's lock.
 */
#pragma once

#include "epsonframes.h"
#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// An Epson TM-T81F without paper: takes request frames (whole or in pieces), keeps an open receipt with its
// sales and payments, closes it once it is paid and numbers it, and answers every frame as the printer
// would. Journal commands (plain text lines) are answered with journal text.
class FakeEpson
{
public:
    int nextNumber = 501;
    int lastNumber = 500;
    // Closed receipts: number and total in hundredths.
    QList<QPair<int, qint64>> printed;
    QList<QByteArray> requests;
    QByteArray pib = "02012345";
    QByteArray operatorRecord
        = QByteArray("\x00\x03", 2) + QByteArray("Operater", 8) + QByteArray(8, ' ') + QByteArray("\x00\x01", 2);
    bool receiptOpen = false;
    qint64 total = 0;
    qint64 paid = 0;
    int lastZ = 7;
    QList<qint64> turnovers = { 12000, 3000, 0, 0, 0, 0 };

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        m_buffer.append(bytes);
        for (;;) {
            const int start = m_buffer.indexOf("\xAA\x55");
            const int line = m_buffer.indexOf("\r\n", 2);
            // A text line has a break at both ends: in "\r\nabc\r\n" the closing one is at 5, so
            // the 3 bytes from 2 are the text. It is taken first only if it ends before the next
            // frame starts.
            if (m_buffer.startsWith("\r\n") && line > 0 && (start < 0 || line < start)) {
                const QByteArray text = m_buffer.mid(2, line - 2);
                m_buffer.remove(0, line + 2);
                out.append({ 0, "JOURNAL " + text + "\r\n" });
                continue;
            }
            if (start < 0) {
                // A leading "\r" may begin a text line whose end is still to come, so it waits for
                // the next call.
                if (!m_buffer.startsWith("\r"))
                    m_buffer.clear();
                break;
            }
            m_buffer.remove(0, start);
            if (m_buffer.size() < EpsonTMT81FFrames::overhead)
                break;
            const int n = quint8(m_buffer.at(5)) + EpsonTMT81FFrames::overhead;
            if (m_buffer.size() < n)
                break;
            const QByteArray frame = m_buffer.left(n);
            m_buffer.remove(0, n);
            if (!EpsonTMT81FFrames::valid(frame))
                continue;
            requests.append(frame);
            out.append({ 0, EpsonFrames::reply(EpsonFrames::code(frame), answer(frame), EpsonFrames::seq(frame)) });
        }
        return out;
    }

private:
    static qint64 signedField(const QByteArray &data, int offset, int size)
    {
        // Starting from -1 extends the sign of a big-endian field: FF FF FC 18 gives -1000.
        qint64 value = (data.size() > offset && (quint8(data.at(offset)) & 0x80)) ? -1 : 0;
        for (int i = 0; i < size && offset + i < data.size(); ++i)
            value = (value << 8) | quint8(data.at(offset + i));
        return value;
    }

    QByteArray answer(const QByteArray &frame)
    {
        const QByteArray d = EpsonFrames::data(frame);
        switch (EpsonFrames::code(frame)) {
        case 0x15:
            return pib + QByteArray(13 - pib.size(), '\0');
        case 0x1A:
            return operatorRecord;
        case 0x2A:
            operatorRecord = d;
            return QByteArray("\xFF\xFF", 2);
        case 0x23:
            return EpsonFrames::reportInfo(turnovers, lastZ);
        // Opening again while a receipt is open drops its sums without an entry in printed.
        case 0x2D:
            receiptOpen = true;
            total = 0;
            paid = 0;
            return QByteArray("\xFF\xFF", 2);
        case 0x2E:
            return transaction(d);
        case 0x2C:
            return EpsonFrames::receiptStatus(0, !receiptOpen && lastNumber > 0, 0x2E, total, lastNumber);
        case 0x33:
            if (d == QByteArray("\xFF\xFF", 2))
                ++lastZ;
            return QByteArray("\xFF\xFF", 2);
        default:
            return QByteArray("\xFF\xFF", 2);
        }
    }

    QByteArray transaction(const QByteArray &d)
    {
        if (!receiptOpen || d.isEmpty())
            return QByteArray("\x00\x00\x00\x01", 4);
        const int kind = quint8(d.at(0));
        if (kind == 2) {
            const qint64 quantity = signedField(d, 5, 4);
            const qint64 price = d.size() >= 15 ? signedField(d, 11, 4) : 0;
            // Quantity counts in thousandths: 1500 at 333 makes 499500, and the added 500 rounds
            // that up to 500.
            total += (quantity * price + 500) / 1000;
        } else if (kind >= 9 && kind <= 16) {
            const qint64 amount = signedField(d, 1, 5);
            // A zero amount pays the rest: with total 500 and paid 200 it adds 300, which closes
            // the receipt.
            paid += amount == 0 ? total - paid : amount;
            if (paid >= total) {
                receiptOpen = false;
                lastNumber = nextNumber++;
                printed.append({ lastNumber, total });
            }
        }
        return QByteArray("\x00\x01", 2);
    }

    QByteArray m_buffer;
};
