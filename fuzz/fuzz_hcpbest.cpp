// HCP replies: any bytes, whole or one at a time, end in the same driver state; the command in flight only
// moves through the states of one exchange.
#include "fiscal/drivers/hcpbest.h"
#include "harness.h"
#include "io/command.h"

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        printer.getTaxRates();
        printer.test();
        printer.rollCall();
    }
    HCPBest printer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side &side) {
            const HCPBest &p = side.printer;
            const Command *cmd = p.current.data();
            require(cmd != nullptr, "the command in flight was lost");
            const Command::State state = cmd->state();
            require(state == Command::WaitAck || state == Command::WaitResponse || state == Command::Error
                        || state == Command::Finished,
                    "the command left the states of an exchange");
            require(cmd->responseHeader.size() <= 1, "more than one reply taken for the command");
            return std::make_tuple(int(state), cmd->responseHeader, cmd->responseBody, p.queueSize(), p.lastError(),
                                   p.waitingResponse(), p.attempts);
        },
        "split input changes the outcome");
    return 0;
}
