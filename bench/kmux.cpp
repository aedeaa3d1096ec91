// The KMUX controller driver on a real line: 100 nozzle-lifted cycles of one dispenser (its packet, the
// driver's acknowledge, the dispenser's DC1, the price set) through a serial port on a pseudo-terminal at 9600
// baud, the controller echoing the driver. Prints the time taken against the time the bytes need on the line
// plus the controller's own answer times, and the ratio of the two.
#include "kmux.h"
#include "benchload.h"
#include "fakedeviceline.h"
#include "fuel/neksan.h"
#include "io/ports/serial/portserial.h"
#include "ptyroundtrip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = 100;
    const int baud = 9600;
    const double roundTripMs = benchPtyRoundTripMs();

    kmux::Dispenser dispenser;
    dispenser.shortCycle = true;
    // One cycle before the clock starts: the port reads only a while after it opens.
    dispenser.cycles = 1;
    FakeDeviceLine line(baud, [&dispenser](const QByteArray &bytes) { return dispenser.feed(bytes); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.setEcho(true);
    line.start();
    PortSerial port;
    port.setObjectName(QStringLiteral("kmux-port"));
    port.setAddress(line.path());
    port.setBaudRate(baud);
    port.start();
    if (!benchWaitFor([&] { return port.state() == PortSerial::StateOpen; }, 15000)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    Neksan driver;
    QObject::connect(&port, &PortSerial::received, &driver, &Neksan::read);
    QObject::connect(&driver, &Neksan::sent, &port, &PortSerial::write);
    const auto finished = [&line, &dispenser](int goal) { return line.with([&] { return dispenser.done >= goal; }); };

    driver.giveLine(1);
    if (!benchWaitFor([&] { return finished(1); }, 15000)) {
        std::fprintf(stderr, "KMUX: the first cycle did not end\n");
        return 1;
    }
    // Let the last acknowledge echo settle before counting.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const FakeDeviceLine::Mark before = line.mark();
    const int answered = line.answered();
    line.with([&dispenser] {
        dispenser.done = 0;
        dispenser.step = 0;
        dispenser.cycles = cycles;
        return 0;
    });
    QElapsedTimer timer;
    timer.start();
    driver.giveLine(1);
    while (!finished(cycles) && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (!finished(cycles)) {
        std::fprintf(stderr, "KMUX: %d of %d cycles\n", line.with([&dispenser] { return dispenser.done; }), cycles);
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const int exchanges = line.answered() - answered;
    std::printf("KMUX over a 9600 baud line: %d nozzle-lifted cycles in %.0f ms, %.0f ms on the line and in the "
                "controller; ratio %.2f (goal <= 1.20)\n",
                cycles, elapsed, wire, elapsed / wire);
    benchPrintFloor("  ", elapsed, wire, exchanges, roundTripMs);
    port.close();
    line.stop();
    return 0;
}
