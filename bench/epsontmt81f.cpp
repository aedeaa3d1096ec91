// A 50-line receipt from the Epson TM-T81F driver against the time its line needs (see linereceipt.h).
#include "fiscal/drivers/epsontmt81f.h"
#include "fakeepson.h"
#include "linereceipt.h"

int main(int argc, char **argv)
{
    return linereceipt::runReceipts<EpsonTMT81F, linereceipt::Answering<FakeEpson>>(argc, argv);
}
