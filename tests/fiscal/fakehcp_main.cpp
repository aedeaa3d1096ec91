// The fake HCP printer as a program: a fake device line with the printer as its answerer. Prints the path a
// port opens and answers there until it is stopped; each printed receipt is added to the journal file when one
// is named, to be read when kasa asks whether a receipt was printed. Usage: fake_hcp [baud [journal-file]]
#include "fakehcp.h"
#include "fakelinemain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = FakeLineMain::baud(argc, argv, 115200);
    if (baud <= 0)
        return 1;
    FakeHcp printer;
    if (argc > 2)
        printer.journalFile = QString::fromLocal8Bit(argv[2]);
    FakeDeviceLine line(baud, printer.answerer());
    return FakeLineMain::run(line);
}
