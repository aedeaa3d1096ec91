#include "core/workerthread.h"
#include "logcapture.h"

#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <atomic>

namespace {

// Records where its calls ran; wedge() blocks its thread until the test lets it go.
class Probe : public QObject
{
    Q_OBJECT

public:
    QList<int> values;
    QList<QThread *> threads;
    QSemaphore wedged;
    QSemaphore gate;

    void record(int value, const QString &text)
    {
        values.append(value + text.size());
        threads.append(QThread::currentThread());
    }
    void wedge()
    {
        wedged.release();
        gate.acquire();
    }
};

// A driver base that owns the thread its leaf runs in.
class Device : public QObject
{
    Q_OBJECT

public:
    Device()
        : worker(this)
    {
    }
    WorkerThread worker;
};

// A leaf without any stop duty: its timer works on its own members in the thread until the owner stops it.
class Leaf final : public Device
{
    Q_OBJECT

public:
    Leaf()
    {
        auto *timer = new QTimer(this);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [this] {
            history.append(QByteArray(64, 'x'));
            if (history.size() > 32)
                history.removeFirst();
            ++ticks;
        });
        timer->start();
    }
    ~Leaf() override
    {
        backHome = thread() == QThread::currentThread();
        stillRun = WorkerThread::of(this) != nullptr;
        history.clear();
    }
    static bool backHome;
    static bool stillRun;
    std::atomic<int> ticks { 0 };
    QList<QByteArray> history;
};

bool Leaf::backHome = false;
bool Leaf::stillRun = true;

// A final class whose worker is its last member: it ends first, before the members it works on.
class Ticker final : public QObject
{
    Q_OBJECT

public:
    Ticker()
    {
        auto *timer = new QTimer(this);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [this] {
            text.append(QStringLiteral("tick"));
            if (text.size() > 4000)
                text.clear();
            ++ticks;
        });
        timer->start();
    }
    std::atomic<int> ticks { 0 };
    QString text;
    WorkerThread worker { this };
};

} // namespace

class tst_WorkerThread : public QObject
{
    Q_OBJECT

private slots:
    void queuedCallRunsOnTheThread();
    void threadIsNamedBeforeItRuns_data();
    void threadIsNamedBeforeItRuns();
    void stopBringsTheObjectBack();
    void wedgedThreadIsLeft();
    void ownerStopsBeforeTheLeafGoes();
    void deletingWhileRunning();
    void refusesAnObjectWithAParent();
    void serviceMadeInAWorkerGoesToTheApplication();
    void moveObjectRefusesWhatAWorkerRuns();
};

void tst_WorkerThread::queuedCallRunsOnTheThread()
{
    Probe probe;
    WorkerThread worker(&probe);
    // Not started: the call runs where the object is, at once.
    QVERIFY(worker.call(&Probe::record, 1, QStringLiteral("a")));
    QCOMPARE(probe.threads.value(0), QThread::currentThread());

    QVERIFY(worker.start());
    QVERIFY(!worker.start());
    QVERIFY(worker.isRunning());
    QCOMPARE(WorkerThread::of(&probe), &worker);
    QString text = QStringLiteral("bcd");
    QVERIFY(!worker.call(&Probe::record, 10, text));
    // The arguments were copied: changing them afterwards does not reach the call.
    text = QStringLiteral("changed");
    // From inside the thread, a call runs at once, before the queued one that follows it.
    bool inside = false;
    worker.call([&] { inside = worker.call(&Probe::record, 20, QString()); });
    QVERIFY(worker.stop());
    QCOMPARE(probe.values, (QList<int> { 2, 13, 20 }));
    QVERIFY(inside);
    QVERIFY(probe.threads.at(1) != QThread::currentThread());
    QCOMPARE(probe.threads.at(2), probe.threads.at(1));
}

void tst_WorkerThread::threadIsNamedBeforeItRuns_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("threadName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("after the object") << QStringLiteral("probe") << QString() << QStringLiteral("probe_thread");
    QTest::newRow("a name of its own") << QString() << QStringLiteral("_MDB_thread") << QStringLiteral("_MDB_thread");
    QTest::newRow("own name wins") << QStringLiteral("probe") << QStringLiteral("x") << QStringLiteral("x");
}

void tst_WorkerThread::threadIsNamedBeforeItRuns()
{
    QFETCH(QString, objectName);
    QFETCH(QString, threadName);
    QFETCH(QString, expected);
    Probe probe;
    probe.setObjectName(objectName);
    WorkerThread worker(&probe);
    if (!threadName.isEmpty())
        worker.setThreadName(threadName);
    QVERIFY(worker.start());
    // Read by the thread itself and by its starter: no rename may follow the start.
    QString inside;
    worker.call([&inside] { inside = QThread::currentThread()->objectName(); });
    QCOMPARE(worker.thread()->objectName(), expected);
    QVERIFY(worker.stop());
    QCOMPARE(inside, expected);
}

void tst_WorkerThread::stopBringsTheObjectBack()
{
    Probe probe;
    probe.setObjectName(QStringLiteral("probe"));
    WorkerThread worker(&probe);
    QThread *cleanedIn = nullptr;
    QThread *ranIn = nullptr;
    worker.setCleanup([&] { cleanedIn = QThread::currentThread(); });
    QVERIFY(worker.start());
    QCOMPARE(worker.thread()->objectName(), QStringLiteral("probe_thread"));
    ranIn = worker.thread();
    // Calls queued before the stop all run first.
    for (int i = 0; i < 50; ++i)
        worker.call(&Probe::record, i, QString());
    QVERIFY(worker.stop(5000));
    QCOMPARE(probe.values.size(), 50);
    QCOMPARE(cleanedIn, ranIn);
    QCOMPARE(probe.thread(), QThread::currentThread());
    QVERIFY(!worker.isRunning());
    QVERIFY(!worker.thread());
    QVERIFY(!WorkerThread::of(&probe));
    QVERIFY(worker.stop());

    // Started again in a new thread.
    QVERIFY(worker.start());
    worker.call(&Probe::record, 100, QString());
    QVERIFY(worker.stop(5000));
    QCOMPARE(probe.values.last(), 100);
    QVERIFY(probe.threads.last() != QThread::currentThread());
    QCOMPARE(probe.thread(), QThread::currentThread());
}

