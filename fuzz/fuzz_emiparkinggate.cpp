// EMI parking gate: any bytes from its barrier controller, whole or one at a time, leave the same lines and
// events; the gate's six input lines always read what the controller last reported, the gate writes nothing but
// the controller's acknowledgements, and a ticket is asked for once per press of the button with a car at the
// front loop, a car reported passed once per freed pass loop.
#include "core/clock.h"
#include "harness.h"
#include "io/crccalc.h"
#include "io/digitalinput.h"
#include "parking/emiparkinggate.h"
#include "parking/rampa.h"

namespace {

struct Flags
{
    bool button, front, pass, open, closed, safety;
};

struct Side
{
    Side()
    {
        gate.setSafeTicket(true);
        gate.setAutomatic();
        gate.close();
        QObject::connect(&gate, &EmiParkingGate::sent, &gate, [this](QByteArray frame) { frames.append(frame); });
        QObject::connect(&gate, &ParkingGate::ticketRequest, &gate, [this] { ++tickets; });
        QObject::connect(&gate, &ParkingGate::carPassed, &gate, [this] { ++passed; });
        // After the gate's own connection: the lines are already set when this runs.
        QObject::connect(gate.controller(), &Rampa::StanjeLPT, &gate, [this] {
            const Rampa *c = gate.controller();
            reports.append({ c->getButton(), c->getAccessSensor(), c->getPassSensor(), c->getGateIsOpen(),
                             c->getGateIsClosed(), c->getGateSafety() });
            const Flags lines { gate.button()->value(),   gate.frontLoop()->value(),  gate.passLoop()->value(),
                                gate.gateOpen()->value(), gate.gateClosed()->value(), gate.gateSafety()->value() };
            const Flags &r = reports.last();
            linesFollow = linesFollow && lines.button == r.button && lines.front == r.front && lines.pass == r.pass
                && lines.open == r.open && lines.closed == r.closed && lines.safety == r.safety;
        });
    }
    QList<QVariant> observe() const
    {
        QList<QVariant> seen { tickets, passed, reports.size(), linesFollow };
        for (const QByteArray &frame : frames)
            seen.append(frame);
        for (DigitalInput *line : gate.inputs())
            seen.append(int(line->charValue()));
        return seen;
    }

    EmiParkingGate gate;
    QList<QByteArray> frames;
    QList<Flags> reports;
    bool linesFollow = true;
    int tickets = 0;
    int passed = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    Clock::setElapsed(1000);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.gate.read(bytes); },
        [](const Side &side) { return side.observe(); }, "split input changes what the gate saw");

    Side side;
    side.gate.read(input);
    require(side.linesFollow, "an input line differs from the controller's report");
    for (const QByteArray &frame : side.frames) {
        require(frame.size() == 12 && frame.mid(7, 3) == QByteArray(3, '\0'),
                "the gate wrote more than an acknowledgement");
        require(CRCCalc::CRC16MCURampa(frame) == 0, "an acknowledgement with a bad CRC");
    }
    int presses = 0;
    int frees = 0;
    for (int i = 0; i < side.reports.size(); ++i) {
        const Flags &now = side.reports.at(i);
        if (now.button && now.front && (i == 0 || !side.reports.at(i - 1).button))
            ++presses;
        if (!now.pass && i > 0 && side.reports.at(i - 1).pass)
            ++frees;
    }
    require(side.tickets <= presses, "a ticket asked for without a press at an occupied front loop");
    require(side.passed == frees, "a car passed reported other than once per freed pass loop");
    Clock::reset();
    return 0;
}
