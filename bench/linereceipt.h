#pragma once

// 50-line receipts from a fiscal printer driver in its thread, over a serial port, to a fake printer on a
// pseudo-terminal that paces its bytes at the line's baud rate. Prints elapsed time against the time the line
// itself needs: the bytes of all frames both ways at 10 bits a byte, plus the fake's scripted answer delays.
#include "fakedeviceline.h"
#include "fiscal/fpreceipt.h"
#include "io/ports/serial/serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <atomic>
#include <cstdio>

namespace linereceipt {

inline void fill(FPReceipt &receipt, int id)
{
    receipt.id = id;
    receipt.user.id = 1;
    receipt.user.name = QStringLiteral("Operater");
    for (int i = 0; i < 50; ++i) {
        FPSale line;
        line.item = 100 + i;
        line.quantity = 1 + i % 3;
        line.price = 1.25 + i;
        line.name = QStringLiteral("Artikal %1").arg(i);
        receipt.sales.append(line);
    }
    FPPayment card;
    card.type = 3;
    card.received = 100;
    FPPayment cash;
    cash.received = 0;
    receipt.payments = { card, cash };
}

template<class Driver, class Fake> bool runAt(int baud, int receipts, int delayMs)
{
    Fake printer;
    FakeDeviceLine line(baud, [&printer](const QByteArray &bytes) { return printer.feed(bytes); });
    if (!line.isValid())
        return false;
    line.setAnswerDelay(delayMs);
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
    for (int i = 0; i < receipts + 1; ++i) {
        FPReceipt receipt;
        fill(receipt, i + 1);
        bool done = false;
        QObject::connect(
            &receipt, &FPReceipt::completed, &receipt, [&done]() { done = true; }, Qt::DirectConnection);
        QObject::connect(
            &receipt, &FPReceipt::failed, &receipt, [&done]() { done = true; }, Qt::DirectConnection);
        const qint64 bytes = line.wireBytes();
        const int answers = line.answered();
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
        const double wire
            = (line.wireBytes() - bytes) * 10.0 * 1000 / baud + double(line.answered() - answers) * delayMs;
        if (receipt.fiscalId() <= 0) {
            std::printf("receipt %d failed\n", i + 1);
            return false;
        }
        if (i == 0)
            continue; // warm-up
        const double ratio = elapsed / wire;
        const double driver = (elapsed - takenUp / 1e6) / wire;
        sum += ratio;
        sumDriver += driver;
        worst = qMax(worst, ratio);
        std::printf("%6d baud, delay %2d ms: %8.1f ms elapsed (%5.1f ms to take-up), %8.1f ms wire+delays, %6lld "
                    "bytes, ratio %.3f, from take-up %.3f\n",
                    baud, delayMs, elapsed, takenUp / 1e6, wire, static_cast<long long>(line.wireBytes() - bytes),
                    ratio, driver);
    }
    std::printf("%6d baud, delay %2d ms: mean ratio %.3f, worst %.3f, mean from take-up %.3f (goal <= 1.2)\n", baud,
                delayMs, sum / receipts, worst, sumDriver / receipts);
    line.stop();
    return true;
}

// At 115200 and 9600 baud, with answers at once and after 5 ms; the first argument is the number of receipts.
template<class Driver, class Fake> int runReceipts(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.*.info=false\nkasa.*.warning=false"));
    const int receipts = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    bool ok = true;
    for (const int baud : { 115200, 9600 })
        for (const int delay : { 0, 5 })
            ok = runAt<Driver, Fake>(baud, receipts, delay) && ok;
    return ok ? 0 : 1;
}

} // namespace linereceipt
