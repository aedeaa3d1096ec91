/*
 * Checks how RemoteGPIO switches a pin through a pigpio daemon. To send a value it opens a
 * connection, writes one level and closes the connection again, and its own value changes only if
 * the write succeeds. Most tests use Pin, whose RecordingPigpio notes the calls as text and
 * returns chosen results. The last two let the real client library connect to a local port
 * instead.
 */
#include "fakepigpiod.h"
#include "logcapture.h"
#include "recordingpigpio.h"

#include "parking/remotegpio.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The client is declared first, so it outlives the gpio that uses it. The object name becomes the
// prefix of the expected log messages.
struct Pin
{
    Pin()
    {
        gpio.setObjectName(QStringLiteral("pin"));
        gpio.setClient(&client);
    }
    RecordingPigpio client;
    RemoteGPIO gpio;
};

} // namespace

class TestRemoteGPIO : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }

    // The sign of the number carries the inversion: -9 means pin 9, inverted. Going from -9 to 9
    // therefore changes only the inversion, so gpioChanged stays at one signal while
    // invertedChanged fires once.
    void negativePinInverts()
    {
        Pin p;
        QSignalSpy pins(&p.gpio, &RemoteGPIO::gpioChanged);
        QVERIFY(p.gpio.setProperty("gpio", -9));
        QCOMPARE(p.gpio.gpio(), 9);
        QVERIFY(p.gpio.inverted());
        QSignalSpy inverted(&p.gpio, &DigitalInput::invertedChanged);
        p.gpio.setGpio(9);
        QCOMPARE(p.gpio.gpio(), 9);
        QVERIFY(!p.gpio.inverted());
        QCOMPARE(pins.count(), 1);
        QCOMPARE(inverted.count(), 1);
    }

    // The write column holds connection handle, pin and level. On an inverted pin the level is
    // reversed, so turning on -9 writes 0 to pin 9. The log names the level written, while value()
    // keeps the logical state, true in that case.
    void writes_data()
    {
        QTest::addColumn<int>("gpio");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("message");
        QTest::newRow("inverted, on") << -9 << true << "write 0 9 0"
                                      << "pin Postavljena vrijednost false na pin9";
        QTest::newRow("inverted, off") << -9 << false << "write 0 9 1"
                                       << "pin Postavljena vrijednost true na pin9";
        QTest::newRow("plain, on") << 17 << true << "write 0 17 1"
                                   << "pin Postavljena vrijednost true na pin17";
    }

    void writes()
    {
        QFETCH(int, gpio);
        QFETCH(bool, on);
        QFETCH(QString, write);
        QFETCH(QString, message);
        Pin p;
        p.gpio.setGpio(gpio);
        p.gpio.setIp(QStringLiteral("10.0.0.7"));
        LogCapture log;
        if (on)
            p.gpio.turnOn();
        else
            p.gpio.turnOff();
        QCOMPARE(p.client.calls(), (QStringList { "start 10.0.0.7", write, "stop 0" }));
        QCOMPARE(log.count(message, QtDebugMsg), 1);
        QCOMPARE(p.gpio.value(), on);
        QCOMPARE(p.gpio.charValue(), on ? '1' : '0');
    }

    // A failed start ends the attempt, so neither write nor stop follows. After a refused write
    // the connection is open and must still be closed. In both cases the value stays unknown and
    // valueChanged is not sent.
    void failures_data()
    {
        QTest::addColumn<int>("startResult");
        QTest::addColumn<int>("writeResult");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        QTest::newRow("no daemon") << -2003 << 0 << QStringList { "start 127.0.0.1" }
                                   << "pinGreska povezivanja sa udaljenim Raspberry Pi -2003";
        QTest::newRow("write refused") << 0 << -41 << QStringList { "start 127.0.0.1", "write 0 4 1", "stop 0" }
                                       << "pinGreska -41 nije uspjelo postavljanje true na pin4";
    }

    void failures()
    {
        QFETCH(int, startResult);
        QFETCH(int, writeResult);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        Pin p;
        p.gpio.setGpio(4);
        p.client.startResult = startResult;
        p.client.writeResult = writeResult;
        QSignalSpy values(&p.gpio, &DigitalInput::valueChanged);
        LogCapture log;
        p.gpio.turnOn();
        QCOMPARE(p.client.calls(), calls);
        QCOMPARE(log.count(message, QtCriticalMsg), 1);
        QCOMPARE(values.count(), 0);
        QCOMPARE(p.gpio.charValue(), '?');
    }

    // sendValue connects only when there is a wish to send. The three calls at the end are start,
    // write and stop.
    void noWishNoConnection()
    {
        Pin p;
        p.gpio.setGpio(4);
        LogCapture log;
        p.gpio.sendValue();
        QVERIFY(p.client.calls().isEmpty());
        QCOMPARE(log.count(QStringLiteral("pinKonekcija se ne uspostavlja ako se vrijednost ne mijenja"), QtDebugMsg),
                 1);
        // A stored wish goes out only with sendValue.
        p.gpio.setWanted(true);
        QVERIFY(p.client.calls().isEmpty());
        p.gpio.sendValue();
        QCOMPARE(p.client.calls().size(), 3);
    }

    // With no pin set, a pulse is refused before anything starts: no connection is opened and the
    // timer stays idle.
    void pulseOnPinZero()
    {
        Pin p;
        LogCapture log;
        p.gpio.pulse();
        QCOMPARE(log.count(QStringLiteral("pinGpio nije ispravno postavljen"), QtCriticalMsg), 1);
        QVERIFY(p.client.calls().isEmpty());
        QVERIFY(!p.gpio.pulseTimer()->isActive());
    }

    // A pulse while one runs starts the timer again with its own interval: on, on, then off once.
    void pulsesRestartTheTimer()
    {
        Pin p;
        p.gpio.setGpio(5);
        // This interval is too long to end during the test, so the off write must come from the
        // second pulse. Three writes at three calls each make the 9 calls awaited below, and the
        // handle grows from 0 to 2 because each write has its own connection.
        p.gpio.pulse(60000);
        p.gpio.pulse(200);
        QCOMPARE(p.gpio.pulseTimer()->interval(), 200);
        QTRY_COMPARE_WITH_TIMEOUT(p.client.calls().size(), 9, 60000);
        QStringList writes = p.client.calls().filter(QStringLiteral("write"));
        QCOMPARE(writes, (QStringList { "write 0 5 1", "write 1 5 1", "write 2 5 0" }));
        QVERIFY(!p.gpio.pulseTimer()->isActive());
        QVERIFY(!p.gpio.value());
        QCOMPARE(RemoteGPIO::defaultPulseMs, 500);
    }

    // The real client library against a daemon on 127.0.0.1: one connection per write.
    void throughTheDaemon()
    {
        FakePigpiod daemon;
        QVERIFY(daemon.isValid());
        // The client library takes its port from this variable, so it must be set before the first
        // turnOn. It holds for the whole process and is removed at the end.
        qputenv("PIGPIO_PORT", QByteArray::number(daemon.port()));
        RemoteGPIO gpio;
        gpio.setObjectName(QStringLiteral("pin"));
        gpio.setGpio(-9);
        gpio.turnOn();
        const QList<FakePigpiod::Command> writes = daemon.commands(FakePigpiod::Write);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.at(0).p1, 9u);
        QCOMPARE(writes.at(0).p2, 0u);
        QVERIFY(gpio.value());
        // The daemon notices a closed connection only through the event loop, so this check has to
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(daemon.openConnections(), 0, 60000);
        gpio.turnOff();
        QCOMPARE(daemon.commands(FakePigpiod::Write).size(), 2);
        QCOMPARE(daemon.commands(FakePigpiod::Write).at(1).p2, 1u);
        QCOMPARE(daemon.connections(), 2);
        QVERIFY(!gpio.value());

        daemon.setResult(FakePigpiod::Write, -41);
        LogCapture log;
        gpio.turnOn();
        QCOMPARE(log.count(QStringLiteral("pinGreska -41 nije uspjelo postavljanje false na pin9"), QtCriticalMsg), 1);
        QVERIFY(!gpio.value());
        qunsetenv("PIGPIO_PORT");
    }

    void noDaemon()
    {
        // A short-lived daemon supplies a port number, and its destruction leaves that port with
        // no listener.
        quint16 closed;
        {
            FakePigpiod gone;
            closed = gone.port();
        }
        qputenv("PIGPIO_PORT", QByteArray::number(closed));
        RemoteGPIO gpio;
        gpio.setObjectName(QStringLiteral("pin"));
        gpio.setGpio(9);
        LogCapture log;
        gpio.turnOn();
        QCOMPARE(log.count(QStringLiteral("pinGreska povezivanja sa udaljenim Raspberry Pi"), QtCriticalMsg), 1);
        QCOMPARE(gpio.charValue(), '?');
        qunsetenv("PIGPIO_PORT");
    }
};

// Pins need no window, but the pulse timer and the sockets need the event loop of a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestRemoteGPIO)
#include "tst_remotegpio.moc"
