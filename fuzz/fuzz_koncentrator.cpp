// Concentrator receiver: any bytes from the master, whole or one at a time, reach the same slaves with the same
// bytes, never more than arrived; and a packet framed for a channel comes back whole on that channel.
#include "harness.h"
#include "legacy/cport.h"
#include "legacy/koncentrator.h"

#include <memory>

namespace {

struct Side
{
    Side()
    {
        // Channel 1 has no slave: its bytes are dropped.
        for (int channel = 0; channel < Koncentrator::channels; ++channel) {
            if (channel == 1)
                continue;
            slaves[channel] = std::make_unique<CPort>();
            QObject::connect(slaves[channel].get(), &CPort::StigaoPaket, slaves[channel].get(),
                             [this, channel](const QByteArray &chunk) { heard[channel] += chunk; });
            mux.setSlavePort(slaves[channel].get(), channel);
        }
    }
    QList<QByteArray> observed() const
    {
        QList<QByteArray> all;
        for (const QByteArray &bytes : heard)
            all.append(bytes);
        return all;
    }

    Koncentrator mux;
    std::unique_ptr<CPort> slaves[Koncentrator::channels];
    QByteArray heard[Koncentrator::channels];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.mux.PrimiPaket(bytes); },
        [&input](const Side &side) {
            int total = 0;
            for (const QByteArray &bytes : side.heard)
                total += bytes.size();
            require(total <= input.size(), "slaves heard more bytes than arrived");
            return side.observed();
        },
        "split input changes what the slaves hear");

    // The first byte picks a channel, the rest is a packet; framed by a slave's sending, it comes back.
    if (input.isEmpty())
        return 0;
    int channel = uchar(input.at(0)) % Koncentrator::channels;
    if (channel == 1)
        channel = 0;
    QByteArray packet = input.mid(1);
    Side sender;
    CPort master;
    sender.mux.setMasterPort(&master);
    QByteArray framed;
    QObject::connect(&master, &CPort::PoslatPaket, &master, [&framed](const QByteArray &bytes) { framed += bytes; });
    sender.mux.PosaljiPaket(&packet, uchar(channel));
    Side receiver;
    receiver.mux.PrimiPaket(framed);
    require(receiver.heard[channel] == packet, "a framed packet did not come back whole");
    return 0;
}
