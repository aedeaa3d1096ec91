// Quorion replies: any bytes, whole or one at a time, end in the same driver state, with the collected
// read-out data bounded, for a system report, an article and a tax rate read-out in flight.
#include "fiscal/drivers/quorion.h"
#include "harness.h"

#include <tuple>

namespace {

template<int Kind> struct Side
{
    Side()
    {
        printer.itemsMerged = true;
        if (Kind == 0)
            printer.appendCommand("RSx0000001", 0, 10000);
        else if (Kind == 1)
            printer.getItem(12);
        else
            printer.getTaxRate(2);
        printer.test();
        printer.registerPayment(5, 0);
        printer.rollCall();
    }
    QUORION printer;
};

template<int Kind> void check(const QByteArray &input)
{
    requireSplitInvariant<Side<Kind>>(
        input, [](Side<Kind> &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side<Kind> &side) {
            const QUORION &p = side.printer;
            require(p.bufferData.size() <= 16 * 64 * 1024 + 64 * 1024 + 1, "the read-out data grew past its bound");
            return std::make_tuple(p.commands.size(), p.statusValues, p.lastError(), p.bufferData, p.lastReceiptId(),
                                   p.waitingResponse(), p.lastZNumber, p.amount, p.taxModel->taxList());
        },
        "split input changes the outcome");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    check<0>(input);
    check<1>(input);
    check<2>(input);
    return 0;
}
