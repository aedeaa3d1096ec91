// A 50-line receipt with 2 payments through printReceipt, the printer's worker thread and a driver that answers
// every command at once and counts the bytes of the frames it would send. Prints the worker's time per receipt
// against the time those bytes take on a 9600-baud line (10 bits a byte): receipts offered one at a time (the
// filler waits for each; mean and worst, the wait for the 50 ms tick included) and offered back to back, with
// debug lines off and formatted.
#include "fiscal/fiscalprinter.h"
#include "benchload.h"
#include "fiscal/fiscalclosuremodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int lines = 50;
constexpr double bytesPerSecond = 9600.0 / 10;

// The framing of a typical fiscal printer: SOH, length, sequence, command, data, ENQ, 4 checksum digits, ETX.
constexpr int frameOverhead = 10;

class CountingPrinter : public FiscalPrinter
{
public:
    std::atomic<long long> bytes { 0 };

    void rollCall() override
    {
        if (commands.isEmpty() || waitingResponse())
            return;
        const FiscalPrinterCommand head = commands.first();
        bytes += frameOverhead + head.data.size();
        setWaitingResponse(true);
        // The printer's answer arrives as the next event of this thread, as a port's bytes would.
        QMetaObject::invokeMethod(
            this, [this]() { answer(); }, Qt::QueuedConnection);
    }
    void doLoadReceipt(FPReceipt *receipt) override
    {
        openReceipt();
        for (const FPSale &sale : qAsConst(receipt->sales))
            registerFPSale(sale);
        for (const FPPayment &payment : qAsConst(receipt->payments))
            registerFPPayment(payment);
        closeReceipt();
    }
    void doOpenReceipt() override { add(0x30, QByteArray("1,0000,1")); }
    void doRegisterSale(int item, double quantity, double price, double, double) override
    {
        add(0x31,
            QByteArray("Artikal ") + QByteArray::number(item) + "\tA" + QByteArray::number(price, 'f', 2) + "*"
                + QByteArray::number(quantity, 'f', 3));
    }
    void doRegisterPayment(double received, int type) override
    {
        add(0x35, QByteArray("\tP") + QByteArray::number(type) + QByteArray::number(received, 'f', 2));
    }
    void doCloseReceipt() override { add(0x38, QByteArray()); }

    void doZReport() override { }
    void doXReportInfo() override { }
    void doXReport() override { }
    void doLastReceiptCopy() override { }
    void doDeposit(double) override { }
    void doOpenDrawer() override { }
    void doTest() override { }
    void doSetDateTime() override { }
    void doSumReportByDate(QDateTime, QDateTime) override { }
    void doDetailReportByDate(QDateTime, QDateTime) override { }
    void doSumReportByNumber(uint, uint) override { }
    void doDetailReportByNumber(uint, uint) override { }
    void doDisplayFPSale(FPSale, double) override { }
    void doClearDisplay() override { }
    void doDeleteAllItems() override { }
    void doGetItem(uint) override { }
    void doSetItem(FPItem) override { }
    void doCancelReceipt() override { }

    ~CountingPrinter() override { stop(); }

private:
    void add(quint32 code, const QByteArray &data)
    {
        command.code = code;
        command.data = data;
        QMutexLocker lock(&printerLock);
        commands.append(command);
    }
    void answer()
    {
        bool last = false;
        {
            QMutexLocker lock(&printerLock);
            const quint32 code = commands.takeFirst().code;
            last = code == 0x38;
        }
        setWaitingResponse(false);
        if (last) {
            setLastReceiptId(lastReceiptId() + 1);
            completeReceipt(true);
        }
        emit fastRollCall();
    }
};

