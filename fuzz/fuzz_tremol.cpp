// Tremol replies: any bytes, whole or one at a time, end in the same driver state; the receive buffer holds
// at most one packet and the sequence byte stays in its range.
#include "fiscal/drivers/tremol.h"
#include "harness.h"

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        printer.setObjectName(QStringLiteral("fp"));
        printer.test();
        printer.getUser(1);
        printer.xReportInfo();
        printer.getReceiptNumber();
        printer.rollCall();
    }
    Tremol printer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side &side) {
            const Tremol &p = side.printer;
            require(p.rxFrame.isEmpty() || p.rxFrame.at(0) == Tremol::Stx || p.rxFrame.at(0) == Tremol::Ack,
                    "the receive buffer holds bytes outside a packet");
            require(!p.rxFrame.contains(Tremol::Lf), "a whole packet was kept");
            require(p.nbl >= 0x20 && p.nbl <= 0x7F, "the sequence byte left its range");
            return std::make_tuple(p.commands.size(), p.rxFrame, p.nakCount, p.lastError(), p.statusValues,
                                   p.lastReceiptId(), p.zNumber, p.dayTotal, p.operatorPasswords, p.waitingResponse());
        },
        "split input changes the outcome");
    return 0;
}
