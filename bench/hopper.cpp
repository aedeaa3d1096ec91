// One hopper payout of 10 coins on a real line: test, enable, PIN, key, dispense and the status polled until the
// hopper has paid, through a serial port on a pseudo-terminal at 9600 baud, both poll times 1 ms, the coins
// booked on SQLite. Prints the time taken against the time the bytes need on the line plus the hopper's own
// scripted times, and the ratio of the two.
#include "cash/hopper.h"
#include "benchload.h"
#include "cash/banknotestock.h"
#include "cash/cctalk.h"
#include "cctalkpeers.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "ptyroundtrip.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = 9600;
    const int coins = 10;
    const double roundTripMs = benchPtyRoundTripMs();
    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open()
        || !TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (20, 'k', 0.2)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (5, 'Hopper', 'stock')"))
        || !TestDatabase::exec(
            QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES (5, 20, 50)"))) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }
    qInstallMessageHandler(benchErrorsOnly);

    CCTalkResponder responder;
    cctalkpeers::PayoutHopper peer;
    peer.attach(responder, 3);
    // A hopper pays about one coin per status poll, each answered after its coin has dropped.
    peer.statusDelayMs = 20;
    FakeDeviceLine line(baud, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.setEcho(true);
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

    CCTalk bus;
    bus.setObjectName(QStringLiteral("cc"));
    bus.setPollTime(1);
    QObject::connect(&port, &PortSerial::received, &bus, &CCTalk::read);
    QObject::connect(&bus, &CCTalk::sent, &port, &PortSerial::write);
    Hopper hopper;
    hopper.setObjectName(QStringLiteral("hopper"));
    hopper.setPollTime(1);
    hopper.setBanknote(QStringLiteral("0.2 EUR"));
    hopper.setPin(QByteArrayLiteral("0A0B0C0D"));
    hopper.coinStock()->setDbStock(QStringLiteral("5"));
    bus.masters.insert("3", &hopper);
    QObject::connect(&hopper, &CCTalkDevice::sent, &bus, &CCTalk::write);
    bus.startPoll();
    hopper.startMachine();
    const auto idle = [&] { return hopper.phaseLabel() == QLatin1String("Return->Test(WaitReserved)"); };
    if (!benchWaitFor(idle, 60000)) {
        std::fprintf(stderr, "the hopper did not start\n");
        return 1;
    }

    const FakeDeviceLine::Mark before = line.mark();
    const int answered = line.answered();
    QElapsedTimer timer;
    timer.start();
    hopper.coinStock()->reserveItem(coins);
    const bool paid = benchWaitFor([&] { return hopper.coinStock()->reservedItem() == 0 && idle(); }, 60000);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    bus.stopPoll();
    hopper.stopPoll();
    if (!paid || hopper.coinStock()->count(Banknote("0.2 EUR")) != 50 - coins) {
        std::fprintf(stderr, "hopper: the payout did not end booked\n");
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const int exchanges = line.answered() - answered;
    std::printf("Hopper payout of %d coins over a 9600 baud line: %.0f ms, %.0f ms on the line and in the hopper; "
                "ratio %.2f (goal <= 1.20)\n",
                coins, elapsed, wire, elapsed / wire);
    benchPrintFloor("  ", elapsed, wire, exchanges, roundTripMs);
    port.close();
    line.stop();
    return 0;
}
