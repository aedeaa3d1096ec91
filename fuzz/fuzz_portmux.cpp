// Channel multiplexer reader: any bytes, whole or one at a time, give the same channel streams; channel data cross
// unchanged.
#include "harness.h"
#include "io/protocols/portmux.h"

#include <QMap>

namespace {

struct Side
{
    Side()
    {
        QObject::connect(&mux, qOverload<QByteArray, char>(&PortMUX::received), &mux,
                         [this](QByteArray data, char channel) { streams[channel] += data; });
    }
    PortMUX mux;
    QMap<char, QByteArray> streams;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.mux.read(bytes); },
        [](const Side &side) { return side.streams; }, "split input changes the channel streams");

    // The input as data of channel 5, then as data of channel 0 in halves.
    Side receiver;
    PortMUX sender;
    QObject::connect(&sender, qOverload<QByteArray>(&PortMUX::sent), &receiver.mux,
                     qOverload<QByteArray>(&PortMUX::read));
    sender.write5(input);
    sender.write0(input.left(input.size() / 2));
    sender.write0(input.mid(input.size() / 2));
    QMap<char, QByteArray> expected;
    if (!input.isEmpty()) {
        expected['5'] = input;
        expected['0'] = input;
    }
    require(receiver.streams == expected, "channel data do not cross unchanged");
    return 0;
}
