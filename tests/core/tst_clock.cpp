#include "core/clock.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }

    void frozenMoment()
    {
        const QDateTime moment(QDate(2021, 3, 4), QTime(5, 6, 7, 8));
        Clock::setNow(moment);
        QCOMPARE(Clock::now(), moment);
        QCOMPARE(Clock::today(), moment.date());
        QCOMPARE(Clock::time(), moment.time());
        Clock::reset();
        QVERIFY(Clock::now() != moment);
    }

    // Unfrozen, each call gives the system's local time of that moment, on any thread; what a caller does with
    // its copy does not reach the next caller.
    void runningClockFollowsTheSystemClock()
    {
        for (int i = 0; i < 1000; ++i) {
            const QDateTime before = QDateTime::currentDateTime();
            QDateTime now = Clock::now();
            const QDateTime after = QDateTime::currentDateTime();
            QVERIFY(before <= now && now <= after);
            QCOMPARE(now.timeSpec(), Qt::LocalTime);
            QCOMPARE(now.offsetFromUtc(), before.offsetFromUtc());
            now.setDate(QDate(2001, 1, 1));
            QVERIFY(Clock::now() >= after);
        }
        QDateTime before;
        QDateTime there;
        std::thread other([&]() {
            before = QDateTime::currentDateTime();
            there = Clock::now();
        });
        other.join();
        QVERIFY(there >= before && there <= QDateTime::currentDateTime());
    }

    // Threads asking at once each get the local time of their own moment, never another thread's older one.
    void runningClockOnThreadsAtOnce()
    {
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&wrong]() {
                for (int i = 0; i < 2000; ++i) {
                    const QDateTime before = QDateTime::currentDateTime();
                    const QDateTime now = Clock::now();
                    const QDateTime after = QDateTime::currentDateTime();
                    if (!(before <= now && now <= after) || now.timeSpec() != Qt::LocalTime)
                        ++wrong;
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    void steadyClockIsDrivenApart()
    {
        const qint64 start = Clock::elapsed();
        QVERIFY(start >= 0);
        // Freezing the time of day does not stop the steady clock, and the other way round.
        Clock::setNow(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        QTRY_VERIFY_WITH_TIMEOUT(Clock::elapsed() > start, 60000);
        Clock::setElapsed(42);
        QCOMPARE(Clock::elapsed(), qint64(42));
        QCOMPARE(Clock::now(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        Clock::setElapsed(100042);
        QCOMPARE(Clock::elapsed(), qint64(100042));
        Clock::reset();
        QVERIFY(Clock::elapsed() >= start);
        QVERIFY(Clock::elapsed() < 100042);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
