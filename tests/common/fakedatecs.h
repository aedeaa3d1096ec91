#pragma once

#include "datecsframes.h"
#include "fakedeviceline.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <chrono>
#include <unistd.h>

// A Datecs printer without paper: takes request frames, keeps an open receipt, its sales and payments,
// numbers closed receipts and answers as the printer would. A frame that repeats the last sequence number
// gets the last reply again and is not carried out twice. The script can answer the next frames with NAK,
// SYN bytes, silence or a delay. After a close it can print and then lose the answer in three ways: go silent,
// stay busy (SYN bytes only) or lose power (deaf for a while, forgetting the last frame but not its journal).
// It keeps the day's turnover per tax group for the X and Z reports, the articles programmed into it and an
// electronic journal read back line by line. With a journal file its closed receipts and Z reports survive a
// restart of the fake.
class FakeDatecs
{
public:
    // What happens to the answer of the next close, and for how long.
    enum AfterClose { CloseAnswered, CloseSilent, CloseBusy, ClosePowerLoss };
    AfterClose afterClose = CloseAnswered;
    int afterCloseMs = 0;

    // Lost: carried out, but the reply never reaches the line.
    enum Kind { Answer, Nak, Syn, Silence, Lost };
    struct Step
    {
        Kind kind = Answer;
        int delayMs = 0;
        int synCount = 0;
    };
    // What goes back for one request: bytes after a delay, in order.
    struct Output
    {
        int delayMs = 0;
        QByteArray bytes;
    };

    // Next fiscal receipt number and the receipts closed so far (number and total in hundredths).
    int nextNumber = 345;
    QList<QPair<int, qint64>> printed;
    int lastSeq = -1;
    QByteArray lastReply;
    // Operator names as the printer holds them (printer code page).
    QMap<int, QByteArray> operators;
    bool receiptOpen = false;
    bool ticketOpen = false;
    bool clockSet = true;
    qint64 receiptTotal = 0;
    qint64 paid = 0;
    // Z reports so far and the day's turnover per tax group (A..H) since the last one, in hundredths.
    int zCount = 0;
    qint64 dayTotals[8] = {};
    // Articles as programmed: tax group, price and name (printer code page).
    struct Article
    {
        int group = 0;
        QByteArray price;
        QByteArray name;
    };
    QMap<int, Article> articles;
    // The electronic journal, a line each, with the moment it was printed.
    QList<QPair<QDateTime, QByteArray>> klen;
    qint64 cash = 0;
    QByteArray statusOverride;
    QList<Step> script;
    // Delay of every answer without a script step.
    int answerDelayMs = 0;
    // The first frame with this code is held: carried out first (holdAfterExecute) or not, never answered, and
    // nothing after it is heard until the hold is let go (holdCode -1). held says it has come.
    int holdCode = -1;
    bool holdAfterExecute = false;
    bool held = false;
    QList<QByteArray> requests;

    // Keeps the closed receipts in the file, one "number,total,time,group totals" line each, and the Z reports,
    // one "Z,number,total,time" line each; reads those already there.
    void setJournal(const QString &path)
    {
        m_journal = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        while (!file.atEnd()) {
            const QList<QByteArray> parts = file.readLine().trimmed().split(',');
            const QDateTime at
                = QDateTime::fromString(QString::fromLatin1(parts.value(3)), QStringLiteral("yyyyMMddHHmmss"));
            if (parts.size() >= 3 && parts.at(0) == "Z") {
                zCount = qMax(zCount, parts.at(1).toInt());
                for (qint64 &total : dayTotals)
                    total = 0;
                klen.append({ at, zLine(parts.at(1).toInt(), parts.at(2).toLongLong()) });
                continue;
            }
            if (parts.size() < 2)
                continue;
            const int number = parts.at(0).toInt();
            const qint64 total = parts.at(1).toLongLong();
            printed.append({ number, total });
            nextNumber = qMax(nextNumber, number + 1);
            const QList<QByteArray> groups = parts.value(3).split(';');
            for (int g = 0; g < 8; ++g)
                dayTotals[g] += groups.size() == 8 ? groups.at(g).toLongLong() : (g == 0 ? total : 0);
            const QDateTime printedAt
                = QDateTime::fromString(QString::fromLatin1(parts.value(2)), QStringLiteral("yyyyMMddHHmmss"));
            klen.append({ printedAt, "FISKALNI RACUN BR. " + QByteArray::number(number) });
            klen.append({ printedAt, "UKUPNO " + money(total) });
        }
    }
    qint64 dayTotal() const
    {
        qint64 sum = 0;
        for (qint64 total : dayTotals)
            sum += total;
        return sum;
    }
    // Nothing heard before this steady-clock moment (power lost or silent).
    bool deaf() const { return std::chrono::steady_clock::now() < m_deafUntil; }

