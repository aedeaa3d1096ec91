// Datecs replies: any bytes, whole or one at a time, end in the same driver state; the receive buffer stays
// bounded and the sequence number in its range.
#include "fiscal/drivers/datecs.h"
#include "harness.h"

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        printer.test();
        printer.xReportInfo();
        printer.rollCall();
    }
    Datecs printer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side &side) {
            const Datecs &p = side.printer;
            require(p.rxFrame.size() <= Datecs::maxFrame, "the receive buffer grew past its bound");
            require(p.sequence >= 0x20 && p.sequence <= 0x7E, "the sequence number left its range");
            return std::make_tuple(p.commands.size(), int(p.sequence), p.statusValues, p.lastError(), p.nakCount,
                                   p.receiving, p.rxFrame);
        },
        "split input changes the outcome");
    return 0;
}
