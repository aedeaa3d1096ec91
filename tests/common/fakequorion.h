#pragma once

#include "io/crccalc.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

// A Quorion printer without paper: takes Bisync frames of text commands, keeps its articles, tax rates, an
// open receipt or non-fiscal block and its receipt counter, and answers with status replies (and data packets
// for the read-outs, each acknowledged by the driver before the status or EOT follows). The script can answer the
// next commands with an error code or not at all.
class FakeQuorion
{
public:
    struct Article
    {
        QByteArray name;
        int taxGroup = 1;
        double price = 1;
    };
    // Per command, in order: 0 answers normally, an error code answers with it, -1 stays silent.
    QList<int> script;
    char state = 'R';
    int receiptNumber = 300;
    QMap<int, Article> articles;
    QList<double> taxRates = { 21, 7, 0 };
    double turnover = 118.5;
    // Closed receipts: number and amount in hundredths.
    QList<QPair<int, qint64>> printed;
    // Every command heard, as its text.
    QList<QByteArray> commands;

    // A Bisync frame of the payload: runs of 0x00 and 0xFF packed as byte and count, DLE doubled.
    static QByteArray frame(const QByteArray &payload)
    {
        QByteArray packed;
        for (int i = 0; i < payload.size();) {
            const char b = payload.at(i);
            if (b != char(0x00) && b != char(0xFF)) {
                packed.append(b);
                ++i;
                continue;
            }
            int run = 1;
            while (i + run < payload.size() && payload.at(i + run) == b && run < 255)
                ++run;
            packed.append(b).append(char(run));
            i += run;
        }
        const quint16 crc = CRCCalc::CRC16ModBus(payload);
        packed.replace(QByteArray(1, 0x10), QByteArray(2, 0x10));
        return QByteArray("\x10\x02", 2) + packed + QByteArray("\x10\x03", 2) + char(crc >> 8) + char(crc & 0xFF);
    }

    // A status reply: error code, state and the receipt number in bytes 11 to 14.
    QByteArray status(int error) const
    {
        QByteArray s(15, '\0');
        s[0] = 0x06;
        s[1] = char(error);
        s[2] = state;
        s[7] = 0x12;
        s[8] = 0x34;
        for (int i = 0; i < 4; ++i)
            s[11 + i] = char(receiptNumber >> (8 * (3 - i)));
        return s;
    }

    // The frames answering the bytes heard so far (nothing while a frame is incomplete).
    QList<QByteArray> feed(const QByteArray &bytes)
    {
        m_buffer.append(bytes);
        QList<QByteArray> out;
        for (;;) {
            const int start = m_buffer.indexOf(QByteArray("\x10\x02", 2));
            if (start < 0) {
                m_buffer.clear();
                break;
            }
            int end = -1;
            for (int i = start + 2; i + 1 < m_buffer.size(); ++i) {
                if (m_buffer.at(i) != 0x10)
                    continue;
                if (m_buffer.at(i + 1) == 0x03) {
                    end = i;
                    break;
                }
                ++i;
            }
            if (end < 0 || end + 4 > m_buffer.size())
                break;
            QByteArray payload = m_buffer.mid(start + 2, end - start - 2);
            payload.replace(QByteArray(2, 0x10), QByteArray(1, 0x10));
            m_buffer.remove(0, end + 4);
            out.append(answer(payload));
        }
        return out;
    }

private:
    QList<QByteArray> answer(const QByteArray &payload)
    {
        if (payload == QByteArray(1, 0x06)) {
            // The driver took the data packet: the status follows.
            if (m_afterData.isEmpty())
                return {};
            return { frame(m_afterData.takeFirst()) };
        }
        commands.append(payload);
        const int step = script.isEmpty() ? 0 : script.takeFirst();
        if (step < 0)
            return {};
        if (step > 0)
            return { frame(status(step)) };
        QByteArray data;
        int error = carryOut(payload, data);
        if (data.isEmpty())
            return { frame(status(error)) };
        // The programming read-outs end with EOT, the others with a status.
        m_afterData.append(payload.startsWith("PR") ? QByteArray(1, 0x04) : status(error));
        return { frame(data) };
    }

