/*
 * Sends a receipt with two sales and one payment through the HCPBest driver and checks how it
 * ends: completed, refused at the payment with the printer's error text, or failed because the
 * printer stays silent. The data rows set up the fake printer, and the receipt's signals are then
 * compared with what the fake recorded. The fake's lists are read through line.with(), and the
 * driver is destroyed before the line stops.
 */
#include "fakehcp.h"
#include "fiscal/drivers/hcpbest.h"
#include "io/ports/serial/serialport.h"
#include "logcapture.h"
#include "printerline.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

// Receipts from the driver in its own thread over a serial port to the fake HCP printer on a pseudo-terminal.
class TestHcpBestLine : public QObject
{
    Q_OBJECT

private slots:
    void receiptOverTheLine_data()
    {
        QTest::addColumn<int>("errorOnPayment");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("error");
        QTest::newRow("printed") << 0 << false << true << QString();
        QTest::newRow("payment refused") << 61 << false << false << QStringLiteral("61 - Nema dovoljno novca u kasi");
        QTest::newRow("silent printer") << 0 << true << false << QString();
    }
    void receiptOverTheLine()
    {
        QFETCH(int, errorOnPayment);
        QFETCH(bool, silent);
        QFETCH(bool, completed);
        QFETCH(QString, error);
        FakeHcp printer;
        printer.printMs = 50;
        if (errorOnPayment)
            printer.errors.insert(0x33, uchar(errorOnPayment));
        FakeDeviceLine line(115200, printer.answerer());
        QVERIFY(line.isValid());
        line.setSilent(silent);
        line.start();
        SerialPort port;
        openPrinterPort(port, line.path(), 115200);
        auto fp = startPrinterOn<HCPBest>(port);

        FPReceipt receipt;
        receipt.id = 21;
        receipt.sales = { sokSale(17, 2, 1.5), sokSale(4, 1, 2.25) };
        FPPayment cash;
        cash.received = 10;
        receipt.payments = { cash };
        // Atomic because the lambda below can run in another thread than this one; -1 would show
        // that it never ran.
        std::atomic<int> paidAtEnd { -1 };
        QSignalSpy done(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        // A direct connection runs the lambda while completed is being emitted. A queued one would
        // run later and could count a payment recorded after the signal.
        connect(
            &receipt, &FPReceipt::completed, &receipt,
            [&]() { paidAtEnd = line.with([&printer]() { return int(printer.payments.size()); }); },
            Qt::DirectConnection);
        fp->printReceipt(&receipt);
        // Waits for either ending; the next check tells which one it was.
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 60000);
        QCOMPARE(done.count(), completed ? 1 : 0);
        if (completed) {
            QCOMPARE(receipt.fiscalId(), -1);
            // Ended by the payment's reply, not before.
            QCOMPARE(paidAtEnd.load(), 1);
        } else {
            QCOMPARE(receipt.fiscalId(), 0);
            if (!error.isEmpty())
                QCOMPARE(receipt.error, error);
        }
        const auto sales = line.with([&printer]() { return printer.sales.size(); });
        // The refusal hits only the payment, so both sales are already recorded in that row too.
        QCOMPARE(sales, silent ? 0 : 2);
        QTRY_COMPARE_WITH_TIMEOUT(fp->queueSize(), 0, 60000);
        fp.reset();
        line.stop();
    }
};

QTEST_MAIN(TestHcpBestLine)
#include "tst_hcpbestline.moc"