    // The bytes a line delivers; returns what goes back, in order.
    QList<Output> feed(const QByteArray &bytes)
    {
        QList<Output> out;
        if (deaf()) {
            m_inFrame = false;
            return out;
        }
        for (const char c : bytes) {
            if (!m_inFrame) {
                if (c == 0x01) {
                    m_frame = QByteArray(1, c);
                    m_inFrame = true;
                }
                continue;
            }
            m_frame.append(c);
            if (m_frame.size() > 260) {
                m_inFrame = false;
                continue;
            }
            if (c == 0x03) {
                m_inFrame = false;
                out.append(frame(m_frame));
            }
        }
        return out;
    }

private:
    QList<Output> frame(const QByteArray &f)
    {
        using namespace DatecsFrames;
        const int n = f.size();
        if (n < 10 || uchar(f.at(1)) - 0x20 != n - 6 || checksum(f.mid(1, n - 6)) != f.mid(n - 5, 4))
            return { { 0, QByteArray(1, 0x15) } };
        requests.append(f);
        if (held && holdCode >= 0)
            return {};
        if (int(code(f)) == holdCode) {
            held = true;
            if (holdAfterExecute)
                execute(code(f), data(f));
            m_closed = false;
            return {};
        }
        const Step step = script.isEmpty() ? Step { Answer, answerDelayMs, 0 } : script.takeFirst();
        if (step.kind == Nak)
            return { { step.delayMs, QByteArray(1, 0x15) } };
        if (step.kind == Silence)
            return {};
        const uchar s = seq(f);
        QByteArray answer;
        if (int(s) == lastSeq) {
            answer = lastReply;
        } else {
            const uchar c = code(f);
            answer = reply(s, c, execute(c, data(f)), statusBytes(c));
            lastSeq = s;
            lastReply = answer;
        }
        const bool closed = m_closed;
        m_closed = false;
        if (step.kind == Lost)
            return {};
        if (closed && afterClose != CloseAnswered) {
            // Printed; the answer never comes.
            const AfterClose how = afterClose;
            afterClose = CloseAnswered;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(afterCloseMs);
            if (how == CloseBusy) {
                QList<Output> syns;
                for (int ms = 0; ms < afterCloseMs; ms += 300)
                    syns.append({ ms == 0 ? 0 : 300, QByteArray(1, 0x16) });
                return syns;
            }
            m_deafUntil = until;
            if (how == ClosePowerLoss) {
                lastSeq = -1;
                lastReply.clear();
            }
            return {};
        }
        QList<Output> out;
        for (int i = 0; i < step.synCount; ++i)
            out.append({ step.delayMs, QByteArray(1, 0x16) });
        out.append({ step.delayMs, answer });
        return out;
    }

    QByteArray statusBytes(uchar code)
    {
        if (!statusOverride.isEmpty())
            return statusOverride;
        QByteArray st(6, '\0');
        if (code == 0x50) {
            if (!clockSet)
                st[0] = char(st.at(0) | 0x04);
            if (receiptOpen)
                st[2] = char(st.at(2) | 0x08);
            if (ticketOpen)
                st[2] = char(st.at(2) | 0x20);
        }
        st[5] = char(0x18); // fiscal mode, tax rates set
        return st;
    }

    static qint64 cents(const QByteArray &text) { return qRound64(text.toDouble() * 100); }

