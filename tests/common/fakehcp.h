#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// HCP frames as the host and the printer write them.
namespace HcpFrames {

inline QByteArray sum(const QByteArray &summed)
{
    uint total = 0;
    for (const char c : summed)
        total += uchar(c);
    total &= 0xFFFF;
    return QByteArray(1, char(total >> 8)) + char(total & 0xFF);
}

// A host frame: 02 LEN CMD data SUM, or 03 LEN 00 1A data SUM for printed text.
inline QByteArray request(uchar code, const QByteArray &data = QByteArray())
{
    QByteArray summed;
    if (code == 0x1A)
        summed.append('\0');
    summed.append(char(code));
    summed.append(data);
    summed.prepend(char(summed.size() & 0xFF));
    return char(code == 0x1A ? 0x03 : 0x02) + summed + sum(summed);
}

// A printer frame: 02 L CMD data SUM, or 01 L-low L-high CMD data SUM when wide.
inline QByteArray reply(uchar code, const QByteArray &data = QByteArray(), bool wide = false)
{
    const int length = 1 + data.size();
    QByteArray summed;
    summed.append(char(length & 0xFF));
    if (wide)
        summed.append(char(length >> 8));
    summed.append(char(code));
    summed.append(data);
    return char(wide ? 0x01 : 0x02) + summed + sum(summed);
}

// The status reply: 0x7F with the error code.
inline QByteArray status(uchar error = 0)
{
    return reply(0x7F, QByteArray(1, char(error)));
}

} // namespace HcpFrames

// An HCP printer without paper, as the real one on a bad line: acknowledges each well-formed frame, carries it
// out and answers with a status reply (the tax rates for 0x20). A frame with a wrong sum gets NAK. The articles
// programmed keep their prices; a sale opens a receipt or adds to the open one, payments pay it, and the payment
// that reaches its total closes and prints it (journal); the cancel (a sale of FF 00 00 00 E8 03 00 00) drops the
// open receipt, and with none open, like a payment then, is answered with error 38. Errors can be scripted per
// command code, and the printing of a sale or payment takes its time. The answer to one frame can be lost, after
// the printer carried it out or with the frame itself, as a damaged line loses it.
class FakeHcp
{
public:
    struct Sale
    {
        int item = 0;
        int quantity = 0;
    };
    QList<QByteArray> requests;
    QList<Sale> sales;
    QList<QPair<qint64, int>> payments;
    // Error code answered to the next frames of a command code.
    QMap<uchar, uchar> errors;
    // Tax rates in hundredths of a percent.
    QList<int> taxRates = { 2100, 700, 0, 0, 0 };
    // Time the printer takes before it answers a sale or a payment.
    int printMs = 0;
    // Prices of the programmed articles, in cents.
    QMap<int, qint64> prices;
    // The open receipt: its total and what was paid of it, in cents.
    bool receiptOpen = false;
    qint64 receiptTotal = 0;
    qint64 receiptPaid = 0;
    // The printed receipts: number and total in cents; each is also added as "number,total" to journalFile when
    // one is named, for whoever reads the journal elsewhere.
    QList<QPair<int, qint64>> printed;
    int nextNumber = 1;
    QString journalFile;
    int cancelled = 0;
    // The answer to the loseNth frame (from 1) of command loseCode is lost: after the frame was carried out, or,
    // without loseCarriedOut, with the frame.
    int loseCode = -1;
    int loseNth = 0;
    bool loseCarriedOut = true;

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        for (const char c : bytes) {
            if (m_frame.isEmpty()) {
                // The host's ACK and NAK after a reply, or noise.
                if (c == 0x02 || c == 0x03)
                    m_frame.append(c);
                continue;
            }
            m_frame.append(c);
            if (m_frame.size() < 2)
                continue;
            const int length = uchar(m_frame.at(1));
            if (m_frame.size() < 2 + length + 2)
                continue;
            out.append(frame(m_frame));
            m_frame.clear();
        }
        return out;
    }
    // An answerer for the shared fake device line; the line's lock guards the printer.
    FakeDeviceLine::Answerer answerer()
    {
        return [this](const QByteArray &bytes) { return feed(bytes); };
    }

