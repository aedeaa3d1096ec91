#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <chrono>

// An EBDS note recycler for a FakeDeviceLine: answers every host frame with the ACK toggle of the request (or the
// other one while NAKs are scripted), from its note table and recycler table, and follows one note at a time
// from the acceptor into escrow, from escrow into its recyclers or cash box, and out of a recycler on dispense.
// As the device does on a bad line: a frame with a wrong length, end or checksum is ignored (the reader looks for
// the next start), a frame left unfinished by a silence is dropped, and a request repeated with the same ACK
// toggle (its answer was lost) gets the last answer again without acting twice.
class EBDSResponder
{
public:
    // A note as the device describes it: index, currency, three value digits, sign, two exponent digits, a
    // blank, four series characters and the classification.
    static QByteArray record(int index, const char *currency, const char *value, const char *exponent,
                             const char *series, uchar classification = 0)
    {
        QByteArray r;
        r.append(char(index));
        r.append(QByteArray(currency).leftJustified(3, ' ', true));
        r.append(QByteArray(value).rightJustified(3, '0', true));
        r.append('+');
        r.append(QByteArray(exponent).rightJustified(2, '0', true));
        r.append(' ');
        r.append(QByteArray(series).leftJustified(4, ' ', true));
        r.append(char(classification));
        return r;
    }
    static QByteArray frame(const QByteArray &payload)
    {
        QByteArray f;
        f.append(char(0x02));
        f.append(char(payload.size() + 4));
        f.append(payload);
        f.append(char(0x03));
        char check = char(payload.size() + 4);
        for (const char c : payload)
            check ^= c;
        f.append(check);
        return f;
    }

    struct Recycler
    {
        // Bit 0 set: a note kept in a recycler.
        uchar type = 1;
        int count = 0;
        int capacity = 50;
        QByteArray note;
    };

    // Notes by index 1, 2, ...; the next index answers index 0.
    void addNote(const QByteArray &note) { m_notes.append(note); }
    void addRecycler(const Recycler &recycler) { m_recyclers.append(recycler); }
    int recyclerCount(int index) const { return m_recyclers.value(index - 1).count; }
    // Status requests answered with a plain omnibus reply, from the first on.
    void setPlainReplies(int count) { m_plain = count; }
    void nakNext(int count) { m_naks = count; }
    // A note by its table index lies in the acceptor; while one is there, the next waits behind it.
    void insert(int noteIndex)
    {
        if (m_acceptor == 0)
            m_acceptor = noteIndex;
        else
            m_waiting.append(noteIndex);
    }
    // The table index of the note of that value in units ("20"), 0 when the table has none.
    int noteIndex(const QByteArray &value) const
    {
        for (int i = 0; i < m_notes.size(); ++i) {
            const QByteArray record = m_notes.at(i);
            if (record.mid(4, 3).toInt() * pow10(record.mid(8, 2).toInt()) == value.trimmed().toInt())
                return i + 1;
        }
        return 0;
    }
    // Notes inserted and not yet taken into the acceptor or escrow.
    int waiting() const { return (m_acceptor > 0 ? 1 : 0) + m_waiting.size(); }
    // Requests answered again with the last answer.
    int repeated() const { return m_repeated; }
    // Frames ignored for a wrong length, end or checksum, or cut by a silence.
    int damaged() const { return m_damaged; }
    // The notes a dispense takes out are reported (false: they leave unreported).
    void setReportDispense(bool on) { m_reportDispense = on; }

