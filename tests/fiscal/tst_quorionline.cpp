/*
 * Prints receipts through the CR21 and QPrintFM drivers against a simulated printer. A driver
 * writes to the SerialPort, FakeDeviceLine hands the bytes to the answerer, and the frames
 * FakeQuorion gives back return the same way. The line starts before the port opens on its path,
 * and the driver is released before the line stops.
 */
#include "fakedeviceline.h"
#include "fakequorion.h"
#include "fiscal/drivers/quorion.h"
#include "io/ports/serial/serialport.h"
#include "printerline.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The lambda holds the printer by reference, so the printer has to outlive the line; both tests
// declare it first.
FakeDeviceLine::Answerer answerer(FakeQuorion &printer)
{
    return [&printer](const QByteArray &bytes) {
        QList<FakeDeviceLine::Output> out;
        for (const QByteArray &frame : printer.feed(bytes))
            out.append({ 0, frame });
        return out;
    };
}

// The receipt comes to 5.00: 10 received less 5 change, the same as 2 x 2.5.
void fill(FPReceipt &receipt, int id)
{
    receipt.id = id;
    receipt.user.id = 2;
    receipt.user.name = QStringLiteral("Ana");
    receipt.sales = { sokSale(5, 2, 2.5) };
    FPPayment cash;
    cash.received = 10;
    cash.change = 5;
    receipt.payments = { cash };
}

} // namespace

// Receipts through a serial port to the fake Quorion printer on the other end of a pseudo-terminal.
class TestQuorionLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void receiptGetsThePrintersNumber()
    {
        FakeQuorion printer;
        printer.articles.insert(5, { "Sok", 1, 2.5 });
        printer.state = 'O';
        FakeDeviceLine line(57600, answerer(printer));
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        openPrinterPort(port, line.path(), 57600);
        auto fp = startPrinterOn<CR21>(port);

        for (int id : { 7, 8 }) {
            FPReceipt receipt;
            fill(receipt, id);
            QSignalSpy done(&receipt, &FPReceipt::completed);
            QSignalSpy failed(&receipt, &FPReceipt::failed);
            fp->printReceipt(&receipt);
            // Counting both signals ends the wait as soon as the receipt fails; the next check
            // tells which one came.
            QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 60000);
            QCOMPARE(done.count(), 1);
            // Id 7 gives 300 + 7 - 6 = 301 and id 8 gives 302.
            QCOMPARE(receipt.fiscalId(), 300 + id - 6);
        }
        fp.reset();
        line.stop();
        const auto printed = line.with([&printer]() { return printer.printed; });
        QCOMPARE(printed, (QList<QPair<int, qint64>> { { 301, 500 }, { 302, 500 } }));
        // Both receipts sell article 5, yet this command may go out only once.
        const auto barcodes = line.with([&printer]() { return printer.commands.count("F1;7;0000000000007;3456"); });
        QCOMPARE(barcodes, 1);
    }

    void silentPrinterFailsTheReceipt()
    {
        FakeQuorion printer;
        FakeDeviceLine line(57600, answerer(printer));
        QVERIFY(line.isValid());
        // Set before the start, so that not even the first command gets an answer.
        line.setSilent(true);
        line.start();
        SerialPort port;
        openPrinterPort(port, line.path(), 57600);
        auto fp = startPrinterOn<QPrintFM>(port);
        FPReceipt receipt;
        fill(receipt, 9);
        QSignalSpy done(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        fp->printReceipt(&receipt);
        // "F0" is written twice, 2 s apart, then given up.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(done.count(), 0);
        fp.reset();
        line.stop();
        // The silent line kept the bytes from the fake, so the failure comes from missing answers
        // alone.
        QVERIFY(printer.commands.isEmpty());
    }
};

QTEST_MAIN(TestQuorionLine)
#include "tst_quorionline.moc"
