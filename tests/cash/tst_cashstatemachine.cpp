#include "cash/cashrecycler.h"
#include "cash/cashstatemachine.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

Q_DECLARE_METATYPE(CashRecycler::State)

// The states a recycler moves through before any device hangs steps into them, and where the machine lives.
class TestCashStateMachine : public QObject
{
    Q_OBJECT

private slots:
    // Without steps of a device Init finishes at once; each state sets the recycler's state, label and permission.
    void bareStatesSetTheRecycler_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<CashRecycler::State>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("canChange");
        QTest::newRow("started") << "" << CashRecycler::Return << "Returning" << false;
        QTest::newRow("charge set") << "chargeSet" << CashRecycler::Escrow << "Escrowing" << false;
        QTest::newRow("reset") << "reset" << CashRecycler::Return << "Returning" << false;
        QTest::newRow("error") << "error" << CashRecycler::Error << "FATAL ERROR" << true;
    }
    void bareStatesSetTheRecycler()
    {
        QFETCH(QString, signal);
        QFETCH(CashRecycler::State, state);
        QFETCH(QString, label);
        QFETCH(bool, canChange);
        CashRecycler recycler;
        CashStateMachine machine(recycler);
        QSignalSpy started(&machine, &QStateMachine::started);
        machine.start();
        QVERIFY(started.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(machine.returnState()->active(), 10000);
        if (!signal.isEmpty())
            QVERIFY(QMetaObject::invokeMethod(&recycler, signal.toLatin1().constData()));
        QCoreApplication::processEvents();
        QCOMPARE(recycler.state(), state);
        QCOMPARE(recycler.stateLabel(), label);
        QCOMPARE(recycler.canChangeState(), canChange);
        QCOMPARE(machine.errorState()->active(), state == CashRecycler::Error);
    }

    // A device step made Init's initial state holds Init until it leads into Init's final state.
    void initWaitsForTheDevicesSteps()
    {
        CashRecycler recycler;
        CashStateMachine machine(recycler);
        auto *step = new QState(machine.initState());
        machine.initState()->setInitialState(step);
        step->addTransition(&recycler, &CashRecycler::ready, machine.initFinalState());
        machine.start();
        QTRY_VERIFY_WITH_TIMEOUT(step->active(), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(recycler.state(), CashRecycler::Init);
        QCOMPARE(recycler.stateLabel(), QStringLiteral("Initializing"));
        emit recycler.ready();
        QTRY_VERIFY_WITH_TIMEOUT(machine.returnState()->active(), 10000);
        QCOMPARE(recycler.state(), CashRecycler::Return);
    }

    // Without a parent the machine stays in the thread that made it when the recycler moves to a device thread.
    void staysInItsThreadWhenTheRecyclerMoves()
    {
        QThread thread;
        auto *recycler = new CashRecycler;
        CashStateMachine machine(*recycler);
        QVERIFY(!machine.parent());
        recycler->moveToThread(&thread);
        QCOMPARE(machine.thread(), QThread::currentThread());
        QCOMPARE(recycler->thread(), &thread);
        delete recycler;
    }
};

QTEST_MAIN(TestCashStateMachine)
#include "tst_cashstatemachine.moc"