    int escrowCount() const { return m_escrow.size(); }
    int returned() const { return m_returned; }
    int dispensed() const { return m_dispensed; }
    // The subtypes asked, in order, and every request payload.
    QList<uchar> asked() const { return m_asked; }
    QList<QByteArray> requests() const { return m_requests; }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        // A frame takes a few milliseconds on the line: one still unfinished after a silence was damaged (the
        // host asks again only after two seconds).
        const auto now = std::chrono::steady_clock::now();
        if (!m_pending.isEmpty() && now - m_lastByte > std::chrono::milliseconds(500)) {
            m_pending.clear();
            ++m_damaged;
        }
        m_lastByte = now;
        m_pending.append(bytes);
        for (;;) {
            const int start = m_pending.indexOf(char(0x02));
            if (start < 0) {
                m_pending.clear();
                break;
            }
            m_pending.remove(0, start);
            if (m_pending.size() < 2)
                break;
            const int length = uchar(m_pending.at(1));
            // The host's frames are short: a length past them is a damaged byte.
            if (length < 5 || length > 32) {
                m_pending.remove(0, 1);
                ++m_damaged;
                continue;
            }
            if (m_pending.size() < length)
                break;
            const QByteArray candidate = m_pending.left(length);
            if (candidate != frame(candidate.mid(2, length - 4))) {
                // Not a frame: the next start may be inside it.
                m_pending.remove(0, 1);
                ++m_damaged;
                continue;
            }
            m_pending.remove(0, length);
            out.append({ 0, frame(respond(candidate.mid(2, length - 4))) });
        }
        return out;
    }