    static QList<QByteArray> keys(const QByteArray &codes) { return codes.split(';'); }

    static QByteArray typed(const QList<QByteArray> &codes, int from, int to)
    {
        QByteArray text;
        for (int i = from; i < to && i < codes.size(); ++i)
            text.append(codes.at(i) == "29" ? '.' : char(codes.at(i).toInt()));
        return text;
    }

    int carryOut(const QByteArray &c, QByteArray &data)
    {
        if (c.startsWith("F0") || c.startsWith("F2;8;") || c.startsWith("F1;7;") || c.startsWith("F1;6;")
            || c.startsWith("F3;") || c == "CPM" || c == "CPX" || c.startsWith("F1;3;") || c == "F1;4" || c == "F1;5"
            || c == "F2;11;6;1")
            return 0;
        if (c == "F2;1;0") {
            if (state != 'R')
                return 8;
            state = 'O';
            m_total = 0;
            m_paid = 0;
            return 0;
        }
        if (c == "F2;5;4") {
            state = 'R';
            return 0;
        }
        if (c == "F1;1") {
            state = 'N';
            return 0;
        }
        if (c == "F1;2") {
            state = 'R';
            return 0;
        }
        if (c.startsWith("U5;1;")) {
            const QList<QByteArray> k = keys(c.mid(5));
            if (k.endsWith("10000")) {
                if (state != 'O')
                    return 6;
                const int sep = k.indexOf("2");
                const double quantity = typed(k, 0, sep).toDouble();
                const int item = typed(k, sep + 1, k.size() - 1).toInt();
                if (!articles.contains(item))
                    return 4;
                m_total += qRound64(quantity * articles.value(item).price * 100);
            }
            return 0;
        }
        if (c.startsWith("F2;6;;"))
            return state == 'O' ? 0 : 6;
        if (c.startsWith("F2;2;")) {
            if (state != 'O')
                return 6;
            const QByteArray paid = c.mid(5).split(';').value(0);
            if (paid.isEmpty())
                m_paid = m_total;
            else
                m_paid += qRound64(QByteArray(paid).replace(',', '.').toDouble() * 100);
            if (m_paid >= m_total) {
                ++receiptNumber;
                printed.append({ receiptNumber, m_total });
                state = 'R';
            }
            return 0;
        }
        if (c.startsWith("U10000;")) {
            const QList<QByteArray> f = c.split(';');
            Article a;
            a.name = f.value(2).mid(1).chopped(qMin(1, f.value(2).size()));
            a.taxGroup = f.value(4).toInt();
            a.price = QByteArray(f.value(7)).replace(',', '.').toDouble();
            articles.insert(f.value(1).toInt(), a);
            return 0;
        }
        if (c.startsWith("D10000;")) {
            const int id = c.mid(7).toInt();
            if (articles.contains(id)) {
                const Article a = articles.value(id);
                data = "U10000;" + QByteArray::number(id) + ";\"" + a.name + "\";;" + QByteArray::number(a.taxGroup)
                    + ";;;" + QByteArray::number(a.price, 'f', 2).replace('.', ',');
            }
            return 0;
        }
        if (c == "RSx0000001") {
            data = "1;1;1;1;1;0;0;0;" + QByteArray::number(turnover, 'f', 2).replace('.', ',') + ";0";
            return 0;
        }
        if (c.startsWith(QByteArray("PR\x01\x04\x01", 5)) && c.size() == 7) {
            const int index = c.at(5) - 1;
            data = QByteArray(36, '\x01');
            data[0] = 'P';
            data[5] = char(index + 1);
            const int raw = int(qRound(taxRates.value(index) * 100));
            data[33] = char(raw & 0xFF);
            data[34] = char((raw >> 8) & 0xFF);
            data[35] = char((raw >> 16) & 0xFF);
            return 0;
        }
        return 6;
    }

    QByteArray m_buffer;
    QList<QByteArray> m_afterData;
    qint64 m_total = 0;
    qint64 m_paid = 0;
};
