// The barrier controller on a real line: 500 pulse-close frames through a serial port on a pseudo-terminal at
// 9600 baud, each answered by a controller packet after a scripted 2 ms. Prints the time taken against the time
// the bytes and the answers need and the ratio of the two.
#include "parking/rampa.h"
#include "benchload.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "ptyroundtrip.h"
#include "rampacontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 500;
    const int baud = 9600;
    const double roundTripMs = benchPtyRoundTripMs();

    RampaController controller;
    controller.answerDelayMs = 2;
    FakeDeviceLine line(baud, [&controller](const QByteArray &bytes) { return controller.feed(bytes); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.start();

    PortSerial port;
    port.setObjectName(QStringLiteral("ps"));
    port.setAddress(line.path());
    port.setBaudRate(baud);
    port.start();
    if (!benchWaitFor([&] { return port.state() == PortSerial::StateOpen; }, 15000)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    Rampa rampa;
    rampa.setObjectName(QStringLiteral("rampa"));
    QObject::connect(&rampa, &Rampa::sent, &port, &PortSerial::write);
    QObject::connect(&port, &PortSerial::received, &rampa, &Rampa::read);
    QEventLoop loop;
    int packets = 0;
    int goal = 1;
    // Each packet sends the next frame at once.
    QObject::connect(&rampa, &Rampa::StanjeLPT, &rampa, [&] {
        if (++packets == goal)
            loop.quit();
        else
            rampa.pulseClose();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);

    // One exchange before the clock starts: the port's start-up is no time on the line.
    guard.start(15000);
    rampa.pulseClose();
    loop.exec();
    if (packets != 1) {
        std::fprintf(stderr, "rampa: the first frame was not answered\n");
        return 1;
    }
    packets = 0;
    goal = count;
    const FakeDeviceLine::Mark before = line.mark();
    const int answered = line.answered();
    QElapsedTimer timer;
    timer.start();
    guard.start(120000);
    rampa.pulseClose();
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (packets != count) {
        std::fprintf(stderr, "rampa: %d of %d answered\n", packets, count);
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const int exchanges = line.answered() - answered;
    std::printf("Barrier controller over a 9600 baud line: %d frames in %.0f ms, %.0f ms on the line and in answers; "
                "ratio %.2f (goal <= 1.20)\n",
                count, elapsed, wire, elapsed / wire);
    benchPrintFloor("  ", elapsed, wire, exchanges, roundTripMs);
    port.close();
    line.stop();
    return 0;
}
