// Epson TM-T81F replies: any bytes, whole or in pieces, end in the same driver state; no frame is kept past
// its length and the sequence number never becomes 0.
#include "fiscal/drivers/epsontmt81f.h"
#include "harness.h"

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        printer.setObjectName(QStringLiteral("fp"));
        printer.setIgnoreChecksum(3);
        printer.getStatus();
        printer.xReportInfo();
        printer.getReceiptInfo();
        printer.rollCall();
    }
    EpsonTMT81F printer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side &side) {
            const EpsonTMT81F &p = side.printer;
            require(p.rxFrame.size() < 255 + EpsonTMT81FFrames::overhead, "a partial frame grew past its length");
            require(p.sequence != 0, "the sequence number became 0");
            require(p.journalText.isEmpty(), "journal text was kept back");
            return std::make_tuple(p.commands.size(), p.rxFrame, p.lastReply, p.badFrames, p.lastError(), p.pib,
                                   p.lastZNumber, p.reportTotal, p.waitingResponse());
        },
        "split input changes the outcome");
    return 0;
}
