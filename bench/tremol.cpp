// A 50-line receipt from the Tremol driver against the time its line needs (see linereceipt.h).
#include "fiscal/drivers/tremol.h"
#include "faketremol.h"
#include "linereceipt.h"

int main(int argc, char **argv)
{
    return linereceipt::runReceipts<Tremol, linereceipt::Answering<FakeTremol>>(argc, argv);
}
