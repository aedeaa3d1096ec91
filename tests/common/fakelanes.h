#pragma once

#include "tildepeer.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>

#include <unistd.h>

// The lane controllers of a car park behind one tilde line, as the barrier gates talk to them: each gate's
// peer reports its six inputs, the state of its open, close and light outputs and a status, follows the
// outputs the gate wishes and moves its barrier while a drive line is on. A vehicle waiting on the front loop
// drives through once its barrier is open. The ticket printer's tickets go to a journal, a line each; the
// other devices on the line only listen. Time is given by the caller in milliseconds.
class FakeLanes
{
public:
    // How long a barrier takes from one limit switch to the other.
    static constexpr qint64 moveMs = 1500;
    // A gate asks its peer only when it wants something, and a port may open the line at any time: the peers
    // also report by themselves at this pace, so a gate learns its barrier's state soon after a start.
    static constexpr qint64 reportMs = 5000;

    // Inputs in the order a gate numbers them.
    enum Input { Button, FrontLoop, PassLoop, GateOpen, GateClosed, GateSafety, InputCount };

    struct Gate
    {
        bool inputs[InputCount] = { false, false, false, false, true, false };
        // The outputs as the gate last wished them: open, close, light.
        QByteArray outputs = "000";
        // Where the barrier stops when it has moved, and when.
        bool movingOpen = false;
        qint64 arrivesAt = -1;
        // When the waiting vehicle gets onto the pass loop, and when it leaves it.
        qint64 entersAt = -1;
        qint64 leavesAt = -1;
    };

    FakeLanes(QList<QByteArray> gates, QByteArray ticketPrinter, QString ticketJournal)
        : m_ticketPrinter(std::move(ticketPrinter))
        , m_ticketJournal(std::move(ticketJournal))
    {
        for (const QByteArray &address : gates) {
            m_gates.insert(address, Gate());
            m_peer.add(address, [this, address](const QByteArray &payload) { return heardByGate(address, payload); });
        }
        m_peer.add(m_ticketPrinter, [this](const QByteArray &payload) {
            printTicket(payload);
            return QList<QByteArray>();
        });
    }

    // The frames that answer the bytes the program wrote.
    QByteArray feed(const QByteArray &bytes, qint64 now)
    {
        m_now = now;
        QByteArray out;
        for (const FakeDeviceLine::Output &o : m_peer.feed(bytes))
            out += o.bytes;
        out += m_unsolicited;
        m_unsolicited.clear();
        return out;
    }

    // What the lanes report by themselves by now: a barrier at its limit, a vehicle on the move.
    QByteArray tick(qint64 now)
    {
        m_now = now;
        const bool reportAll = now >= m_nextReport;
        if (reportAll)
            m_nextReport = now + reportMs;
        // Only the last payloads are of use to anyone.
        if (m_peer.heard.size() > 100)
            m_peer.heard.clear();
        for (auto gate = m_gates.begin(); gate != m_gates.end(); ++gate) {
            Gate &g = gate.value();
            if (reportAll)
                report(gate.key());
            if (g.arrivesAt >= 0 && now >= g.arrivesAt) {
                g.arrivesAt = -1;
                g.inputs[GateOpen] = g.movingOpen;
                g.inputs[GateClosed] = !g.movingOpen;
                if (g.movingOpen && g.inputs[FrontLoop] && g.entersAt < 0 && g.leavesAt < 0)
                    g.entersAt = now + 500;
                report(gate.key());
            }
            if (g.entersAt >= 0 && now >= g.entersAt) {
                g.entersAt = -1;
                g.inputs[FrontLoop] = false;
                g.inputs[PassLoop] = true;
                g.leavesAt = now + 1000;
                report(gate.key());
            }
            if (g.leavesAt >= 0 && now >= g.leavesAt) {
                g.leavesAt = -1;
                g.inputs[PassLoop] = false;
                report(gate.key());
            }
        }
        const QByteArray out = m_unsolicited;
        m_unsolicited.clear();
        return out;
    }

