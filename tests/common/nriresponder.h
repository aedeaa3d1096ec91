#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>

#include <chrono>

// An NRI serial MDB interface box with a coin changer behind it, for a FakeDeviceLine or a direct hook-up. The
// box answers its initialisation with "."; each MDB command gets the changer's reply as (mode, data) pairs: a
// bare acknowledge, or data and their checksum. The changer keeps its coin types, its tubes and a queue of poll
// events: a reset reports "just reset" on the next poll, coins put in are reported with their tube count, and a
// payout keeps the changer busy while the coins leave the tubes one a poll.
// As the devices do on a bad line: a poll event is given up only once the acknowledge right after it arrives,
// else the next poll gives it again; a dispense pays every time it is heard; a frame that cannot be one (an
// unknown command, a length its command does not have) is ignored byte by byte until one can, and what is left
// of a frame after a silence is dropped.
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
        ++m_inserted;
        if (route == 1 && type < m_tubes.size())
            ++m_tubes[type];
        QByteArray event;
        event.append(char(0x40 | (route << 4) | (type & 0x0F)));
        event.append(char(m_tubes.value(type)));
        m_events.append(event);
    }
    void addEvent(const QByteArray &event) { m_events.append(event); }
    int dispensed() const { return m_dispensed; }
    // Dispense commands carried out, coins put in (reported to the host or not) and poll events given again.
    int dispenses() const { return m_dispenses; }
    int inserted() const { return m_inserted; }
    int repeatedEvents() const { return m_repeated; }
    // Frames ignored as unreadable and partial frames dropped after a silence.
    int ignoredBytes() const { return m_ignored; }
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

    // Bytes apart by more than this are not one frame: a host writes a frame at once.
    static constexpr int silenceMs = 30;

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        const auto now = std::chrono::steady_clock::now();
        if (!m_pending.isEmpty() && now - m_lastHeard > std::chrono::milliseconds(silenceMs)) {
            m_ignored += m_pending.size();
            m_pending.clear();
        }
        m_lastHeard = now;
        m_pending.append(bytes);
        while (!m_pending.isEmpty()) {
            const int readable = readableFrame(m_pending);
            if (readable < 0) {
                // Not the start of a frame: the box looks for one at the next byte.
                ++m_ignored;
                m_pending.remove(0, 1);
                continue;
            }
            if (readable == 0)
                break;
            const QByteArray frame = m_pending.left(readable);
            m_pending.remove(0, readable);
            m_frames.append(frame);
            const QByteArray reply = answer(uchar(frame.at(1)), frame.mid(2));
            if (!reply.isEmpty())
                out.append({ 0, reply });
        }
        return out;
    }

    // The length of the frame at the start of the bytes, 0 while it may still come whole, -1 when none starts
    // there.
    static int readableFrame(const QByteArray &bytes)
    {
        const int length = uchar(bytes.at(0));
        if (bytes.size() < 2)
            return 0;
        const uchar nri = uchar(bytes.at(1));
        if (nri == 0x85 || nri == 0x86) {
            if (length != 2)
                return -1;
            if (bytes.size() < 3)
                return 0;
            return bytes.at(2) == char(nri == 0x85 ? 0x0A : 0x00) ? 3 : -1;
        }
        if (nri != 0x88 || bytes.size() < 3)
            return nri == 0x88 ? 0 : -1;
        // The changer's commands and their lengths with the command byte.
        const uchar command = uchar(bytes.at(2));
        int wanted = 0;
        if (command >= 0x08 && command <= 0x0B)
            wanted = 2;
        else if (command == 0x0C)
            wanted = 6;
        else if (command == 0x0D)
            wanted = 3;
        if (wanted == 0 || length != wanted)
            return -1;
        return bytes.size() >= length + 1 ? length + 1 : 0;
    }

private:
    QByteArray answer(uchar nri, const QByteArray &data)
    {
        if (nri == 0x85)
            return QByteArray(1, m_initAnswer);
        // As an MDB changer does, a poll event is given up only once the host has acknowledged it, right after.
        if (nri == 0x86) {
            if (m_eventSent && !m_events.isEmpty())
                m_events.removeFirst();
            m_eventSent = false;
            return QByteArray();
        }
        if (nri != 0x88 || data.isEmpty())
            return QByteArray();
        // The event stays owed: the next poll gives it again, before anything else.
        if (m_eventSent)
            m_owed = true;
        m_eventSent = false;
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
            m_owed = false;
            m_events.append(QByteArray(1, 0x0B));
            return ack();
        case 0x09: {
            // Feature level 3, country 1978, scaling 1, two decimals, routing of the six types to the tubes.
            return dataReply(QByteArray::fromHex("0319780102003f") + m_credits);
        }
        case 0x0A: {
            // Full status and a count for each of the sixteen coin types, as a changer gives them.
            QByteArray status(2, 0);
            for (const int count : qAsConst(m_tubes))
                status.append(char(count));
            status.append(QByteArray(qMax(0, 18 - status.size()), '\0'));
            return dataReply(status);
        }
        case 0x0B:
            if (m_owed && !m_events.isEmpty()) {
                m_owed = false;
                ++m_repeated;
                m_eventSent = true;
                return dataReply(m_events.first());
            }
            m_owed = false;
            if (m_busy > 0) {
                --m_busy;
                // The coins leave the tube while the changer is busy, one a poll.
                if (m_paying > 0 && m_payingType < m_tubes.size() && m_tubes.at(m_payingType) > 0) {
                    --m_paying;
                    --m_tubes[m_payingType];
                    ++m_dispensed;
                }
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
            ++m_dispenses;
            // A payout still going on takes the new one after it, as the changer queues it.
            finishPayout();
            if (type < m_tubes.size()) {
                m_payingType = type;
                m_paying = qMin(count, m_tubes.at(type));
            }
            m_busy = qMax(m_payoutPolls, m_paying);
            if (m_busy == 0)
                finishPayout();
            return ack();
        }
        default:
            return ack();
        }
    }

    // The coins of the payout still to leave leave at once.
    void finishPayout()
    {
        if (m_paying > 0 && m_payingType < m_tubes.size()) {
            const int paid = qMin(m_paying, m_tubes.at(m_payingType));
            m_tubes[m_payingType] -= paid;
            m_dispensed += paid;
        }
        m_paying = 0;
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
    int m_dispenses = 0;
    int m_inserted = 0;
    int m_repeated = 0;
    bool m_owed = false;
    int m_ignored = 0;
    int m_paying = 0;
    int m_payingType = 0;
    std::chrono::steady_clock::time_point m_lastHeard;
};
