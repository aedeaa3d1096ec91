/*
 * Pins down when Timer and TimerAt fire, on a clock the tests set themselves. Clock::setNow()
 * fixes the current time, setTime() or setDelay() arms the timer, and the test reads the interval
 * in milliseconds instead of waiting for it. fire() stands in for the expiry where the re-arming
 * matters. Only the wait() tests let real time pass, and cleanup() gives the clock back after each
 * test.
 */
#include "core/clock.h"
#include "core/timerat.h"

#include <QSignalSpy>
#include <QTest>

static QDateTime at(const QString &time)
{
    return QDateTime(QDate(2026, 3, 10), QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
}

static void fire(TimerAt &timer)
{
    // QTimer::timeout is a private signal that other code can't emit directly, so it is invoked by
    // name. The connected slots run before this returns, because timer and caller share a thread.
    QMetaObject::invokeMethod(&timer, "timeout");
}

class TestTimer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }

    void dateTimeIsTheConstructionTime()
    {
        const QDateTime made = at(QStringLiteral("08:15:00.250"));
        Clock::setNow(made);
        Timer timer;
        QCOMPARE(timer.dateTime, made);
        // The clock moves on a minute, so a start, stop or wait that refreshed dateTime would
        // show.
        Clock::setNow(made.addSecs(60));
        timer.setInterval(5);
        timer.start();
        timer.stop();
        timer.setInterval(10);
        timer.wait();
        QCOMPARE(timer.dateTime, made);
        timer.dateTime = made.addSecs(30);
        timer.start();
        QCOMPARE(timer.dateTime, made.addSecs(30));
    }

    void timerProperties()
    {
        Timer timer;
        timer.setProperty("interval", 20);
        timer.setProperty("singleShot", true);
        QVERIFY(!timer.isActive());
        timer.setProperty("active", true);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.property("interval").toInt(), 20);
        timer.setProperty("active", false);
        QVERIFY(!timer.isActive());
    }

    void waitEndsOnTimeoutOrStop()
    {
        Timer timer;
        // Far longer than a busy machine delays the stop: only the stop can end the wait in half of it.
        timer.setInterval(60000);
        // This fires from the event loop that wait() runs, so the stop can't come before the wait
        // has begun.
        QTimer::singleShot(10, &timer, &Timer::stopWaiting);
        QElapsedTimer elapsed;
        elapsed.start();
        timer.wait();
        QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(timer.isActive()); // the stop ends the wait, not the timer
        QVERIFY(timer.isSingleShot());
        QVERIFY(timer.stoppedEarly());

        QSignalSpy timeouts(&timer, &QTimer::timeout);
        timer.setInterval(10);
        QEventLoop *loop = timer.findChild<QEventLoop *>();
        timer.wait();
        QCOMPARE(timer.findChild<QEventLoop *>(), loop);
        QVERIFY(timeouts.count() >= 1);
        // The mark left by the earlier stop must be cleared by a wait that ends on its timeout.
        QVERIFY(!timer.stoppedEarly());
    }

    void stopWaitingWithoutWait()
    {
        Timer timer;
        timer.setObjectName(QStringLiteral("t"));
        QTest::ignoreMessage(QtWarningMsg, "\"t\" funkcija stopWaiting nije izvrsena jer cekanje nije pokrenuto");
        timer.stopWaiting();
    }

    void scheduleNext_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("wait");
        QTest::newRow("a minute before") << "07:59:00.000"
                                         << "08:00:00.000" << 60000;
        // The time passed one second ago, so the next one is tomorrow: 86400000 - 1000 = 86399000.
        QTest::newRow("a second after") << "08:00:01.000"
                                        << "08:00:00.000" << 86399000;
        // A time equal to now is due at once, not in a day.
        QTest::newRow("exactly at") << "08:00:00.000"
                                    << "08:00:00.000" << 0;
        QTest::newRow("just before midnight") << "23:59:59.999"
                                              << "00:00:00.000" << 1;
    }

    void scheduleNext()
    {
        QFETCH(QString, now);
        QFETCH(QString, time);
        QFETCH(int, wait);
        Clock::setNow(at(now));
        TimerAt timer;
        QSignalSpy changed(&timer, &TimerAt::timeChanged);
        timer.setTime(QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
        QCOMPARE(changed.count(), 1);
        QVERIFY(timer.isActive());
        QVERIFY(timer.isSingleShot());
        QCOMPARE(timer.interval(), wait);
        // Qt's default coarse timer may be off by 5 percent, which is over an hour on a day's
        // wait.
        QCOMPARE(timer.timerType(), Qt::PreciseTimer);
    }

    void sameTimeDoesNotReschedule()
    {
        Clock::setNow(at(QStringLiteral("07:00:00.000")));
        TimerAt timer;
        timer.setTime(QTime(8, 0));
        Clock::setNow(at(QStringLiteral("07:30:00.000")));
        QSignalSpy changed(&timer, &TimerAt::timeChanged);
        timer.setTime(QTime(8, 0));
        QCOMPARE(changed.count(), 0);
        // Still the hour from 07:00 to 08:00; rescheduling at 07:30 would have given 1800000.
        QCOMPARE(timer.interval(), 3600000);
    }

    void delayWindow_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QTime>("delay");
        QTest::addColumn<int>("wait");
        // 08:10 lies between the time and the end of the window, so the missed call is made up
        // after 10 seconds.
        QTest::newRow("inside the window") << "08:10:00.000" << QTime(8, 0) << QTime(8, 30) << 10000;
        // The window is over, so the wait runs to 08:00 tomorrow: 23 h 20 min, or 84000000 ms.
        QTest::newRow("after the window") << "08:40:00.000" << QTime(8, 0) << QTime(8, 30) << 84000000;
        // A delay earlier than the time means the window ends the next day: 00:30 lies between
        // 23:00 and 01:00.
        QTest::newRow("across midnight") << "00:30:00.000" << QTime(23, 0) << QTime(1, 0) << 10000;
        QTest::newRow("empty window") << "08:00:00.000" << QTime(8, 0) << QTime(8, 0) << 0;
    }

    void delayWindow()
    {
        QFETCH(QString, now);
        QFETCH(QTime, time);
        QFETCH(QTime, delay);
        QFETCH(int, wait);
        Clock::setNow(at(now));
        TimerAt timer;
        timer.setTime(time);
        QSignalSpy changed(&timer, &TimerAt::delayChanged);
        timer.setDelay(delay);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(timer.interval(), wait);
    }

    void catchUpThenNextDay()
    {
        Clock::setNow(at(QStringLiteral("08:10:00.000")));
        TimerAt timer;
        timer.setTime(QTime(8, 0));
        timer.setDelay(QTime(8, 30));
        QCOMPARE(timer.interval(), 10000);
        Clock::setNow(at(QStringLiteral("08:10:10.000")));
        fire(timer);
        // 610000 ms is the 10 min 10 s since 08:00. Though 08:10:10 is still inside the window,
        // the timer goes on to tomorrow and does not catch up twice.
        QCOMPARE(timer.interval(), 86400000 - 610000);
        QVERIFY(timer.isActive());
    }

    void neverFiresTwiceForOneTime()
    {
        Clock::setNow(at(QStringLiteral("07:00:00.000")));
        TimerAt timer;
        timer.setTime(QTime(8, 0));
        // Fired a little early: the re-arm must not fire again a moment later.
        Clock::setNow(at(QStringLiteral("07:59:59.995")));
        fire(timer);
        QCOMPARE(timer.interval(), 86400000 + 5);
        Clock::setNow(at(QStringLiteral("08:00:00.000")));
        fire(timer);
        QCOMPARE(timer.interval(), 86400000);
    }

    void delayBeforeTime()
    {
        TimerAt timer;
        timer.setObjectName(QStringLiteral("d"));
        QSignalSpy changed(&timer, &TimerAt::delayChanged);
        // The delay is stored and announced even without a time, but nothing is armed.
        QTest::ignoreMessage(QtCriticalMsg, "\"d\"  Prvo treba podesiti time, pa zatim delay");
        timer.setDelay(QTime(8, 30));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!timer.isActive());
        timer.setDelay(QTime(8, 30));
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