void tst_WorkerThread::wedgedThreadIsLeft()
{
    Probe probe;
    probe.setObjectName(QStringLiteral("wedged"));
    WorkerThread worker(&probe);
    QVERIFY(worker.start());
    QPointer<QThread> thread = worker.thread();
    worker.call(&Probe::wedge);
    QVERIFY(probe.wedged.tryAcquire(1, 10000));

    LogCapture log;
    QVERIFY(!worker.stop(50));
    QCOMPARE(log.count(QStringLiteral("wedged nit se nije zaustavila za 50 ms"), QtWarningMsg), 1);
    QVERIFY(!worker.isRunning());
    QVERIFY(!WorkerThread::of(&probe));
    QVERIFY(thread);
    QCOMPARE(probe.thread(), thread.data());

    // Once it comes free it ends by itself, hands the object back and its thread object goes.
    probe.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 60000);
    QCOMPARE(probe.thread(), QThread::currentThread());
}

void tst_WorkerThread::ownerStopsBeforeTheLeafGoes()
{
    Leaf::backHome = false;
    Leaf::stillRun = true;
    auto *leaf = new Leaf;
    leaf->setObjectName(QStringLiteral("leaf"));
    QVERIFY(leaf->worker.start());
    QTRY_VERIFY_WITH_TIMEOUT(leaf->ticks.load() > 20, 60000);
    // What an owner does at the end: stop the worker, then delete.
    QVERIFY(WorkerThread::stopFor(leaf));
    delete leaf;
    QVERIFY(Leaf::backHome);
    QVERIFY(!Leaf::stillRun);
    // An object without a worker is stopped already.
    QObject plain;
    QVERIFY(WorkerThread::stopFor(&plain));
}

void tst_WorkerThread::deletingWhileRunning()
{
    for (int round = 0; round < 3; ++round) {
        auto *ticker = new Ticker;
        QVERIFY(ticker->worker.start());
        QTRY_VERIFY_WITH_TIMEOUT(ticker->ticks.load() > 20, 60000);
        delete ticker;
    }
    // Deleted in its own thread: the thread ends after it and its thread object goes.
    auto *ticker = new Ticker;
    QVERIFY(ticker->worker.start());
    QPointer<QThread> thread = ticker->worker.thread();
    QPointer<Ticker> guard = ticker;
    QTRY_VERIFY_WITH_TIMEOUT(ticker->ticks.load() > 20, 60000);
    ticker->worker.call([ticker] { ticker->deleteLater(); });
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull() && thread.isNull(), 60000);
}

void tst_WorkerThread::refusesAnObjectWithAParent()
{
    QObject parent;
    auto *child = new QObject(&parent);
    child->setObjectName(QStringLiteral("child"));
    LogCapture log;
    WorkerThread worker(child);
    QVERIFY(!worker.start());
    QVERIFY(!worker.isRunning());
    QCOMPARE(child->thread(), QThread::currentThread());
    QVERIFY(log.contains(QStringLiteral("child ne moze u svoju nit"), QtWarningMsg));
}

// A process-wide service first asked for from a worker thread still belongs to the application's thread.
void tst_WorkerThread::serviceMadeInAWorkerGoesToTheApplication()
{
    Probe host;
    host.setObjectName(QStringLiteral("host"));
    WorkerThread worker(&host);
    QVERIFY(worker.start());
    QObject *made = nullptr;
    bool moved = false;
    QSemaphore done;
    worker.call([&] {
        made = new QObject;
        moved = WorkerThread::toApplicationThread(made);
        done.release();
    });
    QVERIFY(done.tryAcquire(1, 10000));
    QVERIFY(moved);
    QCOMPARE(made->thread(), QCoreApplication::instance()->thread());
    delete made;
    QVERIFY(worker.stop());
}

void tst_WorkerThread::moveObjectRefusesWhatAWorkerRuns()
{
    Probe probe;
    probe.setObjectName(QStringLiteral("probe"));
    WorkerThread worker(&probe);
    QVERIFY(worker.start());
    QThread *running = worker.thread();
    LogCapture log;
    bool moved = true;
    QSemaphore done;
    worker.call([&] {
        moved = WorkerThread::moveObject(&probe, QCoreApplication::instance()->thread());
        done.release();
    });
    QVERIFY(done.tryAcquire(1, 10000));
    QVERIFY(!moved);
    QCOMPARE(probe.thread(), running);
    QVERIFY(log.contains(QStringLiteral("probe radi u svojoj niti"), QtWarningMsg));
    // The worker still brings it back.
    QVERIFY(worker.stop());
    QCOMPARE(probe.thread(), QThread::currentThread());

    QObject parent;
    auto *child = new QObject(&parent);
    QThread other;
    QVERIFY(!WorkerThread::moveObject(child, &other));
    QCOMPARE(child->thread(), QThread::currentThread());
}

QTEST_GUILESS_MAIN(tst_WorkerThread)
#include "tst_workerthread.moc"
