/*
 * Checks the bookkeeping that ConnectionStates keeps under a connection's name: transaction depth
 * and failure mark, savepoints, a lost link, a commit of unknown outcome, a statement error and a
 * watched thread. No database is opened. A test takes a new name from connection(), puts state in
 * through the static calls and reads it back through others. Calls named "take" or "pop" use up
 * what they return, so several tests call them twice to see the second one come back empty.
 */
#include "database/connectionstates.h"

#include <QTest>

namespace {

// A connection name of its own for each row.
QString connection()
{
    // The counter never goes back, so state left behind under "states-1" cannot leak into the test
    // that gets "states-2". This is why the tests need no cleanup step.
    static int counter = 0;
    return QStringLiteral("states-%1").arg(++counter);
}

ConnectionStates::Transaction open(int depth, bool failed)
{
    ConnectionStates::Transaction transaction;
    transaction.depth = depth;
    transaction.failed = failed;
    return transaction;
}

} // namespace

class TestConnectionStates : public QObject
{
    Q_OBJECT

private slots:
    void leaveLevel_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("failedBefore");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("depthAfter");
        QTest::addColumn<bool>("failedAfter");
        QTest::newRow("outermost commit ends it") << 1 << false << false << 0 << false;
        // Nothing is left to mark once the outermost level is gone, so even a rollback ends with
        // failed at false.
        QTest::newRow("outermost rollback ends it") << 1 << false << true << 0 << false;
        QTest::newRow("inner commit") << 2 << false << false << 1 << false;
        // An inner rollback cannot end the real transaction. Depth goes from 2 to 1 and the mark
        // stays behind, to tell the outer level that its work is spoilt.
        QTest::newRow("inner rollback marks the whole") << 2 << false << true << 1 << true;
        // A good inner commit must not wipe out an earlier failure: depth 3 becomes 2 and the mark
        // stays.
        QTest::newRow("inner commit keeps the mark") << 3 << true << false << 2 << true;
        // Depth stops at 0 and does not become -1.
        QTest::newRow("nothing open") << 0 << false << false << 0 << false;
    }
    void leaveLevel()
    {
        QFETCH(int, depth);
        QFETCH(bool, failedBefore);
        QFETCH(bool, failing);
        QFETCH(int, depthAfter);
        QFETCH(bool, failedAfter);
        const QString name = connection();
        // At depth 0 nothing is stored, so that row tests a name ConnectionStates has not met
        // before.
        if (depth > 0)
            ConnectionStates::setTransaction(name, open(depth, failedBefore));
        // The returned value is the state before the call, so a caller can see from depth 1 that
        // it has just left the outermost level. The new state has to be read with transaction().
        const ConnectionStates::Transaction before = ConnectionStates::leaveLevel(name, failing);
        QCOMPARE(before.depth, depth);
        QCOMPARE(before.failed, failedBefore);
        QCOMPARE(ConnectionStates::transaction(name).depth, depthAfter);
        QCOMPARE(ConnectionStates::transaction(name).failed, failedAfter);
    }

    void savepoints_data()
    {
        QTest::addColumn<bool>("failedAtSavepoint");
        QTest::addColumn<bool>("failedLater");
        QTest::newRow("nothing failed") << false << false;
        QTest::newRow("failed after the savepoint") << false << true;
        // The mark set before the savepoint is still there at the pop, so both results are true.
        QTest::newRow("failed before the savepoint") << true << true;
    }
    void savepoints()
    {
        QFETCH(bool, failedAtSavepoint);
        QFETCH(bool, failedLater);
        const QString name = connection();
        bool failedBefore = false;
        bool failed = false;
        // A pop needs a savepoint, not just a transaction: it returns false here with nothing
        // open, and again below at depth 1 with no savepoint added.
        QVERIFY(!ConnectionStates::popSavepoint(name, &failedBefore, &failed));
        ConnectionStates::setTransaction(name, open(1, failedAtSavepoint));
        QVERIFY(!ConnectionStates::popSavepoint(name, &failedBefore, &failed));
        // The savepoint remembers the failure mark of its own moment. The pop hands that back as
        // failedBefore, next to the present mark in failed; false and true together mean the
        // failure came after the savepoint.
        ConnectionStates::addSavepoint(name, failedAtSavepoint);
        if (failedLater)
            ConnectionStates::markFailed(name);
        QVERIFY(ConnectionStates::popSavepoint(name, &failedBefore, &failed));
        QCOMPARE(failedBefore, failedAtSavepoint);
        QCOMPARE(failed, failedLater);
        // The first pop removed the one savepoint there was.
        QVERIFY(!ConnectionStates::popSavepoint(name, &failedBefore, &failed));
        ConnectionStates::clearFailed(name);
        QVERIFY(!ConnectionStates::transaction(name).failed);
    }

    // With nothing open, markFailed() leaves no trace, so a failure outside a transaction does not
    // create a marked state at depth 0.
    void markingNeedsAnOpenTransaction()
    {
        const QString name = connection();
        ConnectionStates::markFailed(name);
        QCOMPARE(ConnectionStates::transaction(name).depth, 0);
        QVERIFY(!ConnectionStates::transaction(name).failed);
    }

    void lostLink_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("reopensNow");
        QTest::newRow("idle connection") << 0 << true;
        QTest::newRow("inside a transaction") << 2 << false;
    }
    void lostLink()
    {
        QFETCH(int, depth);
        QFETCH(bool, reopensNow);
        const QString name = connection();
        if (depth > 0)
            ConnectionStates::setTransaction(name, open(depth, false));
        ConnectionStates::noteLost(name);
        QVERIFY(ConnectionStates::isLost(name));
        // The server undid the open transaction: its commit must fail.
        QCOMPARE(ConnectionStates::transaction(name).failed, depth > 0);
        // An idle connection gives true and the lost note is used up. At depth 2 the answer is
        // false and the note stays, because a new link could not carry on the old transaction.
        QCOMPARE(ConnectionStates::takeLostIdle(name), reopensNow);
        QCOMPARE(ConnectionStates::isLost(name), !reopensNow);
        QVERIFY(!ConnectionStates::takeLostIdle(name) || !reopensNow);
    }

    // Both ways of dropping the note are tried: takeCommitUnknown(), which also returns a number,
    // and clearCommitUnknown(), which just removes it.
    void commitOfUnknownOutcome()
    {
        const QString name = connection();
        QVERIFY(!ConnectionStates::isCommitUnknown(name));
        ConnectionStates::noteCommitUnknown(name);
        QVERIFY(ConnectionStates::isCommitUnknown(name));
        // No session is known of a connection that is not MySQL's.
        QCOMPARE(ConnectionStates::takeCommitUnknown(name), qint64(0));
        QVERIFY(!ConnectionStates::isCommitUnknown(name));
        ConnectionStates::noteCommitUnknown(name);
        ConnectionStates::clearCommitUnknown(name);
        QVERIFY(!ConnectionStates::isCommitUnknown(name));
    }

    void statementErrorIsTakenOnce()
    {
        const QString name = connection();
        const QSqlError error(QStringLiteral("driver"), QStringLiteral("database"), QSqlError::StatementError,
                              QStringLiteral("1062"));
        ConnectionStates::setStatementError(name, error);
        QCOMPARE(ConnectionStates::takeStatementError(name).nativeErrorCode(), QStringLiteral("1062"));
        // The first take removed the error, so the second returns an empty QSqlError and an old
        // error cannot be blamed on a later statement.
        QCOMPARE(ConnectionStates::takeStatementError(name).type(), QSqlError::NoError);
    }

    // watchThread() returns true just for the call that starts the watch. forget() leaves the
    // watch in place, so a caller does not set it up twice for one name; unwatchThread() is what
    // allows a new one.
    void threadIsWatchedOnce()
    {
        const QString name = connection();
        QVERIFY(ConnectionStates::watchThread(name));
        QVERIFY(!ConnectionStates::watchThread(name));
        ConnectionStates::forget(name);
        QVERIFY(!ConnectionStates::watchThread(name));
        ConnectionStates::unwatchThread(name);
        QVERIFY(ConnectionStates::watchThread(name));
    }

    void forgetClearsTheConnection()
    {
        const QString name = connection();
        ConnectionStates::setTransaction(name, open(1, false));
        ConnectionStates::noteLost(name);
        ConnectionStates::noteCommitUnknown(name);
        ConnectionStates::forget(name);
        QCOMPARE(ConnectionStates::transaction(name).depth, 0);
        QVERIFY(!ConnectionStates::isLost(name));
        QVERIFY(!ConnectionStates::isCommitUnknown(name));
    }
};

// No application object is created; these tests use neither an SQL driver nor an event loop.
QTEST_APPLESS_MAIN(TestConnectionStates)
#include "tst_connectionstates.moc"
