// EBDS frame reader: whatever the bytes, every payload handed up is the inside of a whole frame with its ETX and
// checksum, found in the input as it is; the buffer never outgrows the longest frame, and bytes fed one at a time
// give the same payloads as the whole chunk.
#include "cash/ebds.h"
#include "harness.h"

namespace {

struct Side
{
    EBDSReader reader;
    QList<QByteArray> payloads;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    // The first byte tells how much of the input is the host's last frame, the echo to drop.
    const int echoSize = uchar(input.at(0)) % 16;
    const QByteArray echo = input.mid(1, echoSize);
    const QByteArray line = input.mid(1 + echoSize);
    requireSplitInvariant<Side>(
        line,
        [&echo](Side &side, const QByteArray &bytes) {
            side.payloads += side.reader.feed(bytes, echo);
            require(side.reader.buffer.size() <= 127, "the buffer outgrew the longest frame");
        },
        [](const Side &side) { return side.payloads; }, "the payloads depend on how the bytes were cut");
    EBDSReader reader;
    for (const QByteArray &payload : reader.feed(line, echo)) {
        require(!payload.isEmpty(), "an empty payload handed up");
        const QByteArray frame = EBDS::frame(payload);
        require(frame.size() <= 127, "a frame longer than its length byte allows");
        require(line.contains(frame.mid(1)), "a payload that no whole frame of the input holds");
        require(frame != echo, "the echo handed up");
    }
    return 0;
}
