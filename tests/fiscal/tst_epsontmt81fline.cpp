/*
 * Runs the EpsonTMT81F driver against a fake printer through a real serial port object. Bytes
 * written to the port reach FakeEpson through the line's callback, and its answers come back the
 * same way. The test prints one receipt, compares what the driver reports with what the fake
 * recorded, then reads the journal for a range of dates.
 */
#include "fakedeviceline.h"
#include "fakeepson.h"
#include "fiscal/drivers/epsontmt81f.h"
#include "io/ports/serial/serialport.h"
#include "printerline.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Receipts and the journal over a serial line to the fake printer on a pseudo-terminal.
class TestEpsonTMT81FLine : public QObject
{
    Q_OBJECT

private slots:
    void receiptAndJournalOverTheLine()
    {
        FakeEpson printer;
        // The callback holds the printer by reference, so the printer is declared first and
        // outlives the line.
        FakeDeviceLine line(115200, [&printer](const QByteArray &bytes) { return printer.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        openPrinterPort(port, line.path(), 115200);
        auto fp = startPrinterOn<EpsonTMT81F>(port);

        FPReceipt receipt;
        receipt.id = 9;
        receipt.user.id = 3;
        receipt.user.name = QStringLiteral("Ana");
        // The total is 2 * 1.5 + 1 * 2.25 = 5.25, which matches 10 received less 4.75 change.
        receipt.sales = { sokSale(17, 2, 1.5), sokSale(4, 1, 2.25) };
        FPPayment cash;
        cash.received = 10;
        cash.change = 4.75;
        receipt.payments = { cash };
        // Both spies must exist before printing starts, or an early signal would be missed.
        QSignalSpy done(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        fp->printReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(receipt.fiscalId(), 501);
        const auto printed = line.with([&printer]() { return printer.printed; });
        // The fake keeps the receipt number and the total in hundredths, 5.25 as 525. The outer
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(printed, (QList<QPair<int, qint64>> { { 501, 525 } }));

        QSignalSpy journal(fp.get(), &FiscalPrinter::receivedKlen);
        // The slot is looked up by name at run time, so renaming it would still compile and fail
        // only here.
        QMetaObject::invokeMethod(fp.get(), "readKlen", Qt::QueuedConnection,
                                  Q_ARG(QDateTime, QDateTime(QDate(2026, 3, 1), QTime(0, 0))),
                                  Q_ARG(QDateTime, QDateTime(QDate(2026, 3, 2), QTime(0, 0))));
        QTRY_VERIFY_WITH_TIMEOUT(journal.count() >= 1, 60000);
        // The journal may arrive in several signals, so each poll joins the texts received so far
        // before searching them.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                QString all;
                for (const auto &args : qAsConst(journal))
                    all += args.first().toString();
                return all.contains(QStringLiteral("JOURNAL SKLEN 2026-03-01T00:00:00 2026-03-02T00:00:00"));
            }(),
            60000);
        // The driver goes first, while the port and the line it talks through still exist.
        fp.reset();
        line.stop();
    }
};

QTEST_MAIN(TestEpsonTMT81FLine)
#include "tst_epsontmt81fline.moc"
