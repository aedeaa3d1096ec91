/*
 * Sends one receipt from the driver through a real SerialPort and a pseudo-terminal to a simulated
 * printer, then checks the signals, the fiscal number and what the printer recorded. Printing
 * finishes through signals, so the spies are attached before it starts and the wait keeps the
 * event loop running.
 */
#include "fakedeviceline.h"
#include "faketremol.h"
#include "fiscal/drivers/tremol.h"
#include "io/ports/serial/serialport.h"
#include "logcapture.h"
#include "printerline.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Receipts over a serial line to the fake Tremol printer on a pseudo-terminal.
class TestTremolLine : public QObject
{
    Q_OBJECT

private slots:
    // The checks for passwords in the log mean something only when the debug lines are written.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void receiptOverTheLine()
    {
        FakeTremol printer;
        FakeDeviceLine line(115200, [&printer](const QByteArray &bytes) { return printer.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        openPrinterPort(port, line.path(), 115200);
        LogCapture log;
        auto fp = startPrinterOn<TremolFP05>(port);

        FPReceipt receipt;
        receipt.id = 5;
        receipt.user.id = 1;
        receipt.user.name = QStringLiteral("Operater 1");
        receipt.sales = { sokSale(17, 2, 1.5) };
        FPPayment cash;
        cash.received = 5;
        cash.change = 2;
        receipt.payments = { cash };
        QSignalSpy done(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        fp->printReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(receipt.fiscalId(), 301);
        const auto printed = line.with([&printer]() { return printer.printed; });
        // 5 received less 2 in change is 3, recorded as 300, under the fiscal number the receipt
        // got.
        QCOMPARE(printed, (QList<QPair<int, qint64>> { { 301, 300 } }));
        fp.reset();
        line.stop();
        QVERIFY(!log.text().contains(QStringLiteral("7373")));
        QVERIFY(!log.text().contains(QStringLiteral("83PLW9")));
    }
};

QTEST_MAIN(TestTremolLine)
#include "tst_tremolline.moc"
