// A 50-line receipt from the Datecs driver against the time its line needs (see linereceipt.h); the answer
// delays are the fake printer's own.
#include "fiscal/drivers/datecs.h"
#include "fakedatecs.h"
#include "linereceipt.h"

namespace {

struct DatecsRig
{
    FakeDatecsLine line;

    DatecsRig(int baud, int delayMs)
        : line(baud)
    {
        line.with([delayMs](FakeDatecs &printer) {
            printer.answerDelayMs = delayMs;
            return 0;
        });
    }
};

// Operator 1 without a name.
void fill(FPReceipt &receipt, int id)
{
    linereceipt::fill(receipt, id);
    receipt.user.name.clear();
}

} // namespace

int main(int argc, char **argv)
{
    linereceipt::Options options;
    options.fill = fill;
    options.measuredDelays = true;
    return linereceipt::runReceipts<FP700, DatecsRig>(argc, argv, options);
}
