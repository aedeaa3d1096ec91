// A 50-line receipt from the HCP driver in its thread, over a serial port, to the fake printer on the shared
// fake device line, which paces its bytes at the line's baud rate. Prints elapsed time against the time the line
// itself needs: the bytes of all frames and acknowledges both ways at 10 bits a byte, plus the scripted delays.
#include "fiscal/drivers/hcpbest.h"
#include "fakehcp.h"
#include "io/ports/serial/serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>

namespace {

void fill(FPReceipt &receipt, int id)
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
    FPPayment card;
    card.type = 3;
    card.received = 5000;
    receipt.payments = { card };
}

bool runAt(int baud, int receipts, int printMs)
{
    FakeHcp printer;
    printer.printMs = printMs;
    FakeDeviceLine line(baud, printer.answerer());
    if (!line.isValid())
        return false;
    line.start();
    SerialPort port;
    port.setAddress(line.path());
    port.setBaudRate(baud);
    port.start();
    HCPBest fp;
    QObject::connect(&port, &SerialPort::received, &fp, &HCPBest::read);
    QObject::connect(&fp, &HCPBest::sent, &port, &SerialPort::write);
    fp.start();

    double worst = 0;
    double sum = 0;
    for (int i = 0; i < receipts + 1; ++i) {
        FPReceipt receipt;
        fill(receipt, i + 1);
        bool done = false;
        QObject::connect(
            &receipt, &FPReceipt::completed, &receipt, [&done]() { done = true; }, Qt::DirectConnection);
        QObject::connect(
            &receipt, &FPReceipt::failed, &receipt, [&done]() { done = true; }, Qt::DirectConnection);
        const qint64 bytes = line.wireBytes();
        const qint64 delays = line.delayedMs();
        QElapsedTimer clock;
        clock.start();
        fp.printReceipt(&receipt);
        while (!done && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double elapsed = clock.nsecsElapsed() / 1e6;
        const double wire = (line.wireBytes() - bytes) * 10.0 * 1000 / baud + (line.delayedMs() - delays);
        if (receipt.fiscalId() != -1) {
            std::printf("receipt %d failed\n", i + 1);
            return false;
        }
        if (i == 0)
            continue; // warm-up
        const double ratio = elapsed / wire;
        sum += ratio;
        worst = qMax(worst, ratio);
        std::printf("%6d baud, print %2d ms: %8.1f ms elapsed, %8.1f ms wire+delays, %6lld bytes, ratio %.3f\n", baud,
                    printMs, elapsed, wire, static_cast<long long>(line.wireBytes() - bytes), ratio);
    }
    std::printf("%6d baud, print %2d ms: mean ratio %.3f, worst %.3f (goal <= 1.2)\n", baud, printMs, sum / receipts,
                worst);
    line.stop();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.*.info=false\nkasa.*.warning=false"));
    const int receipts = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    bool ok = true;
    for (const int baud : { 115200, 9600 })
        for (const int print : { 0, 5 })
            ok = runAt(baud, receipts, print) && ok;
    return ok ? 0 : 1;
}
