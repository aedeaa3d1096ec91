/*
 * Drives ReceiptQueue by hand, without a real printer or an event loop. The queue keeps its state
 * in the FakeFiscalPrinter it is given: the waiting receipts, the one in print, the last error and
 * the last receipt number. The tests call offer(), expire() or started() with a completion, then
 * read that state and the receipt's own flags and signals.
 */
#include "driverharness.h"
#include "fakefiscalprinter.h"
#include "fiscal/receiptqueue.h"

#include <QSignalSpy>
#include <QTest>

// The receipt queue on its own: what is refused at the hand-off, what expires while waiting, and how a
// receipt ends.
class TestReceiptQueue : public QObject
{
    Q_OBJECT

private slots:
    void offer_data()
    {
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<double>("paid");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("paid in full") << true << 10.00 << true << QString();
        // The sale is 2 x 5.00 = 10, so 9.99 is short by a whole cent.
        QTest::newRow("a cent short") << true << 9.99 << false << "Nedovoljno placanje 9.99 za iznos 10";
        // 9.996 rounds to 10.00; amounts are compared by the cent, not as raw doubles.
        QTest::newRow("short by less than half a cent") << true << 9.996 << true << QString();
        // A received amount of 0 is taken as paid in full, not as nothing paid.
        QTest::newRow("a payment of 0 pays the sum") << true << 0.0 << true << QString();
        // Payments of a non-fiscal receipt are not checked against its sum.
        QTest::newRow("not fiscal, short") << false << 1.00 << true << QString();
    }
    void offer()
    {
        QFETCH(bool, fiscal);
        QFETCH(double, paid);
        QFETCH(bool, queued);
        QFETCH(QString, lastError);
        FakeFiscalPrinter printer;
        ReceiptQueue queue(printer);
        FPReceipt receipt;
        receipt.id = 4;
        receipt.fiscal = fiscal;
        FPSale line;
        line.item = 1;
        line.quantity = 2;
        line.price = 5.00;
        receipt.sales = { line };
        FPPayment payment;
        payment.received = paid;
        receipt.payments = { payment };
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        queue.offer(&receipt);
        QCOMPARE(printer.receiptQueue.contains(&receipt), queued);
        QCOMPARE(receipt.isQueued(), queued);
        // A refusal is signalled from within offer(), so the caller has to connect to failed()
        // before handing the receipt over.
        QCOMPARE(failed.count(), queued ? 0 : 1);
        QCOMPARE(printer.lastError(), lastError);
    }

    void duplicates_data()
    {
        QTest::addColumn<bool>("sameObject");
        QTest::addColumn<int>("failures");
        // Offering a waiting receipt again is ignored without a signal, since a failure would be
        // reported for a receipt that still prints.
        QTest::newRow("the same receipt again: one print") << true << 0;
        QTest::newRow("another receipt with its id: refused") << false << 1;
    }
    void duplicates()
    {
        QFETCH(bool, sameObject);
        QFETCH(int, failures);
        FakeFiscalPrinter printer;
        ReceiptQueue queue(printer);
        FPReceipt first;
        first.id = 7;
        first.fiscal = false;
        FPReceipt other;
        other.id = 7;
        other.fiscal = false;
        FPReceipt *second = sameObject ? &first : &other;
        // In the first row the spy is on the receipt offered twice, so a count of 0 covers both
        // calls.
        QSignalSpy failed(second, &FPReceipt::failed);
        queue.offer(&first);
        queue.offer(second);
        // Either way only the first object stays in the queue, and only once.
        QCOMPARE(printer.receiptQueue, QList<FPReceipt *> { &first });
        QCOMPARE(failed.count(), failures);
    }

    void expire_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<qint64>("waited");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("expired");
        QTest::newRow("within the time-out") << 1000 << qint64(999) << false << false;
        // The time-out is inclusive: 999 of 1000 still waits, 1000 has expired.
        QTest::newRow("at the time-out") << 1000 << qint64(1000) << false << true;
        // A time-out of 0 turns expiry off, however long the wait.
        QTest::newRow("no time-out") << 0 << qint64(100000) << false << false;
        // While another receipt is in print the waiting one is spared, even at five times the
        // time-out.
        QTest::newRow("behind a receipt in print") << 1000 << qint64(5000) << true << false;
    }
    void expire()
    {
        QFETCH(int, timeout);
        QFETCH(qint64, waited);
        QFETCH(bool, printing);
        QFETCH(bool, expired);
        TestClock clock;
        FakeFiscalPrinter printer;
        printer.setReceiptTimeout(timeout);
        ReceiptQueue queue(printer);
        FPReceipt receipt;
        receipt.id = 3;
        receipt.fiscal = false;
        FPReceipt current;
        // Offered before the clock is stepped, so that the whole step counts as waiting time.
        queue.offer(&receipt);
        if (printing)
            printer.currentReceipt = &current;
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        clock.step(waited);
        queue.expire();
        QCOMPARE(failed.count(), expired ? 1 : 0);
        QCOMPARE(printer.receiptQueue.isEmpty(), expired);
        QCOMPARE(receipt.isQueued(), !expired);
        // Locals are destroyed in reverse order, so current goes before printer; clearing the
        // pointer keeps the printer from holding a dead receipt.
        printer.currentReceipt = nullptr;
    }

    void complete_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("numberKnown");
        QTest::addColumn<int>("fiscalId");
        QTest::newRow("printed") << true << true << 125;
        // -1 means printed with an unknown number. It still counts as a success, so completed() is
        // sent.
        QTest::newRow("printed, number unknown") << true << false << -1;
        // A failed receipt ends with 0, not with the printer's last number 125.
        QTest::newRow("failed") << false << true << 0;
    }
    void complete()
    {
        QFETCH(bool, success);
        QFETCH(bool, numberKnown);
        QFETCH(int, fiscalId);
        FakeFiscalPrinter printer;
        printer.setLastReceiptId(125);
        ReceiptQueue queue(printer);
        FPReceipt receipt;
        receipt.id = 8;
        // An old number of 4 shows that each of the three endings overwrites it.
        receipt.setFiscalId(4);
        receipt.setQueued(true);
        receipt.setPrinting(true);
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        // The receipt is put in print by hand, with its flags set above, instead of going through
        // offer().
        printer.currentReceipt = &receipt;
        queue.started();
        if (numberKnown)
            queue.complete(success);
        else
            queue.completeWithoutNumber();
        QCOMPARE(receipt.fiscalId(), fiscalId);
        QCOMPARE(completed.count(), success ? 1 : 0);
        QCOMPARE(failed.count(), success ? 0 : 1);
        // Both flags and the current receipt are cleared however the print ended; otherwise the
        // next receipt would stay blocked behind this one.
        QVERIFY(!receipt.isQueued() && !receipt.isPrinting());
        QVERIFY(!printer.currentReceipt);
    }
};

QTEST_MAIN(TestReceiptQueue)
#include "tst_receiptqueue.moc"
