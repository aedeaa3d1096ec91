// Barrier controller packets: any bytes, whole or one at a time, give the same flags and frames; everything the
// controller writes is an acknowledgement with a good CRC, and a good packet after a pause is always taken.
#include "harness.h"

#include "core/clock.h"
#include "io/crccalc.h"
#include "parking/rampa.h"

namespace {

// The lambdas capture this, so a Side has to stay where it was constructed; a copied or moved one
// would leave them filling the old lists.
struct Side
{
    Side()
    {
        QObject::connect(&rampa, &Rampa::sent, &rampa, [this](QByteArray frame) { frames.append(frame); });
        QObject::connect(&rampa, &Rampa::StanjeLPT, &rampa, [this](uchar status) { statuses.append(status); });
    }
    // Flattens everything into one list so that two runs compare with a single equality. Frames
    // and statuses are gathered separately, so their order relative to each other is not compared.
    QList<QVariant> observe() const
    {
        QList<QVariant> seen;
        // The flags are read by property name; a name Rampa lacks would give an invalid QVariant
        // in both runs and so compare equal.
        for (const char *flag : { "gateIsOpen", "gateIsClosed", "gateSafety", "button", "accessSensor", "passSensor",
                                  "outOpen", "outClose", "outAvailable" })
            seen.append(rampa.property(flag));
        seen.append(int(rampa.state()));
        seen.append(int(rampa.sequence()));
        for (const QByteArray &frame : frames)
            seen.append(frame);
        for (const uchar status : statuses)
            seen.append(int(status));
        return seen;
    }

    Rampa rampa;
    QList<QByteArray> frames;
    QList<uchar> statuses;
};

// Twelve fixed bytes plus the CRC over them, low byte first: 0x1234 would go out as 34 12, making
// 14 bytes in all.
QByteArray goodPacket()
{
    QByteArray p = QByteArray::fromHex("AA5500100304052001000000");
    const quint16 crc = CRCCalc::CRC16MCURampa(p);
    return p.append(char(crc & 0xFF)).append(char(crc >> 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    // A frozen clock: no pause inside the input.
    Clock::setElapsed(1000);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.rampa.read(bytes); },
        [](const Side &side) { return side.observe(); }, "split input changes what the controller saw");

    Side side;
    side.rampa.read(input);
    for (const QByteArray &frame : side.frames) {
        require(frame.size() == 12, "a written frame is not an acknowledgement");
        require(frame.mid(7, 3) == QByteArray(3, '\0'), "an acknowledgement carries a command");
        // The CRC runs over the whole frame, its own two bytes included, and comes to zero when
        // they match.
        require(CRCCalc::CRC16MCURampa(frame) == 0, "a written frame with a bad CRC");
    }
    require(side.rampa.state() == Barrier::stUnknown || side.rampa.state() == Barrier::stOpen
                || side.rampa.state() == Barrier::stClosed,
            "a state the limits cannot give");
    // The input may hold good packets itself, so only the increase counts.
    const int before = side.statuses.size();
    // One millisecond beyond the gap, so that a packet the input left unfinished cannot swallow
    // the good one.
    Clock::setElapsed(1000 + Rampa::byteGapMs + 1);
    side.rampa.read(goodPacket());
    require(side.statuses.size() == before + 1, "a good packet after a pause was not taken");
    require(side.rampa.state() == Barrier::stOpen, "a good packet's open limit was not applied");
    // The clock is shared by the whole process, so the set time must not outlast this input.
    Clock::reset();
    return 0;
}
