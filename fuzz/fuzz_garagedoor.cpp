// Garage door answers: any bytes, whole or one at a time, give the same states; the door never writes back.
#include "harness.h"
#include "parking/garagedoor.h"

namespace {

struct Side
{
    Side()
    {
        door.setAddress('B');
        QObject::connect(&door, &Barrier::stateChanged, &door, [this](Barrier::State s) { states.append(int(s)); });
        QObject::connect(&door, &GarageDoor::sent, &door, [this](QByteArray) { ++writes; });
    }

    GarageDoor door;
    QList<int> states;
    int writes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.door.read(bytes); },
        [](const Side &side) { return side.states; }, "split input changes the states");

    Side side;
    side.door.read(input);
    for (const int state : side.states)
        require(state >= Barrier::stUnknown && state <= Barrier::stClosing, "a state outside the enumeration");
    require(side.writes == 0, "an answer made the door write");
    // A frame that follows whatever came before is still read, once the line is back at a frame start.
    side.door.read("\r\n~BgN\r\n~BdD\r\n");
    require(side.door.state() == Barrier::stClosed, "a whole answer after the input was not applied");
    return 0;
}
