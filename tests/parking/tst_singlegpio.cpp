/*
 * Checks a simulated GPIO pin and two settings holders through their change signals. The pin runs
 * with no hardware behind it, so its effects are read from captured warnings and signal counts.
 * The holders show which setters accept a value and which stay silent when the same value comes
 * again.
 */
#include "logcapture.h"

#include "parking/piplc.h"
#include "parking/remotewiegand.h"
#include "parking/singlegpio.h"

#include <QSignalSpy>
#include <QTest>

class TestSingleGPIO : public QObject
{
    Q_OBJECT

private slots:
    void simulatedPin()
    {
        SingleGPIO pin;
        pin.setObjectName(QStringLiteral("sim"));
        QCOMPARE(pin.gpio(), -1);
        LogCapture log;
        QSignalSpy pins(&pin, &SingleGPIO::gpioChanged);
        pin.setGpio(4);
        pin.setGpio(4);
        QCOMPARE(pins.count(), 1);
        QCOMPARE(log.count(QStringLiteral("simGPIO Simulate setPinDir 4 false"), QtWarningMsg), 1);

        QSignalSpy values(&pin, &SingleGPIO::valueChanged);
        pin.setValue(false);
        pin.setTrue();
        pin.toggle();
        pin.setFalse();
        QCOMPARE(values.count(), 4);
        // Four writes run false, true, false, false: toggle() turns the true back and setFalse()
        // repeats it. Repeated values are therefore still written and announced, unlike a repeated
        // setGpio().
        QCOMPARE(log.count(QStringLiteral("simGPIO Simulacijafalse"), QtWarningMsg), 3);
        QCOMPARE(log.count(QStringLiteral("simGPIO Simulacijatrue"), QtWarningMsg), 1);

        // Inverting announces the held value once more and leaves it as it is.
        QSignalSpy inverted(&pin, &SingleGPIO::invertedChanged);
        pin.setInverted(true);
        pin.setInverted(true);
        QCOMPARE(inverted.count(), 1);
        QCOMPARE(values.count(), 5);
        QVERIFY(!pin.value());
    }

    void holders()
    {
        PiPLC plc;
        QCOMPARE(plc.address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(plc.port(), 8888);
        QSignalSpy ports(&plc, &PiPLC::portChanged);
        // setProperty() succeeds because the property can be written, yet the port stays 8888 and
        // no signal follows.
        QVERIFY(plc.setProperty("port", 9000));
        QCOMPARE(plc.port(), 8888);
        QCOMPARE(ports.count(), 0);
        QSignalSpy addresses(&plc, &PiPLC::addressChanged);
        plc.setAddress(QStringLiteral("pi.local"));
        plc.setAddress(QStringLiteral("pi.local"));
        QCOMPARE(addresses.count(), 1);

        RemoteWiegand reader;
        QCOMPARE(reader.ip(), QStringLiteral("127.0.0.1"));
        QSignalSpy first(&reader, &RemoteWiegand::gpio0Changed);
        reader.setGpio0(5);
        reader.setGpio0(5);
        reader.setGpio1(6);
        // Two equal writes give one signal, and the write to the second pin does not raise the
        // first pin's signal.
        QCOMPARE(first.count(), 1);
        QCOMPARE(reader.gpio1(), 6);
    }
};

QTEST_GUILESS_MAIN(TestSingleGPIO)
#include "tst_singlegpio.moc"
