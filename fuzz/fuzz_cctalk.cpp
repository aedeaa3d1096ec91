// ccTalk receive path in every state of the request in flight: the first byte picks the state, the rest arrives on
// the line. Whatever comes, a device only ever gets the header and data of a whole, well-formed reply from its own
// address, and the layer's buffer stays within one frame while it waits for a reply.
#include "cash/cctalk.h"
#include "core/clock.h"
#include "harness.h"
#include "io/command.h"

namespace {

struct Side
{
    Side()
    {
        layer.setObjectName(QStringLiteral("cc"));
        for (const char *address : { "3", "4" }) {
            Sink *sink = sinks.add();
            layer.masters.insert(address, sink);
            QObject::connect(sink, &Sink::sent, &layer, &CCTalk::write);
        }
        QObject::connect(&layer, &CCTalk::received, &layer, [this](QByteArray frame) { frames.append(frame); });
    }
    CCTalk layer;
    Sinks sinks;
    QList<QByteArray> frames;
};

bool wellFormed(const QByteArray &frame)
{
    if (frame.size() < 5 || frame.size() != uchar(frame.at(1)) + 5)
        return false;
    uint sum = 0;
    for (const char c : frame)
        sum += uchar(c);
    return sum % 256 == 0 && frame.at(0) == 1 && frame.at(2) == 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    Clock::setElapsed(1000);
    const int state = uchar(input.at(0)) % 4;
    const QByteArray line = input.mid(1);

    Side side;
    if (state == 3)
        side.layer.addressPoll();
    else if (state != 0)
        side.layer.writeTo(3, QByteArray("\xf2"));
    side.layer.poll();
    const QByteArray request = side.layer.lastRequest();
    if (state >= 2)
        side.layer.read(request);
    require(state == 0 || bool(side.layer.current), "the request left the bus before any reply");

    int delivered = 0;
    for (int i = 0; i < line.size(); ++i) {
        side.layer.readChar(line.at(i));
        const bool waitsForReply = side.layer.current && side.layer.current->state() != Command::WaitTimeout;
        require(!waitsForReply || side.layer.receiveBuffer().size() <= 260, "the buffer outgrew one frame");
        const int now = side.sinks.at(0)->payloads.size();
        if (now != delivered) {
            require(now == delivered + 1, "one frame delivered twice");
            require(!side.frames.isEmpty() && wellFormed(side.frames.last()), "a damaged or foreign reply delivered");
            require(side.sinks.at(0)->payloads.last() == side.frames.last().mid(3, side.frames.last().size() - 4),
                    "the delivered bytes are not the reply's header and data");
            require(!side.layer.current, "a delivered reply left its request in flight");
            delivered = now;
        }
    }
    require(side.sinks.at(1)->payloads.isEmpty(), "a reply reached a device that was not asked");
    for (const QByteArray &frame : qAsConst(side.frames))
        require(frame.size() == uchar(frame.at(1)) + 5, "a frame of the wrong length handed up");

    if (state == 3) {
        side.layer.endAddressPoll();
        require(!side.layer.current, "the address poll kept the bus");
    }
    // A late tick re-queues what is left, and the bus goes on.
    Clock::setElapsed(7000);
    side.layer.poll();
    Clock::reset();
    return 0;
}
