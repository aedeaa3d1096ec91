// One coin through the escrow sorter on a real line: from the acceptor's credit to the coin list that shows the
// magazine flushed, with the sorter, its acceptor and a hopper behind chute 1 on one bus, through a serial port
// on a pseudo-terminal at 9600 baud, every poll time 1 ms, the coins booked on SQLite. Prints the time taken
// against the floor: the time the bytes need on the line plus the devices' scripted times plus one pseudo-terminal
// round trip per frame. A ccTalk bus transmits only on its poll tick, so the floor with the bus's rule adds half
// a tick per frame, the mean wait of a request for the tick.
#include "cash/escrowsorter.h"
#include "benchload.h"
#include "cash/banknotestock.h"
#include "cash/cctalk.h"
#include "cash/coinacceptor.h"
#include "cash/hopper.h"
#include "cctalkpeers.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "ptyroundtrip.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = 9600;
    const int pollMs = 1;
    const double roundTripMs = benchPtyRoundTripMs();
    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open()
        || !TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (100, 'k', 1)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (4, 'Kasa', 'cashbox'), "
                                              "(5, 'Hopper', 'stock'), (6, 'Kupac', 'customer'), (8, 'Escrow', "
                                              "'escrow')"))) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }
    qInstallMessageHandler(benchErrorsOnly);

    CCTalkResponder responder;
    cctalkpeers::Acceptor acceptorPeer;
    cctalkpeers::PayoutHopper hopperPeer;
    cctalkpeers::Sorter sorterPeer;
    acceptorPeer.attach(responder, 2);
    hopperPeer.attach(responder, 3);
    sorterPeer.attach(responder, 160);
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
    bus.setPollTime(pollMs);
    QObject::connect(&port, &PortSerial::received, &bus, &CCTalk::read);
    QObject::connect(&bus, &CCTalk::sent, &port, &PortSerial::write);
    CoinAcceptor acceptor;
    acceptor.setObjectName(QStringLiteral("coins"));
    acceptor.defineBanknote(12, QStringLiteral("1 EUR A"));
    Hopper hopper;
    hopper.setObjectName(QStringLiteral("hopper"));
    hopper.setBanknote(QStringLiteral("1 EUR"));
    hopper.coinStock()->setDbStock(QStringLiteral("5"));
    BanknoteStock cashBox;
    cashBox.setObjectName(QStringLiteral("Kasa"));
    cashBox.setDbStock(QStringLiteral("4"));
    BanknoteStock customer;
    customer.setObjectName(QStringLiteral("Kupac"));
    customer.setDbStock(QStringLiteral("6"));
    ObjectModel *registry = ObjectModel::instance();
    registry->registerObject(QStringLiteral("/bench/acceptor"), &acceptor);
    registry->registerObject(QStringLiteral("/bench/hopper"), &hopper);
    registry->registerObject(QStringLiteral("/bench/cashbox"), &cashBox);
    registry->registerObject(QStringLiteral("/bench/customer"), &customer);
    EscrowSorter sorter;
    sorter.setObjectName(QStringLiteral("sorter"));
    sorter.escrow()->setDbStock(QStringLiteral("8"));
    sorter.setCashBoxStock(QStringLiteral("/bench/cashbox"));
    sorter.setSupplierStock(QStringLiteral("/bench/customer"));
    sorter.setChute(1, QStringLiteral("/bench/hopper"));
    sorter.setCoinAcceptor(QStringLiteral("/bench/acceptor"));
    const QList<QPair<const char *, CCTalkDevice *>> devices
        = { { "2", &acceptor }, { "3", &hopper }, { "160", &sorter } };
    for (const auto &device : devices) {
        bus.masters.insert(device.first, device.second);
        QObject::connect(device.second, &CCTalkDevice::sent, &bus, &CCTalk::write);
        device.second->setPollTime(pollMs);
    }
    bus.startPoll();
    acceptor.startMachine();
    hopper.startMachine();
    sorter.startMachine();
    if (!benchWaitFor([&] { return sorter.phaseLabel() == QLatin1String("Return->Wait"); }, 60000)) {
        std::fprintf(stderr, "the sorter did not start\n");
        return 1;
    }
    sorter.setTargetStateEscrow();
    const auto polled = [&] { return line.with([&] { return acceptorPeer.enabled && acceptorPeer.eventPolls >= 2; }); };
    if (!benchWaitFor([&] { return sorter.phaseLabel() == QLatin1String("Escrow->WaitCoin") && polled(); }, 60000)) {
        std::fprintf(stderr, "the sorter did not wait for a coin\n");
        return 1;
    }

    const FakeDeviceLine::Mark before = line.mark();
    QElapsedTimer timer;
    timer.start();
    // Where the time goes: from a frame to its reply (line and devices), and from a reply to the next frame.
    qint64 lastSent = 0;
    qint64 lastReply = 0;
    qint64 gaps = 0;
    int frames = 0;
    QObject::connect(&bus, &CCTalk::sent, &bus, [&] {
        lastSent = timer.nsecsElapsed();
        ++frames;
        if (lastReply)
            gaps += lastSent - lastReply;
    });
    QObject::connect(&bus, &CCTalk::received, &bus, [&] { lastReply = timer.nsecsElapsed(); });
    line.with([&] { acceptorPeer.credit(12); });
    bool done = benchWaitFor([&] { return sorter.coinCount() == 1; }, 60000);
    sorter.setTargetStateReturn();
    done = done && benchWaitFor([&] { return sorter.phaseLabel() == QLatin1String("Return->Wait"); }, 60000);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    bus.stopPoll();
    if (!done || hopper.coinStock()->count(Banknote("1 EUR")) != 1) {
        std::fprintf(stderr, "sorter: the coin did not end in its hopper\n");
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const double floor = wire + frames * roundTripMs;
    const double tickFloor = floor + frames * pollMs / 2.0;
    std::printf("Escrow sorter, one coin from credit to flushed coin list over a 9600 baud line: %.0f ms, %.0f ms on "
                "the line and in the devices, floor %.0f ms (and %d round trips of %.3f ms); ratio %.2f of the "
                "floor (goal <= 1.10); %s\n",
                elapsed, wire, floor, frames, roundTripMs, elapsed / floor, qPrintable(benchLoad()));
    std::printf("  %d frames; from a reply to the next frame: %.2f ms in all; with the bus's tick the floor is "
                "%.0f ms, ratio %.2f\n",
                frames, double(gaps) / 1e6, tickFloor, elapsed / tickFloor);
    port.close();
    line.stop();
    return 0;
}