private:
    static int pow10(int exponent)
    {
        int factor = 1;
        for (int i = 0; i < exponent && i < 9; ++i)
            factor *= 10;
        return factor;
    }

    // The last answer again for the same request with the same toggle: the host did not hear it.
    QByteArray respond(const QByteArray &payload)
    {
        if (!m_lastReply.isEmpty() && payload == m_lastRequest) {
            ++m_repeated;
            return m_lastReply;
        }
        const bool nak = m_naks > 0;
        const QByteArray reply = answer(payload);
        // A NAK asks for the request again: it is answered afresh.
        m_lastRequest = nak ? QByteArray() : payload;
        m_lastReply = nak ? QByteArray() : reply;
        return reply;
    }

    QByteArray answer(const QByteArray &payload)
    {
        m_requests.append(payload);
        const uchar ctl = uchar(payload.at(0));
        const uchar sub = payload.size() > 1 ? uchar(payload.at(1)) : 0;
        m_asked.append(sub);
        const QByteArray omnibusIn = payload.mid(2, 3);
        const QByteArray extra = payload.mid(5);
        uchar ack = ctl & 0x01;
        if (m_naks > 0) {
            --m_naks;
            ack ^= 0x01;
        }
        const char extended = char(0x70 | 0x02 | ack);
        QByteArray reply;
        switch (sub) {
        case 0x02: {
            const int index = extra.isEmpty() ? 0 : uchar(extra.at(0));
            reply = QByteArray(1, extended) + char(sub) + omnibus(0x01)
                + (index >= 1 && index <= m_notes.size() ? m_notes.at(index - 1) : record(0, "", "", "", ""));
            break;
        }
        case 0x13: {
            const int index = extra.isEmpty() ? 0 : uchar(extra.at(0));
            QByteArray rest(4, 0);
            QByteArray note = record(0, "", "", "", "");
            if (index >= 1 && index <= m_recyclers.size()) {
                const Recycler &r = m_recyclers.at(index - 1);
                rest[0] = char(r.type);
                rest[2] = char(r.count);
                rest[3] = char(r.capacity);
                note = r.note;
                note[0] = char(index);
            }
            reply = QByteArray(1, extended) + char(sub) + omnibus(0x01) + rest + note;
            break;
        }
        case 0x15:
            reply = status(ack, omnibusIn, extra.isEmpty() ? 0 : uchar(extra.at(0)));
            break;
        case 0x16: {
            const int index = extra.size() > 0 ? uchar(extra.at(0)) : 0;
            const int count = extra.size() > 1 ? uchar(extra.at(1)) : 0;
            if (index >= 1 && index <= m_recyclers.size()) {
                Recycler &r = m_recyclers[index - 1];
                const int taken = qMin(count, r.count);
                r.count -= taken;
                m_dispensed += taken;
                if (m_reportDispense) {
                    for (int i = 0; i < taken; ++i)
                        m_toReport.append(r.note);
                }
            }
            reply = QByteArray(1, extended) + char(sub) + omnibus(0x01);
            break;
        }
        case 0x20: {
            QByteArray rest;
            rest.append(char(1));
            rest.append(char(1));
            rest.append(char(0));
            for (auto it = m_report.cbegin(); it != m_report.cend(); ++it)
                rest.append(it.value());
            m_report.clear();
            reply = QByteArray(1, extended) + char(sub) + omnibus(0x01) + rest;
            break;
        }
        default:
            reply = QByteArray(1, char(0x20 | 0x02 | ack)) + omnibus(0x01);
        }
        return reply;
    }

    QByteArray omnibus(uchar byte0) const
    {
        QByteArray o(6, 0);
        o[0] = char(byte0);
        o[1] = char(0x10);
        return o;
    }

    void addToReport(int noteIndex, int field)
    {
        QByteArray &entry = m_report[noteIndex];
        if (entry.isEmpty()) {
            entry = QByteArray(6, 0);
            entry[0] = char(noteIndex);
        }
        entry[field] = char(uchar(entry.at(field)) + 1);
    }

    QByteArray status(uchar ack, const QByteArray &omnibusIn, uchar action)
    {
        if (m_plain > 0) {
            --m_plain;
            return QByteArray(1, char(0x20 | 0x02 | ack)) + omnibus(0x01);
        }
        if (m_acceptor == 0 && !m_waiting.isEmpty())
            m_acceptor = m_waiting.takeFirst();
        uchar byte0 = 0x01;
        QByteArray note = record(0, "", "", "", "");
        const bool returnNote = omnibusIn.size() > 1 && (uchar(omnibusIn.at(1)) & 0x40);
        if (m_acceptor > 0) {
            note = m_notes.value(m_acceptor - 1);
            if (action == 0x02) {
                byte0 = 0x10 | 0x01;
                m_escrow.append(m_acceptor);
                m_acceptor = 0;
            } else if (returnNote) {
                byte0 = 0x40 | 0x01;
                ++m_returned;
                m_acceptor = 0;
            } else {
                byte0 = 0x04;
            }
        } else if (action == 0x04 || action == 0x08) {
            for (const int index : qAsConst(m_escrow)) {
                int field = 5;
                if (action == 0x04) {
                    field = 2;
                    for (Recycler &r : m_recyclers) {
                        if (r.note.mid(1, 9) == m_notes.value(index - 1).mid(1, 9) && r.count < r.capacity) {
                            ++r.count;
                            field = 3;
                            break;
                        }
                    }
                }
                addToReport(index, field);
            }
            m_escrow.clear();
        }
        uchar recycler1 = 0;
        if (!m_toReport.isEmpty()) {
            note = m_toReport.takeFirst();
            recycler1 |= 0x01;
        }
        if (!m_report.isEmpty())
            recycler1 |= 0x10;
        if (!m_escrow.isEmpty())
            recycler1 |= 0x20;
        QByteArray rest;
        rest.append(char(0));
        rest.append(char(recycler1));
        return QByteArray(1, char(0x70 | 0x02 | ack)) + char(0x15) + omnibus(byte0) + rest + note;
    }

    QList<QByteArray> m_notes;
    QList<Recycler> m_recyclers;
    QList<int> m_escrow;
    QList<int> m_waiting;
    QByteArray m_lastRequest;
    QByteArray m_lastReply;
    std::chrono::steady_clock::time_point m_lastByte;
    int m_repeated = 0;
    int m_damaged = 0;
    QMap<int, QByteArray> m_report;
    QList<QByteArray> m_toReport;
    QByteArray m_pending;
    QList<uchar> m_asked;
    QList<QByteArray> m_requests;
    int m_plain = 1;
    int m_naks = 0;
    int m_acceptor = 0;
    int m_returned = 0;
    int m_dispensed = 0;
    bool m_reportDispense = true;
};
