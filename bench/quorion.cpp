// A 50-line receipt from the Quorion driver against the time its line needs (see linereceipt.h); the fake
// knows the receipt's articles.
#include "fiscal/drivers/quorion.h"
#include "fakequorion.h"
#include "linereceipt.h"

namespace {

struct QuorionRig
{
    FakeQuorion printer;
    FakeDeviceLine line;

    QuorionRig(int baud, int delayMs)
        : line(baud, [this](const QByteArray &bytes) {
            QList<FakeDeviceLine::Output> out;
            for (const QByteArray &frame : printer.feed(bytes))
                out.append({ 0, frame });
            return out;
        })
    {
        for (int i = 0; i < 50; ++i)
            printer.articles.insert(100 + i, { "Artikal", 1, 1.25 + i });
        line.setAnswerDelay(delayMs);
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
    options.bauds = { 57600, 9600 };
    options.fill = fill;
    options.measuredDelays = true;
    return linereceipt::runReceipts<CR21, QuorionRig>(argc, argv, options);
}
