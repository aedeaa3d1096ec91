/*
 * Sends real signals to the test's own process and checks that a live watcher reports each as one
 * Qt signal. Destroying the watcher must bring back the default action. While one watcher is
 * active, a second must stay idle.
 */
#include "app/signalwatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

// SIGTERM and SIGINT arrive as a signal in the event loop instead of ending the process.
class TestSignalWatcher : public QObject
{
    Q_OBJECT

    static bool defaultAction(int number)
    {
        // With a null new action, sigaction only reads the current handler and changes nothing.
        struct sigaction action = {};
        ::sigaction(number, nullptr, &action);
        return action.sa_handler == SIG_DFL;
    }

private slots:
    void signalReachesTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalReachesTheEventLoop()
    {
        QFETCH(int, number);
        {
            SignalWatcher watcher;
            // A failed check returns here, before kill could end the test process by the default
            // action.
            QVERIFY(watcher.isWatching());
            QSignalSpy received(&watcher, &SignalWatcher::signalReceived);
            QCOMPARE(::kill(::getpid(), number), 0);
            QVERIFY(received.wait(60000));
            QCOMPARE(received.count(), 1);
            QCOMPARE(received.first().first().toInt(), number);
        }
        // Gone, the watcher leaves the signals as it found them.
        QVERIFY(defaultAction(number));
    }

    void secondWatcherStaysIdle()
    {
        SignalWatcher first;
        // Announced before the second constructor runs, since the test fails if this warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "Signali se vec prate");
        SignalWatcher second;
        QVERIFY(first.isWatching());
        QVERIFY(!second.isWatching());
    }
};

QTEST_GUILESS_MAIN(TestSignalWatcher)
#include "tst_signalwatcher.moc"
