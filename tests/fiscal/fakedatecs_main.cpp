// The fake Datecs printer as a program: a fake device line with the printer as its answerer. Prints the path
// a port opens and answers there until it is stopped. Usage: fake_datecs [baud] [delay-ms] [journal-file]
#include "fakedatecs.h"
#include "fakelinemain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = FakeLineMain::baud(argc, argv, 115200);
    if (baud <= 0)
        return 1;
    FakeDatecsLine line(baud);
    if (!line.isValid())
        return 1;
    if (argc > 2) {
        const int delay = QByteArray(argv[2]).toInt();
        line.with([delay](FakeDatecs &printer) {
            printer.answerDelayMs = delay;
            return 0;
        });
    }
    if (argc > 3) {
        const QString journal = QString::fromLocal8Bit(argv[3]);
        line.with([&journal](FakeDatecs &printer) {
            printer.setJournal(journal);
            return 0;
        });
    }
    return FakeLineMain::run(line);
}