    QByteArray execute(uchar code, const QByteArray &d)
    {
        switch (code) {
        case 0x3D:
            clockSet = true;
            return QByteArray();
        case 0x70: {
            const int id = d.toInt();
            return QByteArray::number(id) + ";" + operators.value(id);
        }
        case 0x66: {
            const QList<QByteArray> parts = d.split(',');
            operators[parts.value(0).toInt()] = d.mid(d.indexOf(',', d.indexOf(',') + 1) + 1);
            return "P";
        }
        case 0x30:
            receiptOpen = true;
            receiptTotal = 0;
            paid = 0;
            for (qint64 &total : receiptGroups)
                total = 0;
            receiptLines.clear();
            // Receipts of the day so far (this one counted), then the number this one will close with.
            return QByteArray::number(printed.size() + 1) + "," + QByteArray::number(nextNumber);
        case 0x34: {
            if (!receiptOpen)
                return "F";
            const int hash = d.indexOf('#');
            const int star = d.indexOf('*');
            const int mark = qMax(d.indexOf(','), d.indexOf(';'));
            const qint64 price = cents(d.mid(hash + 1, star - hash - 1));
            const double quantity = d.mid(star + 1, mark < 0 ? -1 : mark - star - 1).toDouble();
            qint64 line = qRound64(price * quantity);
            if (mark > 0 && d.at(mark) == ',')
                line += qRound64(line * d.mid(mark + 1).toDouble() / 100);
            else if (mark > 0)
                line += cents(d.mid(mark + 1));
            receiptTotal += line;
            const int item = qAbs(d.left(hash).toInt());
            const Article article = articles.value(item);
            receiptGroups[article.group] += line;
            receiptLines.append(article.name + " " + d.mid(star + 1, mark < 0 ? -1 : mark - star - 1) + " x "
                                + d.mid(hash + 1, star - hash - 1) + " " + QByteArray(1, char('A' + article.group)));
            return "P";
        }
        case 0x36:
            return "P";
        case 0x35: {
            if (!receiptOpen)
                return "F";
            const QByteArray rest = d.mid(2);
            paid += rest.isEmpty() ? receiptTotal - paid : cents(rest);
            const qint64 left = receiptTotal - paid;
            return left >= 0 ? "D" + QByteArray::number(left) : "R" + QByteArray::number(-left);
        }
        case 0x38: {
            if (!receiptOpen)
                return "F";
            receiptOpen = false;
            const int number = nextNumber++;
            printed.append({ number, receiptTotal });
            QByteArray groups;
            for (int g = 0; g < 8; ++g) {
                dayTotals[g] += receiptGroups[g];
                groups += (g ? ";" : "") + QByteArray::number(receiptGroups[g]);
            }
            const QDateTime now = QDateTime::currentDateTime();
            klen.append({ now, "FISKALNI RACUN BR. " + QByteArray::number(number) });
            for (const QByteArray &line : qAsConst(receiptLines))
                klen.append({ now, line });
            klen.append({ now, "UKUPNO " + money(receiptTotal) });
            appendToJournal(QByteArray::number(number) + "," + QByteArray::number(receiptTotal) + ","
                            + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "," + groups);
            m_closed = true;
            return "1," + QByteArray::number(number);
        }
        case 0x39:
            receiptOpen = false;
            return "P";
        case 0x67:
            return QByteArray(receiptOpen ? "1" : "0") + "," + QByteArray::number(receiptOpen ? receiptTotal : 0);
        case 0x26:
            ticketOpen = true;
            return "P";
        case 0x27:
            ticketOpen = false;
            return "P";
        case 0x45: {
            // X ("2") or Z ("0"): the report's number, then the day's turnover in hundredths.
            const qint64 total = dayTotal();
            if (!d.startsWith('0'))
                return QByteArray::number(zCount + 1) + "," + QByteArray::number(total);
            const int number = ++zCount;
            for (qint64 &group : dayTotals)
                group = 0;
            const QDateTime now = QDateTime::currentDateTime();
            klen.append({ now, zLine(number, total) });
            appendToJournal("Z," + QByteArray::number(number) + "," + QByteArray::number(total) + ","
                            + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1());
            return QByteArray::number(number) + "," + QByteArray::number(total);
        }
        case 0x41: {
            // A leading field, then the day's turnover of groups A to H.
            QByteArray answer = "P";
            for (qint64 total : dayTotals)
                answer += "," + QByteArray::number(total);
            return answer;
        }
        case 0x46: {
            // The cash in the drawer, then what went in and what went out.
            const qint64 amount = d.isEmpty() ? 0 : cents(d);
            cash += amount;
            return "P," + QByteArray::number(cash) + "," + QByteArray::number(qMax<qint64>(amount, 0)) + ","
                + QByteArray::number(qMax<qint64>(-amount, 0));
        }
        case 0x6B:
            return article(d);
        case 0x77:
            return journal(d);
        default:
            return QByteArray();
        }
    }

