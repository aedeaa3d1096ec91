// Tilde frame reader: any bytes, whole or one at a time, give the same deliveries; a written payload reads back.
#include "harness.h"
#include "io/protocols/tildeprotocol.h"

namespace {

struct Side
{
    Side()
    {
        for (const char *entry : { "!A", "!B", "!B2#", "1", "!CW" }) {
            Sink *sink = sinks.add();
            QByteArray address(entry);
            const bool mark = address.endsWith('#');
            if (mark)
                address.chop(1);
            layer.masters.insert(address, sink);
            layer.checksumMarks.insert(address, mark);
            QObject::connect(sink, &Sink::sent, &layer, &TildeProtocol::write);
        }
        QObject::connect(&layer, &TildeProtocol::received, &layer, [this](QByteArray data) { up.append(data); });
    }

    TildeProtocol layer;
    Sinks sinks;
    QList<QByteArray> up;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.layer.read(bytes); },
        [](const Side &side) { return qMakePair(side.sinks.deliveries(), side.up); },
        "split input changes the deliveries");

    // The input as a payload, in one frame, through a second layer.
    Side sender;
    sender.layer.setAddressDelimiter(QStringLiteral("_"));
    sender.layer.setBufferSize(1 << 20);
    Side receiver;
    QObject::connect(&sender.layer, &TildeProtocol::sent, &receiver.layer, &TildeProtocol::read);
    emit sender.sinks.at(1)->sent(input);
    const int hash = input.indexOf('#');
    const QByteArray expected = hash < 0 ? input : input.left(hash);
    const QList<QByteArray> toB = expected.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { expected };
    // Every byte escapes to at most three; past the reader's bound the frame is dropped by design.
    if (input.size() * 3 < TildeProtocol::maxFrameBytes)
        require(receiver.sinks.at(1)->payloads == toB, "a written payload does not read back");
    return 0;
}
