// Remote-I/O gate payloads: any payload leaves every line '0', '1' or '?' (outputs as the peer wrote them), the
// state within the enumeration, and the only answer is "s0" to a payload ending in '?'.
#include "harness.h"

#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "parking/piparkinggate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    PiParkingGate gate;
    QList<QByteArray> writes;
    QObject::connect(&gate, &PiParkingGate::sent, &gate, [&writes](QByteArray bytes) { writes.append(bytes); });

    // The input as one payload, then as payloads split at line ends.
    gate.read(input);
    require(writes == (input.endsWith('?') ? QList<QByteArray> { "s0" } : QList<QByteArray>()),
            "an answer other than the acknowledgement");
    for (const QByteArray &payload : input.split('\n'))
        gate.read(payload);
    for (const DigitalInput *line : gate.inputs())
        require(line->charValue() == '0' || line->charValue() == '1' || line->charValue() == '?',
                "an input outside 0, 1 and ?");
    require(gate.state() >= Barrier::stUnknown && gate.state() <= Barrier::stClosing,
            "a state outside the enumeration");
    for (const QByteArray &bytes : writes)
        require(bytes == "s0", "an answer other than the acknowledgement");
    return 0;
}
