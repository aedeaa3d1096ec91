#include "core/clock.h"
#include "core/logthrottle.h"

#include "logcapture.h"

#include <QLoggingCategory>
#include <QTest>

namespace {

Q_LOGGING_CATEGORY(lcThrottleTest, "kasa.throttletest")

} // namespace

class TestLogThrottle : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }

    // Lines of each cause past the burst of an interval are counted; the count is written once the interval ends,
    // after the last of them.
    void countsRepeats_data()
    {
        QTest::addColumn<int>("causes");
        QTest::addColumn<int>("linesPerCause");
        QTest::addColumn<int>("written");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("under the burst") << 1 << 3 << 3 << QStringList {};
        QTest::newRow("at the burst") << 1 << 5 << 5 << QStringList {};
        QTest::newRow("a flood of one cause")
            << 1 << 10000 << 6 << QStringList { QStringLiteral("line 0-9999 (ponovljeno 9995 puta)") };
        QTest::newRow("two causes are counted apart") << 2 << 8 << 12
                                                      << QStringList { QStringLiteral("line 0-7 (ponovljeno 3 puta)"),
                                                                       QStringLiteral("line 1-7 (ponovljeno 3 puta)") };
    }

    void countsRepeats()
    {
        QFETCH(int, causes);
        QFETCH(int, linesPerCause);
        QFETCH(int, written);
        QFETCH(QStringList, counts);
        Clock::setElapsed(1000);
        LogCapture log;
        LogThrottle throttle(50, 5);
        for (int i = 0; i < linesPerCause; ++i) {
            for (int c = 0; c < causes; ++c)
                throttle.log(QtWarningMsg, lcThrottleTest(), QString::number(c),
                             QStringLiteral("line %1-%2").arg(c).arg(i));
        }
        QCOMPARE(log.count(QStringLiteral("line "), QtWarningMsg), written - counts.size());
        // The interval ends: the counts come from the throttle's own timer.
        Clock::setElapsed(1100);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("line "), QtWarningMsg), written, 60000);
        for (const QString &count : counts)
            QCOMPARE(log.count(count, QtWarningMsg), 1);
    }

    // After an interval the next line of the cause is written again, the count of the last interval before it.
    void nextIntervalWritesAgain()
    {
        Clock::setElapsed(0);
        LogCapture log;
        LogThrottle throttle(10000, 1);
        for (int i = 0; i < 3; ++i)
            throttle.log(QtCriticalMsg, lcThrottleTest(), QStringLiteral("refused"),
                         QStringLiteral("refused %1").arg(i));
        QCOMPARE(log.count(QStringLiteral("refused"), QtCriticalMsg), 1);
        Clock::setElapsed(10000);
        throttle.log(QtCriticalMsg, lcThrottleTest(), QStringLiteral("refused"), QStringLiteral("refused 3"));
        const auto messages = log.messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(1).second, QStringLiteral("refused 2 (ponovljeno 2 puta)"));
        QCOMPARE(messages.at(2).second, QStringLiteral("refused 3"));
    }

    // Counts still held when the throttle goes are written.
    void countsWrittenAtTheEnd()
    {
        Clock::setElapsed(0);
        LogCapture log;
        {
            LogThrottle throttle(10000, 1);
            for (int i = 0; i < 4; ++i)
                throttle.log(QtDebugMsg, lcThrottleTest(), QStringLiteral("c"), QStringLiteral("connected"));
        }
        QCOMPARE(log.count(QStringLiteral("connected (ponovljeno 3 puta)"), QtDebugMsg), 1);
    }

    // The line reads as the debug stream writes the same values.
    void textAsTheDebugStream()
    {
        QCOMPARE(LogThrottle::text(QStringLiteral("srv"), "Socket connected ", QStringLiteral("::1")),
                 QStringLiteral("\"srv\" Socket connected  \"::1\""));
        QCOMPARE(LogThrottle::text(QByteArray("a\nb"), 5), QStringLiteral("\"a\\nb\" 5"));
    }
};

QTEST_GUILESS_MAIN(TestLogThrottle)
#include "tst_logthrottle.moc"