private:
    QList<FakeDeviceLine::Output> frame(const QByteArray &f)
    {
        const int n = f.size();
        if (HcpFrames::sum(f.mid(1, n - 3)) != f.right(2))
            return { { 0, QByteArray(1, 0x15) } };
        const int at = uchar(f.at(0)) == 0x03 ? 3 : 2;
        const uchar code = uchar(f.at(at));
        const QByteArray data = f.mid(at + 1, n - at - 3);
        const bool lose = int(code) == loseCode && ++m_seen[code] == loseNth;
        if (lose && !loseCarriedOut)
            return {};
        requests.append(f);
        const QList<FakeDeviceLine::Output> answer = carryOut(code, data);
        return lose ? QList<FakeDeviceLine::Output>() : answer;
    }
    QList<FakeDeviceLine::Output> carryOut(uchar code, const QByteArray &data)
    {
        const QByteArray ack(1, 0x06);
        const auto error = errors.constFind(code);
        if (error != errors.constEnd())
            return { { 0, ack }, { 0, HcpFrames::status(error.value()) } };
        int delay = 0;
        if (code == 0x30 && data == QByteArray::fromHex("ff000000e8030000")) {
            if (!receiptOpen)
                return { { 0, ack }, { 0, HcpFrames::status(38) } };
            receiptOpen = false;
            ++cancelled;
        } else if (code == 0x30 && data.size() == 8) {
            const Sale sale { int(value(data, 0)), int(value(data, 4)) };
            sales.append(sale);
            if (!receiptOpen) {
                receiptOpen = true;
                receiptTotal = 0;
                receiptPaid = 0;
            }
            receiptTotal += (prices.value(sale.item) * sale.quantity + 500) / 1000;
            delay = printMs;
        } else if (code == 0x33 && data.size() == 5) {
            if (!receiptOpen)
                return { { 0, ack }, { 0, HcpFrames::status(38) } };
            const qint64 amount = value(data, 0);
            payments.append({ amount, uchar(data.at(4)) });
            // Nothing stated pays the rest.
            receiptPaid = amount == 0 ? receiptTotal : receiptPaid + amount;
            if (receiptPaid >= receiptTotal)
                print();
            delay = printMs;
        } else if (code == 0x0C && data.size() >= 4 + 8 + 1 + 1 + 4) {
            prices.insert(int(value(data, 0)), value(data, data.size() - 4));
        } else if (code == 0x20) {
            QByteArray rates;
            for (const int rate : qAsConst(taxRates))
                rates.append(char(rate & 0xFF)).append(char(rate >> 8));
            return { { 0, ack }, { 0, HcpFrames::reply(0x20, rates) } };
        }
        return { { 0, ack }, { delay, HcpFrames::status(0) } };
    }
    void print()
    {
        receiptOpen = false;
        printed.append({ nextNumber, receiptTotal });
        if (!journalFile.isEmpty()) {
            QFile file(journalFile);
            if (file.open(QIODevice::Append)) {
                file.write(QByteArray::number(nextNumber) + ',' + QByteArray::number(receiptTotal) + '\n');
                file.flush();
            }
        }
        ++nextNumber;
    }
    static qint64 value(const QByteArray &data, int at)
    {
        qint64 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v * 256 + uchar(data.at(at + i));
        return v;
    }

    QByteArray m_frame;
    QMap<uchar, int> m_seen;
};

// The fake HCP printer on the master end of a pseudo-terminal, as the Datecs one has.
class FakeHcpLine : public FakeDeviceLine
{
public:
    FakeHcpLine(int fd, int baud)
        : FakeDeviceLine(fd, baud, [this](const QByteArray &bytes) { return printer.feed(bytes); })
    {
    }
    // The printer goes with this part: the line's thread ends first.
    ~FakeHcpLine() override { stop(); }

    // The printer, under the line's lock.
    template<typename F> auto with(F f)
    {
        return FakeDeviceLine::with([&]() { return f(printer); });
    }

    FakeHcp printer;
};
