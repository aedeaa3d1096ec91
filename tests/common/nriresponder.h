#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>

// An NRI serial MDB interface box with a coin changer behind it, for a FakeDeviceLine or a direct hook-up. The
// box answers its initialisation with "."; each MDB command gets the changer's reply as (mode, data) pairs: a
// bare acknowledge, or data and their checksum. The changer keeps its coin types, its tubes and a queue of poll
// events: a reset reports "just reset" on the next poll, coins put in are reported with their tube count, and a
// payout keeps the changer busy for a few polls while the coins leave the tubes.
class NRIResponder
{
public:
    // Credits of coin types 0, 1, ... (value in cents).
    void setCoins(const QByteArray &credits) { m_credits = credits; }
    void setTubes(const QList<int> &tubes) { m_tubes = tubes; }
    int tube(int type) const { return m_tubes.value(type); }
    // The next MDB commands are answered with a negative acknowledge.
    void nakNext(int count) { m_naks = count; }
    // The next data replies reach the host damaged.
    void corruptNext(int count) { m_corrupt = count; }
    // The box answers its initialisation with this byte.
    void setInitAnswer(char answer) { m_initAnswer = answer; }
    // Polls that report the payout busy after a dispense.
    void setPayoutPolls(int polls) { m_payoutPolls = polls; }
    // A coin of the type put in, routed to the tubes (1) or the cash box (0), or rejected (3).
    void insert(int type, int route = 1)
    {
        if (route == 1 && type < m_tubes.size())
            ++m_tubes[type];
        QByteArray event;
        event.append(char(0x40 | (route << 4) | (type & 0x0F)));
        event.append(char(m_tubes.value(type)));
        m_events.append(event);
    }
    void addEvent(const QByteArray &event) { m_events.append(event); }
    int dispensed() const { return m_dispensed; }
    // The MDB command bytes asked, in order, and the frames heard.
    QList<uchar> asked() const { return m_asked; }
    QList<QByteArray> frames() const { return m_frames; }

    static QByteArray pairs(const QByteArray &data)
    {
        QByteArray out;
        uchar sum = 0;
        for (const char c : data) {
            out.append(char(0x00));
            out.append(c);
            sum = uchar(sum + uchar(c));
        }
        out.append(char(0x01));
        out.append(char(sum));
        return out;
    }
    static QByteArray ack() { return QByteArray::fromHex("0100"); }
    static QByteArray nak() { return QByteArray::fromHex("01ff"); }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        m_pending.append(bytes);
        while (!m_pending.isEmpty()) {
            const int length = uchar(m_pending.at(0));
            if (length == 0) {
                m_pending.remove(0, 1);
                continue;
            }
            if (m_pending.size() < length + 1)
                break;
            const QByteArray frame = m_pending.left(length + 1);
            m_pending.remove(0, length + 1);
            m_frames.append(frame);
            const QByteArray reply = answer(uchar(frame.at(1)), frame.mid(2));
            if (!reply.isEmpty())
                out.append({ 0, reply });
        }
        return out;
    }

private:
    QByteArray answer(uchar nri, const QByteArray &data)
    {
        if (nri == 0x85)
            return QByteArray(1, m_initAnswer);
        // As an MDB changer does, a poll event is given up only once the host has acknowledged it.
        if (nri == 0x86 && m_eventSent) {
            m_eventSent = false;
            m_events.removeFirst();
        }
        if (nri != 0x88 || data.isEmpty())
            return QByteArray();
        const uchar command = uchar(data.at(0));
        m_asked.append(command);
        if (m_naks > 0) {
            --m_naks;
            return nak();
        }
        switch (command) {
        case 0x08:
            m_events.clear();
            m_eventSent = false;
            m_events.append(QByteArray(1, 0x0B));
            return ack();
        case 0x09: {
            // Feature level 3, country 1978, scaling 1, two decimals, routing of the six types to the tubes.
            return dataReply(QByteArray::fromHex("0319780102003f") + m_credits);
        }
        case 0x0A: {
            QByteArray status(2, 0);
            for (const int count : qAsConst(m_tubes))
                status.append(char(count));
            return dataReply(status);
        }
        case 0x0B:
            if (m_busy > 0) {
                --m_busy;
                m_eventSent = false;
                return dataReply(QByteArray(1, 0x02));
            }
            if (m_events.isEmpty())
                return ack();
            m_eventSent = true;
            return dataReply(m_events.first());
        case 0x0C:
            return ack();
        case 0x0D: {
            const int type = data.size() > 1 ? uchar(data.at(1)) & 0x0F : 0;
            const int count = data.size() > 1 ? uchar(data.at(1)) >> 4 : 0;
            if (type < m_tubes.size()) {
                const int paid = qMin(count, m_tubes.at(type));
                m_tubes[type] -= paid;
                m_dispensed += paid;
            }
            m_busy = m_payoutPolls;
            return ack();
        }
        default:
            return ack();
        }
    }

    // A data reply; while corruptions are due, its first data byte has a bit flipped on the way (a poll event
    // then names the next coin type), so the checksum no longer matches.
    QByteArray dataReply(const QByteArray &bytes)
    {
        QByteArray reply = pairs(bytes);
        if (m_corrupt > 0) {
            --m_corrupt;
            reply[1] = char(reply.at(1) ^ 0x01);
        }
        return reply;
    }

    QByteArray m_credits = QByteArray::fromHex("050a143264c8");
    QList<int> m_tubes;
    QList<QByteArray> m_events;
    QByteArray m_pending;
    QList<uchar> m_asked;
    QList<QByteArray> m_frames;
    char m_initAnswer = '.';
    int m_naks = 0;
    int m_corrupt = 0;
    bool m_eventSent = false;
    int m_payoutPolls = 2;
    int m_busy = 0;
    int m_dispensed = 0;
};