    // A command of the one who drives the fake: "set <gate> <input number> <0|1>", "press <gate>" (the ticket
    // button down and up), "car <gate>" (a vehicle on the front loop presses the button; it drives through when
    // the barrier opens), "send <address> <payload>" (a reader's line). False for an unknown command.
    bool command(const QByteArray &line, qint64 now)
    {
        m_now = now;
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 4 && words[0] == "set" && m_gates.contains(words[1])) {
            bool ok = false;
            const int input = words[2].toInt(&ok);
            if (!ok || input < 0 || input >= InputCount)
                return false;
            m_gates[words[1]].inputs[input] = words[3] == "1";
            report(words[1]);
            return true;
        }
        if (words.size() == 2 && (words[0] == "press" || words[0] == "car") && m_gates.contains(words[1])) {
            if (words[0] == "car") {
                m_gates[words[1]].inputs[FrontLoop] = true;
                report(words[1]);
            }
            m_gates[words[1]].inputs[Button] = true;
            report(words[1]);
            m_gates[words[1]].inputs[Button] = false;
            report(words[1]);
            return true;
        }
        if (words.size() >= 3 && words[0] == "send") {
            const QByteArray payload = line.trimmed().mid(words[0].size() + words[1].size() + 2);
            m_unsolicited += frame(words[1], payload.toPercentEncoding());
            return true;
        }
        return false;
    }

    Gate gate(const QByteArray &address) const { return m_gates.value(address); }

private:
    QByteArray frame(const QByteArray &address, const QByteArray &payload) const
    {
        return '~' + address + '_' + payload + '\r';
    }

    // The peer's report: inputs as the wires give them (the limit switches open at their limit), the outputs
    // and a ready status.
    QByteArray state(const Gate &g) const
    {
        QByteArray u = "u";
        for (int i = 0; i < InputCount; ++i) {
            const bool limit = i == GateOpen || i == GateClosed;
            u += g.inputs[i] != limit ? '1' : '0';
        }
        return u + 'i' + g.outputs + "s0";
    }

    void report(const QByteArray &address) { m_unsolicited += frame(address, state(m_gates.value(address))); }

    QList<QByteArray> heardByGate(const QByteArray &address, const QByteArray &payload)
    {
        Gate &g = m_gates[address];
        const int i = payload.indexOf('i');
        if (i >= 0 && payload.size() >= i + 4) {
            const QByteArray wished = payload.mid(i + 1, 3);
            const bool opens = wished.at(0) == '1' && g.outputs.at(0) != '1';
            const bool closes = wished.at(1) == '1' && g.outputs.at(1) != '1';
            g.outputs = wished;
            // A drive line switched on starts the barrier towards its limit, unless it is there already.
            if (opens && !(g.inputs[GateOpen] && g.arrivesAt < 0))
                startMove(g, true);
            else if (closes && !(g.inputs[GateClosed] && g.arrivesAt < 0))
                startMove(g, false);
        }
        if (!payload.endsWith('?'))
            return {};
        return { state(g) };
    }

    void startMove(Gate &g, bool open)
    {
        if (g.arrivesAt >= 0 && g.movingOpen == open)
            return;
        g.movingOpen = open;
        g.arrivesAt = m_now + moveMs;
        g.inputs[GateOpen] = false;
        g.inputs[GateClosed] = false;
    }

    void printTicket(const QByteArray &ticket)
    {
        if (m_ticketJournal.isEmpty())
            return;
        QFile file(m_ticketJournal);
        if (file.open(QIODevice::Append)) {
            file.write(ticket.toPercentEncoding() + "\n");
            file.flush();
            ::fsync(file.handle());
        }
    }

    TildePeer m_peer;
    QMap<QByteArray, Gate> m_gates;
    QByteArray m_ticketPrinter;
    QString m_ticketJournal;
    QByteArray m_unsolicited;
    qint64 m_now = 0;
    qint64 m_nextReport = 0;
};
