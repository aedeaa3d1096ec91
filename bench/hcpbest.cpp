// A 50-line receipt from the HCP driver against the time its line needs (see linereceipt.h): the delay is the
// fake's printing time, and the receipt completes without a fiscal number.
#include "fiscal/drivers/hcpbest.h"
#include "fakehcp.h"
#include "linereceipt.h"

namespace {

struct HcpRig
{
    FakeHcp printer;
    FakeDeviceLine line;

    HcpRig(int baud, int printMs)
        : line(baud, printer.answerer())
    {
        printer.printMs = printMs;
    }
};

// The lines and one card payment, no operator.
void fill(FPReceipt &receipt, int id)
{
    linereceipt::addLines(receipt, id);
    FPPayment card;
    card.type = 3;
    card.received = 5000;
    receipt.payments = { card };
}

} // namespace

int main(int argc, char **argv)
{
    linereceipt::Options options;
    options.delayName = "print";
    options.fill = fill;
    options.measuredDelays = true;
    options.numbered = false;
    options.takeUp = false;
    return linereceipt::runReceipts<HCPBest, HcpRig>(argc, argv, options);
}
