// Bisync frame reader: any bytes, whole or one at a time, give the same frames; a written command reads back.
#include "harness.h"
#include "io/protocols/bisync.h"

namespace {

struct Side
{
    Side()
    {
        QObject::connect(&layer, &Bisync::received, &layer, [this](QByteArray data) { up.append(data); });
    }
    Bisync layer;
    QList<QByteArray> up;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.layer.read(bytes); },
        [](const Side &side) { return side.up; }, "split input changes the frames");

    // Commands carry no run markers of the answers, so one without 0x00 and 0xFF crosses unchanged.
    Side sender;
    Side receiver;
    QObject::connect(&sender.layer, &Bisync::sent, &receiver.layer, &Bisync::read);
    sender.layer.write(input);
    if (input.size() * 2 < Bisync::maxFrameBytes && !input.contains(char(0x00)) && !input.contains(char(0xFF)))
        require(receiver.up == QList<QByteArray> { input }, "a written command does not read back");
    return 0;
}
