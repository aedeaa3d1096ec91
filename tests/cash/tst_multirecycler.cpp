/*
 * Starts a bare MultiRecycler and follows it from Init into Return, comparing state, label and
 * signals before and after one pass of the event loop.
 */
#include "cash/multirecycler.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

// The cash point without a device of its own.
class TestMultiRecycler : public QObject
{
    Q_OBJECT

private slots:
    void startsIntoReturn()
    {
        MultiRecycler recycler;
        QCOMPARE(recycler.state(), CashRecycler::Init);
        QCOMPARE(recycler.targetState(), CashRecycler::Return);
        QVERIFY(recycler.hostAccepted());
        // Both spies must exist before startMachine(), since reset is emitted inside that call and
        // counted before any event is processed.
        QSignalSpy reset(&recycler, &CashRecycler::reset);
        QSignalSpy labels(&recycler, &CashRecycler::stateLabelChanged);
        recycler.startMachine();
        QCOMPARE(reset.count(), 1);
        // The machine enters its states once control is back in the event loop.
        QCOMPARE(recycler.state(), CashRecycler::Init);
        QCoreApplication::processEvents();
        QCOMPARE(recycler.state(), CashRecycler::Return);
        // Pins the numeric value too, so reordering the enum fails here.
        QCOMPARE(int(recycler.state()), 2);
        QCOMPARE(recycler.stateLabel(), QStringLiteral("Returning"));
        QVERIFY(!recycler.canChangeState());
        // One change per state entered: Initializing first, then Returning.
        QCOMPARE(labels.count(), 2);
        QCOMPARE(labels.first().first().toString(), QStringLiteral("Initializing"));
        QCOMPARE(recycler.mergedState(), CashRecycler::MergedState(CashRecycler::Return));
        QVERIFY(recycler.checkMergedState(CashRecycler::Return));
    }
};

QTEST_MAIN(TestMultiRecycler)
#include "tst_multirecycler.moc"
