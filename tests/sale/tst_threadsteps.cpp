/*
 * Runs ThreadSteps from a worker thread and from the main thread and compares the log the steps
 * leave. A step is a callable that returns false to be called again and true when it is finished.
 * In the first two tests the main thread has to keep its event loop turning while the worker posts
 * and waits, since the steps run there.
 */
#include "sale/threadsteps.h"

#include <QAtomicInteger>
#include <QMetaObject>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <memory>

// Steps a worker hands to the main thread: their order, one slice per event, and what the worker waits for.
class TestThreadSteps : public QObject
{
    Q_OBJECT

private slots:
    void stepsRunInOrderOnTheObjectsThread();
    void otherEventsRunBetweenSlices();
    void callerOnTheObjectsThreadRunsAtOnce();
};

void TestThreadSteps::stepsRunInOrderOnTheObjectsThread()
{
    QStringList log;
    QAtomicInteger<int> done { 0 };
    // -1 means the worker has not got that far, which 0 finished steps would not show.
    QAtomicInteger<int> doneWhenFirstWaited { -1 };
    QAtomicInteger<int> doneWhenAllWaited { -1 };
    QThread *main = QThread::currentThread();
    const auto record = [&](const QString &text) {
        // A step on the wrong thread changes its own log text, so the comparison of the log fails.
        log << (QThread::currentThread() == main ? text : text + QStringLiteral(" off the main thread"));
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ThreadSteps steps;
        const int first = steps.post(this, [&] {
            record(QStringLiteral("a"));
            done.ref();
            return true;
        });
        // The counter lives in the closure and survives between calls: b1 and b2 return false, b3
        // returns true.
        steps.post(this, [&, slice = 0]() mutable {
            record(QStringLiteral("b%1").arg(++slice));
            if (slice < 3)
                return false;
            done.ref();
            return true;
        });
        steps.post(this, [&] {
            record(QStringLiteral("c"));
            done.ref();
            return true;
        });
        steps.waitFor(first);
        doneWhenFirstWaited.storeRelease(done.loadAcquire());
        steps.wait();
        doneWhenAllWaited.storeRelease(done.loadAcquire());
    }));
    worker->start();
    // The steps run inside this polling loop; a plain wait() here would block the thread they
    // need.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
    worker->wait();
    QCOMPARE(log, QStringList({ "a", "b1", "b2", "b3", "c" }));
    // Only a lower bound holds: the main thread may have finished later steps before the worker
    // read the counter.
    QVERIFY(doneWhenFirstWaited.loadAcquire() >= 1);
    QCOMPARE(doneWhenAllWaited.loadAcquire(), 3);
}

void TestThreadSteps::otherEventsRunBetweenSlices()
{
    QStringList log;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ThreadSteps steps;
        steps.post(this, [&, slice = 0]() mutable {
            log << QStringLiteral("slice %1").arg(++slice);
            // Queued from inside slice 1, so it is logged before slice 2 only if that slice comes
            // as a later event.
            if (slice == 1)
                QMetaObject::invokeMethod(
                    this, [&] { log << QStringLiteral("other"); }, Qt::QueuedConnection);
            return slice == 2;
        });
        steps.post(this, [&] {
            log << QStringLiteral("next step");
            return true;
        });
    }));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
    worker->wait();
    QCOMPARE(log, QStringList({ "slice 1", "other", "slice 2", "next step" }));
}

void TestThreadSteps::callerOnTheObjectsThreadRunsAtOnce()
{
    QStringList log;
    ThreadSteps steps;
    const int first = steps.post(this, [&, slice = 0]() mutable {
        log << QStringLiteral("slice %1").arg(++slice);
        return slice == 2;
    });
    // No event loop has run since post(), so both slices ran inside the call.
    QCOMPARE(log, QStringList({ "slice 1", "slice 2" }));
    const int second = steps.post(this, [&] {
        log << QStringLiteral("second");
        return true;
    });
    QCOMPARE(second, first + 1);
    QCOMPARE(log.size(), 3);
    // Both waits have to return at once, as nothing else could finish a step while this thread is
    // blocked.
    steps.waitFor(second);
    steps.wait();
}

QTEST_MAIN(TestThreadSteps)
#include "tst_threadsteps.moc"