void fill(FPReceipt *receipt, unsigned id)
{
    receipt->clear();
    receipt->id = id;
    double total = 0;
    for (int i = 1; i <= lines; ++i) {
        FPSale sale;
        sale.item = i;
        sale.name = QStringLiteral("Artikal %1").arg(i);
        sale.quantity = 1 + i % 3;
        sale.price = 0.5 + i * 0.25;
        receipt->sales.append(sale);
        total += sale.total();
    }
    FPPayment card;
    card.type = 3;
    card.received = 20;
    card.name = QStringLiteral("Kartica");
    FPPayment cash;
    cash.type = 0;
    cash.received = total - 20 + 5;
    cash.name = QStringLiteral("Gotovina");
    receipt->payments << card << cash;
}

struct Result
{
    double workerMs;
    double wireMs;
};

// Receipts offered one at a time, each a while after the one before it was printed (a random pause, not
// counted), so that the wait for the next tick is sampled over its whole period.
Result oneAtATime(CountingPrinter &printer, int count, unsigned &id, double *worstMs = nullptr)
{
    FPReceipt receipt(nullptr);
    QSemaphore done;
    QObject::connect(
        &receipt, &FPReceipt::completed, &receipt, [&done]() { done.release(); }, Qt::DirectConnection);
    QObject::connect(
        &receipt, &FPReceipt::failed, &receipt, [&done]() { done.release(); }, Qt::DirectConnection);
    std::mt19937 random(41);
    std::uniform_int_distribution<int> pause(0, 60000);
    double sum = 0;
    double worst = 0;
    const long long before = printer.bytes;
    for (int i = 0; i < count; ++i) {
        QThread::usleep(pause(random));
        fill(&receipt, ++id);
        QElapsedTimer timer;
        timer.start();
        printer.printReceipt(&receipt);
        done.acquire();
        const double ms = timer.nsecsElapsed() / 1e6;
        sum += ms;
        worst = std::max(worst, ms);
    }
    if (worstMs)
        *worstMs = worst;
    const double bytes = double(printer.bytes - before) / count;
    return { sum / count, bytes / bytesPerSecond * 1000 };
}

// Receipts offered back to back: the queue keeps the worker fed.
Result backToBack(CountingPrinter &printer, int count, unsigned &id)
{
    std::vector<std::unique_ptr<FPReceipt>> receipts;
    QSemaphore done;
    for (int i = 0; i < count; ++i) {
        receipts.emplace_back(new FPReceipt(nullptr));
        fill(receipts.back().get(), ++id);
        QObject::connect(
            receipts.back().get(), &FPReceipt::completed, receipts.back().get(), [&done]() { done.release(); },
            Qt::DirectConnection);
    }
    const long long before = printer.bytes;
    QElapsedTimer timer;
    timer.start();
    for (auto &receipt : receipts)
        printer.printReceipt(receipt.get());
    done.acquire(count);
    const double ms = timer.nsecsElapsed() / 1e6 / count;
    const double bytes = double(printer.bytes - before) / count;
    return { ms, bytes / bytesPerSecond * 1000 };
}

void report(const char *name, const Result &result)
{
    std::printf("%-46s worker %8.3f ms/receipt, wire %8.1f ms, overhead %6.3f %% (goal < 5 %%)\n", name,
                result.workerMs, result.wireMs, 100 * result.workerMs / result.wireMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(benchWarningsAndErrors);
    // The days' model without a database.
    FiscalClosureModel::one = new FiscalClosureModel();
    CountingPrinter printer;
    printer.start();
    while (!printer.workTimer)
        QThread::msleep(1);
    unsigned id = 0;
    oneAtATime(printer, 5, id);

    double worst = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.*.info=false"));
    Result result = oneAtATime(printer, 60, id, &worst);
    report("one at a time (mean), debug lines off", result);
    report("one at a time (worst), debug lines off", { worst, result.wireMs });
    report("back to back, debug lines off", backToBack(printer, 200, id));
    QLoggingCategory::setFilterRules(QString());
    result = oneAtATime(printer, 60, id, &worst);
    report("one at a time (mean), debug lines formatted", result);
    report("one at a time (worst), debug lines formatted", { worst, result.wireMs });
    report("back to back, debug lines formatted", backToBack(printer, 200, id));
    return 0;
}
