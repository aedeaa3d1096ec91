/*
 * Drives UnresolvedReceipts with a fake printer, whose signals carry the results out. Receipts
 * queue in the order they were added; resolve() settles the first and keeps its outcome until
 * acknowledge() drops it, and both lists go through the state file. startCheck() decides whether
 * the printer may be asked about the first receipt now.
 */
#include "driverharness.h"
#include "fakefiscalprinter.h"
#include "fiscal/unresolvedreceipts.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The receipts that may have been printed, on their own: what the printer's answer makes of one, and what the
// state file keeps across a stop.
class TestUnresolvedReceipts : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<int>("fiscalId");
        QTest::newRow("printed with its number") << 125;
        // The three kinds of answer all take the receipt off the list, and the number is passed on
        // unchanged.
        QTest::newRow("printed, number unknown") << -1;
        QTest::newRow("not printed") << 0;
    }
    void resolve()
    {
        QFETCH(int, fiscalId);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fp.state"));
        FakeFiscalPrinter printer;
        UnresolvedReceipts record(printer);
        record.setFile(file);
        QSignalSpy resolved(&printer, &FiscalPrinter::receiptResolved);
        QSignalSpy count(&printer, &FiscalPrinter::unresolvedCountChanged);
        record.add(11, 40);
        record.add(12, 0);
        // Adding an id already on the list changes nothing: 11 stays once, in its first place.
        record.add(11, 40);
        QCOMPARE(record.ids(), (QList<uint> { 11, 12 }));
        record.resolve(fiscalId);
        QCOMPARE(resolved.count(), 1);
        QCOMPARE(resolved.first().at(0).toUInt(), 11u);
        QCOMPARE(resolved.first().at(1).toInt(), fiscalId);
        // Receipt 12 is still open, so the last count reported is 1.
        QCOMPARE(count.last().first().toInt(), 1);
        QCOMPARE(record.ids(), QList<uint> { 12 });
        QCOMPARE(record.outcomes(), (QMap<uint, int> { { 11, fiscalId } }));
        // A printer restarted with the same file finds both the receipt to check and the outcome to store.
        FakeFiscalPrinter restarted;
        UnresolvedReceipts again(restarted);
        // Setting the file also loads it, which is how the second record gets its lists without
        // any add().
        again.setFile(file);
        QCOMPARE(again.ids(), QList<uint> { 12 });
        QCOMPARE(again.outcomes(), (QMap<uint, int> { { 11, fiscalId } }));
        again.acknowledge(11);
        QVERIFY(again.outcomes().isEmpty());
    }

    void check_data()
    {
        QTest::addColumn<bool>("waitingResponse");
        QTest::addColumn<bool>("dropped");
        // Milliseconds the test clock moves on after the drop. The zeros are cast because a plain
        // int would not match the column's type.
        QTest::addColumn<qint64>("later");
        QTest::addColumn<bool>("asked");
        QTest::newRow("idle link") << false << false << qint64(0) << true;
        QTest::newRow("an answer awaited") << true << false << qint64(0) << false;
        QTest::newRow("dropped just now") << false << true << qint64(0) << false;
        QTest::newRow("dropped five seconds ago") << false << true << qint64(5000) << true;
    }
    void check()
    {
        QFETCH(bool, waitingResponse);
        QFETCH(bool, dropped);
        QFETCH(qint64, later);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        TestClock clock;
        FakeFiscalPrinter printer;
        UnresolvedReceipts record(printer);
        record.setFile(dir.filePath(QStringLiteral("fp.state")));
        record.add(21, 0);
        ReceiptRecord::Entry entry;
        if (dropped) {
            // A check has to be started before it can be dropped, and this start also fills the
            // entry.
            QVERIFY(record.startCheck(false, entry));
            record.dropCheck();
        }
        clock.step(later);
        // Cleared so that a refused start shows id 0 and not the 21 left by the first one.
        entry = ReceiptRecord::Entry();
        QCOMPARE(record.startCheck(waitingResponse, entry), asked);
        QCOMPARE(entry.id, asked ? 21u : 0u);
        // One question at a time.
        if (asked)
            QVERIFY(!record.startCheck(false, entry));
    }
};

QTEST_MAIN(TestUnresolvedReceipts)
#include "tst_unresolvedreceipts.moc"
