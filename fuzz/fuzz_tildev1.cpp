// Older tilde frame reader: any bytes, whole or one at a time, give the same deliveries; a written payload reads back.
#include "harness.h"
#include "io/protocols/tildeprotocol.h"

namespace {

struct Side
{
    Side()
    {
        for (const char *address : { "1", "0", "A2", "Z" }) {
            Sink *sink = sinks.add();
            layer.masters.insert(address, sink);
            layer.checksumMarks.insert(address, false);
            QObject::connect(sink, &Sink::sent, &layer, &TildeProtocol::writeV1);
        }
    }

    TildeProtocol layer;
    Sinks sinks;
};

bool startsAddress(char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.layer.readV1(bytes); },
        [](const Side &side) { return side.sinks.deliveries(); }, "split input changes the deliveries");

    // Without a carriage return, and not running on into the address, the payload reads back unchanged.
    Side sender;
    Side receiver;
    QObject::connect(&sender.layer, &TildeProtocol::sent, &receiver.layer, &TildeProtocol::readV1);
    emit sender.sinks.at(0)->sent(input);
    if (!input.isEmpty() && input.size() < TildeProtocol::maxFrameBytes && !input.contains('\r')
        && !startsAddress(input.at(0)))
        require(receiver.sinks.at(0)->payloads == QList<QByteArray> { input }, "a written payload does not read back");
    return 0;
}
