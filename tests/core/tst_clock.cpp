#include "core/clock.h"

#include <QTest>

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

    void steadyClockIsDrivenApart()
    {
        const qint64 start = Clock::elapsed();
        QVERIFY(start >= 0);
        // Freezing the time of day does not stop the steady clock, and the other way round.
        Clock::setNow(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        QTRY_VERIFY_WITH_TIMEOUT(Clock::elapsed() > start, 10000);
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
