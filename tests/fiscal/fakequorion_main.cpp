// The fake Quorion printer as a program: a fake device line with the printer as its answerer, each of its
// replies sent as soon as the request is heard. Prints the path a port opens and answers there until it is
// stopped. Usage: fake_quorion [baud]
#include "fakedeviceline.h"
#include "fakelinemain.h"
#include "fakequorion.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = FakeLineMain::baud(argc, argv, 57600);
    if (baud <= 0)
        return 1;
    FakeQuorion printer;
    FakeDeviceLine line(baud, [&printer](const QByteArray &bytes) {
        QList<FakeDeviceLine::Output> out;
        for (const QByteArray &frame : printer.feed(bytes))
            out.append({ 0, frame });
        return out;
    });
    return FakeLineMain::run(line);
}
