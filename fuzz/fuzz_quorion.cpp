// Quorion replies: any bytes, whole or one at a time, end in the same driver state, whatever command is in flight.
#include "fiscal/drivers/quorion.h"
#include "harness.h"

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        printer.getTaxRates();
        printer.rollCall();
    }
    QUORION printer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side &side) {
            const QUORION &p = side.printer;
            require(p.bufferData.size() <= 4 * 64 * 1024 + 64, "the collected data grew past its bound");
            return std::make_tuple(p.commands.size(), p.waitingResponse(), p.statusValues, p.lastError(), p.bufferData,
                                   p.lastReceiptId(), p.taxModel->taxList());
        },
        "split input changes the outcome");
    return 0;
}
