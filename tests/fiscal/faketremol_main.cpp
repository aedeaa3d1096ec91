// The fake Tremol printer as a program: a fake device line with the printer as its answerer. Prints the path a
// port opens and answers there until it is stopped. Usage: fake_tremol [baud]
#include "fakelinemain.h"
#include "faketremol.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = FakeLineMain::baud(argc, argv, 115200);
    if (baud <= 0)
        return 1;
    FakeTremol printer;
    FakeDeviceLine line(baud, [&printer](const QByteArray &bytes) { return printer.feed(bytes); });
    return FakeLineMain::run(line);
}
