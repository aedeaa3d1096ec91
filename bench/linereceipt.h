#pragma once

// 50-line receipts from a fiscal printer driver in its thread, over a serial port, to a fake printer on the
// shared fake device line, which paces its bytes at the line's baud rate. Prints elapsed time against the time
// the line itself needs: the bytes of all frames both ways at 10 bits a byte, plus the fake's answer delays.
#include "fakedeviceline.h"
#include "fiscal/fpreceipt.h"
#include "io/ports/serial/serialport.h"
#include "ptyroundtrip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace linereceipt {

// The receipt's number and its 50 sale lines.
inline void addLines(FPReceipt &receipt, int id)
{
    receipt.id = id;
    for (int i = 0; i < 50; ++i) {
        FPSale line;
        line.item = 100 + i;
        line.quantity = 1 + i % 3;
        line.price = 1.25 + i;
        line.name = QStringLiteral("Artikal %1").arg(i);
        receipt.sales.append(line);
    }
}

// The lines, operator 1 and a card payment of 100 followed by an empty cash one.
inline void fill(FPReceipt &receipt, int id)
{
    addLines(receipt, id);
    receipt.user.id = 1;
    receipt.user.name = QStringLiteral("Operater");
    FPPayment card;
    card.type = 3;
    card.received = 100;
    FPPayment cash;
    cash.received = 0;
    receipt.payments = { card, cash };
}

// What differs between the benchmarks besides the driver and its fake.
struct Options
{
    std::vector<int> bauds { 115200, 9600 };
    std::vector<int> delays { 0, 5 };
    // Names the delay in the output.
    const char *delayName = "delay";
    void (*fill)(FPReceipt &receipt, int id) = linereceipt::fill;
    // The delays as the line measured them; otherwise the delay times the answers.
    bool measuredDelays = false;
    // A printed receipt gets a fiscal number; otherwise it completes without one (-1).
    bool numbered = true;
    // Also prints the time until the driver took the receipt up.
    bool takeUp = true;
};

// A fake that answers on the line, the answer delay added by the line.
template<class Fake> struct Answering
{
    Fake printer;
    FakeDeviceLine line;

    Answering(int baud, int delayMs)
        : line(baud, [this](const QByteArray &bytes) { return printer.feed(bytes); })
    {
        line.setAnswerDelay(delayMs);
    }
};

// Rig: constructed from the baud rate and the delay, holds the fake's FakeDeviceLine as `line`.
// roundTripMs: one exchange's cost beyond its bytes; goal: this row is the one the floor's goal holds for.
template<class Driver, class Rig>
bool runAt(const Options &options, int baud, int receipts, int delayMs, double roundTripMs, bool goal)
{
    Rig rig(baud, delayMs);
    auto &line = rig.line;
    if (!line.isValid())
        return false;
    line.start();
    SerialPort port;
    port.setAddress(line.path());
    port.setBaudRate(baud);
    port.start();
    Driver fp;
    QObject::connect(&port, &SerialPort::received, &fp, &Driver::read);
    QObject::connect(&fp, &Driver::sent, &port, &SerialPort::write);
    fp.start();

    double worst = 0;
    double sum = 0;
    double sumDriver = 0;
    double sumElapsed = 0;
    double sumWire = 0;
    int sumExchanges = 0;
    for (int i = 0; i < receipts + 1; ++i) {
        FPReceipt receipt;
        options.fill(receipt, i + 1);
        bool done = false;
        QObject::connect(
            &receipt, &FPReceipt::completed, &receipt, [&done]() { done = true; }, Qt::DirectConnection);
        QObject::connect(
            &receipt, &FPReceipt::failed, &receipt, [&done]() { done = true; }, Qt::DirectConnection);
        const qint64 bytes = line.wireBytes();
        const int answers = line.answered();
        const qint64 delayed = line.delayedMs();
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> takenUp { 0 };
        QObject::connect(
            &receipt, &FPReceipt::printingChanged, &receipt,
            [&takenUp, &clock](bool printing) {
                if (printing)
                    takenUp = clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        fp.printReceipt(&receipt);
        while (!done && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double elapsed = clock.nsecsElapsed() / 1e6;
        const double delays
            = options.measuredDelays ? double(line.delayedMs() - delayed) : double(line.answered() - answers) * delayMs;
        const double wire = (line.wireBytes() - bytes) * 10.0 * 1000 / baud + delays;
        if (options.numbered ? receipt.fiscalId() <= 0 : receipt.fiscalId() != -1) {
            std::printf("receipt %d failed\n", i + 1);
            return false;
        }
        if (i == 0)
            continue; // warm-up
        const int exchanges = line.answered() - answers;
        sumElapsed += elapsed;
        sumWire += wire;
        sumExchanges += exchanges;
        const double ratio = elapsed / wire;
        const double driver = (elapsed - takenUp / 1e6) / wire;
        sum += ratio;
        sumDriver += driver;
        worst = qMax(worst, ratio);
        const long long sentBytes = line.wireBytes() - bytes;
        if (options.takeUp)
            std::printf("%6d baud, %s %2d ms: %8.1f ms elapsed (%5.1f ms to take-up), %8.1f ms wire+delays, %6lld "
                        "bytes, ratio %.3f, from take-up %.3f; %d exchanges, ratio %.3f of the floor\n",
                        baud, options.delayName, delayMs, elapsed, takenUp / 1e6, wire, sentBytes, ratio, driver,
                        exchanges, elapsed / (wire + exchanges * roundTripMs));
        else
            std::printf("%6d baud, %s %2d ms: %8.1f ms elapsed, %8.1f ms wire+delays, %6lld bytes, ratio %.3f; %d "
                        "exchanges, ratio %.3f of the floor\n",
                        baud, options.delayName, delayMs, elapsed, wire, sentBytes, ratio, exchanges,
                        elapsed / (wire + exchanges * roundTripMs));
    }
    if (options.takeUp)
        std::printf("%6d baud, %s %2d ms: mean ratio %.3f, worst %.3f, mean from take-up %.3f (goal <= 1.2)\n", baud,
                    options.delayName, delayMs, sum / receipts, worst, sumDriver / receipts);
    else
        std::printf("%6d baud, %s %2d ms: mean ratio %.3f, worst %.3f (goal <= 1.2)\n", baud, options.delayName,
                    delayMs, sum / receipts, worst);
    // All receipts together against the floor of all.
    std::printf("%6d baud, %s %2d ms: %d receipts, %.1f ms, ", baud, options.delayName, delayMs, receipts, sumElapsed);
    benchPrintFloor("", sumElapsed, sumWire, sumExchanges, roundTripMs, goal);
    line.stop();
    return true;
}

// Each baud rate with each delay; the first argument is the number of receipts (after one for warm-up).
template<class Driver, class Rig> int runReceipts(int argc, char **argv, const Options &options = Options())
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.*.info=false\nkasa.*.warning=false"));
    const int receipts = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    const double roundTripMs = benchPtyRoundTripMs();
    const int fastest = *std::max_element(options.bauds.begin(), options.bauds.end());
    bool ok = true;
    for (const int baud : options.bauds)
        for (const int delay : options.delays)
            ok = runAt<Driver, Rig>(options, baud, receipts, delay, roundTripMs, baud == fastest && delay == 0) && ok;
    return ok ? 0 : 1;
}

} // namespace linereceipt
