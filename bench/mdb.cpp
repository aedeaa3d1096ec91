// The MDB layer on a real line: 200 polls of a coin changer through the NRI box on a pseudo-terminal at 38400
// baud, each answered at once. Each exchange is timed from the command frame leaving the layer to the changer
// having handled the reply, and from the changer queuing the poll to the same moment; prints their sums against
// the floor, the time the bytes need on the line plus one pseudo-terminal round trip per exchange. Then the coin
// changer's flow: its start-up of five commands, run again after resets, against the same floor.
#include "cash/mdb.h"
#include "benchload.h"
#include "cash/banknotestock.h"
#include "cash/c2spider.h"
#include "cash/mdbdevice.h"
#include "fakedeviceline.h"
#include "io/command.h"
#include "io/ports/serial/portserial.h"
#include "nriresponder.h"
#include "ptyroundtrip.h"
#include "registry/objectmodel.h"
#include "threadhop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QState>
#include <QTimer>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 200;
    const int baud = 38400;
    const double roundTripMs = benchPtyRoundTripMs();
    // A poll's frame and its reply take 1.3 ms on the line: the threads of both ends sleep that long.
    const int pollLineUs = 5 * 10 * 1000000 / baud;
    const double idleRoundTripMs = benchPtyRoundTripMs(500, pollLineUs);
    const double hopMs = benchThreadHopMs(500, pollLineUs);

    NRIResponder responder;
    responder.setTubes({ 1, 2, 3 });
    FakeDeviceLine line(baud, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.start();
    PortSerial port;
    port.setObjectName(QStringLiteral("serial-mdb"));
    port.setAddress(line.path());
    port.setBaudRate(baud);
    port.start();
    if (!benchWaitFor([&] { return port.state() == PortSerial::StateOpen; }, 15000)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    auto *layer = new MDB;
    layer->setObjectName(QStringLiteral("mdb"));
    ObjectModel::instance()->registerObject(QStringLiteral("/bench/mdb"), layer);
    QObject::connect(&port, SIGNAL(received(QByteArray)), layer, SLOT(read(QByteArray)));
    QObject::connect(layer, SIGNAL(sent(QByteArray)), &port, SLOT(write(QByteArray)));
    MDBDevice device;
    device.setObjectName(QStringLiteral("coins"));
    device.as(QStringLiteral("CommandDevice"))->setProperty("processor", QStringLiteral("/bench/mdb"));

    QElapsedTimer timer;
    timer.start();
    std::atomic<qint64> sentAt { 0 };
    // The command frames alone: the box's initialisation and the acknowledges are part of the exchange.
    QObject::connect(
        layer, &MDB::sent, layer,
        [&](QByteArray frame) {
            if (frame.size() > 1 && uchar(frame.at(1)) == MDB::nriCommand)
                sentAt = timer.nsecsElapsed();
        },
        Qt::DirectConnection);
    // Where an exchange's time goes: the frame's way to the port, the line with the device, the reply's way to
    // the finished command, and its way to the changer.
    std::atomic<qint64> writtenAt { 0 };
    std::atomic<qint64> receivedAt { 0 };
    std::atomic<qint64> finishedAt { 0 };
    qint64 toPort = 0;
    qint64 onLine = 0;
    qint64 toFinished = 0;
    qint64 toChanger = 0;
    QObject::connect(
        &port, &PortSerial::sent, &port, [&] { writtenAt = timer.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(
        &port, &PortSerial::received, &port, [&] { receivedAt = timer.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(
        device.command(), &Command::stateChanged, device.command(),
        [&](Command::State state) {
            if (state == Command::Finished)
                finishedAt = timer.nsecsElapsed();
        },
        Qt::DirectConnection);
    QEventLoop loop;
    int done = 0;
    qint64 sum = 0;
    qint64 queuedAt = 0;
    qint64 cycles = 0;
    const auto poll = [&] {
        queuedAt = timer.nsecsElapsed();
        device.getEvents();
    };
    FakeDeviceLine::Mark before;
    // The command is emptied as the last step of handling its reply.
    QObject::connect(device.command(), &Command::stateChanged, &device, [&](Command::State state) {
        if (state != Command::Init)
            return;
        // The first exchange warms the port up and is not counted.
        if (done == 0) {
            before = line.mark();
        } else {
            const qint64 now = timer.nsecsElapsed();
            sum += now - sentAt;
            cycles += now - queuedAt;
            toPort += writtenAt - sentAt;
            onLine += receivedAt - writtenAt;
            toFinished += finishedAt - receivedAt;
            toChanger += now - finishedAt;
        }
        if (++done > count) {
            loop.quit();
            return;
        }
        QTimer::singleShot(0, &device, poll);
    });
    QTimer::singleShot(0, &device, poll);
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    loop.exec();
    if (done <= count) {
        std::fprintf(stderr, "MDB: %d of %d polls finished\n", done, count);
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const double floor = wire + count * roundTripMs;
    const double measured = double(sum) / 1e6;
    const double cycle = double(cycles) / 1e6;
    std::printf("MDB over a 38400 baud line: %d polls, %.0f ms from frame to handled reply, %.0f ms on the line, "
                "floor %.0f ms (the line and %d round trips of %.3f ms); ratio %.2f of the floor (goal <= 1.10); "
                "%s\n",
                count, measured, wire, floor, count, roundTripMs, measured / floor, qPrintable(benchLoad()));
    std::printf("  from the poll queued to its handled reply: %.0f ms; ratio %.2f of the floor\n", cycle,
                cycle / floor);
    // Each end of the line sleeps while a poll's bytes have their time on it, and wakes slower for it. The layer
    // runs in a thread of its own, apart from the port's reading thread and the changer's: the frame reaches the
    // port, the reply the layer and the finished command the changer each by a queued signal.
    const double idleFloor = wire + count * idleRoundTripMs;
    const double threadFloor = idleFloor + count * 3 * hopMs;
    std::printf("  after a poll's line time asleep, a round trip takes %.3f ms and a queued hop %.3f ms: the floor "
                "is %.0f ms, ratio %.2f; with the three hops of an exchange %.0f ms, ratio %.2f\n",
                idleRoundTripMs, hopMs, idleFloor, measured / idleFloor, threadFloor, measured / threadFloor);
    const auto perPoll = [=](qint64 ns) { return double(ns) / count / 1e3; };
    std::printf("  per poll, in microseconds: to the port %.0f, on the line and in the device %.0f, to the finished "
                "command %.0f, to the changer %.0f\n",
                perPoll(toPort), perPoll(onLine), perPoll(toFinished), perPoll(toChanger));

    // The changer's start-up (reset, its "just reset" event, setup, tubes, coins off) runs once unmeasured, then
    // again after each of the resets: five exchanges a run, each step waiting for the one before.
    const int runs = 10;
    const int steps = 5;
    // Without tube stocks the changer logs each coin type it finds; that is not the flow's time.
    QLoggingCategory::setFilterRules(QStringLiteral("kasa.cash.debug=false\nkasa.cash.info=false\n"
                                                    "kasa.cash.warning=false\nkasa.cash.critical=false"));
    BanknoteStock escrow;
    escrow.setObjectName(QStringLiteral("CoinEscrow"));
    ObjectModel::instance()->registerObject(QStringLiteral("/bench/escrow"), &escrow);
    auto *changer = new C2Spider;
    changer->setObjectName(QStringLiteral("spider"));
    changer->as(QStringLiteral("CommandDevice"))->setProperty("processor", QStringLiteral("/bench/mdb"));
    changer->setEscrowStock(QStringLiteral("/bench/escrow"));
    QEventLoop flow;
    std::atomic<qint64> startedAt { 0 };
    std::atomic<qint64> readyAt { 0 };
    QObject::connect(
        changer->subState(QStringLiteral("Waiting for item to dispense")), &QState::entered, changer,
        [&] {
            readyAt = timer.nsecsElapsed();
            QMetaObject::invokeMethod(&flow, "quit", Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QTimer::singleShot(120000, &flow, &QEventLoop::quit);
    flow.exec();
    if (readyAt == 0) {
        std::fprintf(stderr, "C2Spider: the start-up did not finish\n");
        return 1;
    }
    qint64 flowSum = 0;
    const FakeDeviceLine::Mark flowBefore = line.mark();
    for (int run = 0; run < runs; ++run) {
        readyAt = 0;
        QMetaObject::invokeMethod(
            changer,
            [&] {
                startedAt = timer.nsecsElapsed();
                emit changer->reset();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(60000, &flow, &QEventLoop::quit);
        flow.exec();
        if (readyAt == 0) {
            std::fprintf(stderr, "C2Spider: start-up %d of %d did not finish\n", run + 1, runs);
            return 1;
        }
        flowSum += readyAt - startedAt;
    }
    const double flowWire = line.lineMsSince(flowBefore);
    const double flowFloor = flowWire + runs * steps * roundTripMs;
    const double flowMs = double(flowSum) / 1e6;
    std::printf("C2Spider start-up after a reset: %d runs of %d commands, %.0f ms, %.0f ms on the line, floor %.0f "
                "ms; ratio %.2f of the floor; %.1f ms a command; %s\n",
                runs, steps, flowMs, flowWire, flowFloor, flowMs / flowFloor, flowMs / (runs * steps),
                qPrintable(benchLoad()));
    delete changer;
    delete layer;
    port.close();
    line.stop();
    return 0;
}