    QByteArray article(const QByteArray &d)
    {
        if (d.startsWith('P') && d.size() > 2) {
            // P, the tax letter, the number, then ",price,quantity,name".
            const QList<QByteArray> parts = d.mid(2).split(',');
            if (parts.size() < 4)
                return "F";
            Article article;
            article.group = qBound(0, d.at(1) - 'A', 7);
            article.price = parts.at(1);
            article.name = parts.mid(3).join(',');
            articles.insert(parts.at(0).toInt(), article);
            return "P";
        }
        if (d.startsWith('R')) {
            const int id = d.mid(1).toInt();
            if (!articles.contains(id))
                return "F";
            const Article article = articles.value(id);
            return "P," + QByteArray::number(id) + "," + QByteArray(1, char('A' + article.group)) + "," + article.price
                + ",1.000," + article.name;
        }
        if (d.startsWith('D')) {
            articles.clear();
            return "P";
        }
        return "F";
    }

    // R opens a read of the period (the first line), N gives the next line; past the last one the answer is F.
    QByteArray journal(const QByteArray &d)
    {
        if (d.startsWith('P'))
            return "P";
        if (d.startsWith('R')) {
            const QList<QByteArray> parts = d.split(',');
            const QDateTime from
                = QDateTime::fromString(QString::fromLatin1(parts.value(2)), QStringLiteral("ddMMyyHHmmss"))
                      .addYears(100);
            const QDateTime to
                = QDateTime::fromString(QString::fromLatin1(parts.value(3)), QStringLiteral("ddMMyyHHmmss"))
                      .addYears(100);
            m_reading.clear();
            for (const auto &line : qAsConst(klen))
                if (!line.first.isValid() || !from.isValid() || !to.isValid()
                    || (line.first >= from && line.first < to))
                    m_reading.append(line.second);
        } else if (!d.startsWith('N')) {
            return "F";
        }
        if (m_reading.isEmpty())
            return "F";
        return "P," + m_reading.takeFirst();
    }

    void appendToJournal(const QByteArray &line)
    {
        if (m_journal.isEmpty())
            return;
        QFile file(m_journal);
        if (file.open(QIODevice::Append)) {
            file.write(line + "\n");
            file.flush();
            ::fsync(file.handle());
        }
    }
    static QByteArray money(qint64 hundredths)
    {
        return QByteArray::number(hundredths / 100) + "."
            + QByteArray::number(qAbs(hundredths % 100)).rightJustified(2, '0');
    }
    static QByteArray zLine(int number, qint64 total)
    {
        return "Z IZVJESTAJ BR. " + QByteArray::number(number) + " UKUPNO " + money(total);
    }

    QByteArray m_frame;
    bool m_inFrame = false;
    qint64 receiptGroups[8] = {};
    QList<QByteArray> receiptLines;
    // The journal lines still to give in the read under way.
    QList<QByteArray> m_reading;
    QString m_journal;
    // The frame just carried out was a close.
    bool m_closed = false;
    std::chrono::steady_clock::time_point m_deafUntil;
};

// The fake on a fake device line: the line paces every request and reply at its baud rate (10 bits a byte),
// plus the scripted delays. On the master end of a pseudo-terminal the caller keeps, or on a line of its own
// (path()) that can also lose power.
class FakeDatecsLine : public FakeDeviceLine
{
public:
    FakeDatecsLine(int fd, int baud)
        : FakeDeviceLine(fd, baud, [this](const QByteArray &bytes) { return answer(bytes); })
    {
    }
    explicit FakeDatecsLine(int baud)
        : FakeDeviceLine(baud, [this](const QByteArray &bytes) { return answer(bytes); })
    {
    }
    // The printer goes with this part: the line's thread ends first.
    ~FakeDatecsLine() override { stop(); }

    // The printer, under the line's lock.
    template<typename F> auto with(F f)
    {
        return FakeDeviceLine::with([&]() { return f(printer); });
    }
    // Bytes of all frames both ways and the scripted delays, for the benchmark.
    qint64 scriptedMs() const { return delayedMs(); }

    FakeDatecs printer;

private:
    QList<FakeDeviceLine::Output> answer(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        for (const FakeDatecs::Output &o : printer.feed(bytes))
            out.append({ o.delayMs, o.bytes });
        return out;
    }
};
