/*
 * Tests a proximity sensor that is polled with short addressed text frames, from a tilde to the
 * line end. Bytes fed to the line come back as near signals, as a write that clears the sensor's
 * latched flags, or as a log entry for a frame it cannot use. The flags let a visit between two
 * polls still produce its pair of signals, which the last test repeats over a serial port.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "logcapture.h"

#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "parking/proximitysensor.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

struct SensorOnLine
{
    explicit SensorOnLine(int address)
    {
        sensor.setObjectName(QStringLiteral("senzor"));
        sensor.setAddress(address);
        wireToPort(sensor, line);
        QObject::connect(&sensor, &ProximitySensor::nearChanged, &sensor, [this](bool near) { signals_.append(near); });
    }
    ProximitySensor sensor;
    FakeDevice line;
    // Holds the near signals in the order they came. The trailing underscore is needed because Qt
    // defines signals as a macro.
    QList<bool> signals_;
};

} // namespace

class TestProximitySensor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }

    void requests()
    {
        SensorOnLine s(66);
        s.sensor.readState();
        s.sensor.clearFlags();
        // Address 66 is the character B, so the frames start with ~B; s00 asks for the state and
        // s11 clears both flags.
        QCOMPARE(s.line.writes(), (QList<QByteArray> { "~Bs00\r\n", "~Bs11\r\n" }));
        QSignalSpy addresses(&s.sensor, &ProximitySensor::addressChanged);
        s.sensor.setAddress(66);
        QCOMPARE(addresses.count(), 0);
        QVERIFY(qobject_cast<IODevice *>(&s.sensor));
    }

    // Each case on a new sensor at address 66: the signals, the writes and the log.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<bool>>("near");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QString>("message");
        const QList<QByteArray> clear { "~Bs11\r\n" };
        // The first digit after s is the present state and the other two are latched flags. A set
        // flag is answered with the clear frame, while s100 has none set and causes no write.
        QTest::newRow("near") << QByteArray("~Bs100\r\n") << QList<bool> { true } << QList<QByteArray>() << "";
        QTest::newRow("near with both flags") << QByteArray("~Bs111\r\n") << QList<bool> { true } << clear << "";
        QTest::newRow("one latched flag") << QByteArray("~Bs010\r\n") << QList<bool>() << clear << "";
        // Both flags with a present state of 0 mean that something came and left since the last
        // poll, so true and false are signalled one after the other.
        QTest::newRow("came and went") << QByteArray("~Bs011\r\n") << QList<bool> { true, false } << clear << "";
        // The repeated flags give no second pair of signals, but each frame still gets its own
        // clear.
        QTest::newRow("the same flags again")
            << QByteArray("~Bs011\r\n~Bs011\r\n") << QList<bool> { true, false } << (clear + clear) << "";
        QTest::newRow("short s") << QByteArray("~Bs1\r\n") << QList<bool>() << QList<QByteArray>()
                                 << "senzorneispravna komanda ";
        QTest::newRow("long s") << QByteArray("~Bs1000\r\n") << QList<bool>() << QList<QByteArray>()
                                << "senzorneispravna komanda ";
        QTest::newRow("unknown command") << QByteArray("~Bq12\r\n") << QList<bool>() << QList<QByteArray>()
                                         << "senzor nepoznata komanda ";
        QTest::newRow("another address") << QByteArray("~As100\r\n") << QList<bool>() << QList<QByteArray>() << "";
        QTest::newRow("digits before a command")
            << QByteArray("~B12s100\r\n") << QList<bool> { true } << QList<QByteArray>() << "";
        QTest::newRow("two commands in a frame")
            << QByteArray("~Bs100t5\r\n") << QList<bool> { true } << QList<QByteArray>() << "senzor nepoznata komanda ";
        QTest::newRow("one byte at a time") << QByteArray("~Bs011\r\n") << QList<bool> { true, false } << clear << "";
        // The second tilde closes s100, which is applied. What follows has no start of its own, so
        // s000 is skipped and no false is signalled.
        QTest::newRow("a tilde ends a frame and starts none")
            << QByteArray("~Bs100~Bs000\r\n") << QList<bool> { true } << QList<QByteArray>() << "";
        // 0xC2 is 66 with the high bit set, so this row would signal near if the comparison
        // dropped that bit.
        QTest::newRow("address above 127 never matches")
            << QByteArray("~\xC2s100\r\n") << QList<bool>() << QList<QByteArray>() << "";
    }

    void answers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<bool>, near);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QString, message);
        SensorOnLine s(66);
        LogCapture log;
        // The row is picked out by its tag, so renaming the tag here or in the data would feed the
        // bytes in one piece again.
        if (QByteArray(QTest::currentDataTag()) == "one byte at a time") {
            for (const char byte : bytes)
                s.line.feed(QByteArray(1, byte));
        } else {
            s.line.feed(bytes);
        }
        QCOMPARE(s.signals_, near);
        QCOMPARE(s.line.writes(), writes);
        if (!message.isEmpty())
            QCOMPARE(log.count(message, QtDebugMsg), 1);
    }

    void setNearAlwaysEmits()
    {
        SensorOnLine s(65);
        s.sensor.setNear(true);
        // setNear() does not compare with the old value, unlike setAddress(), so the same state
        // twice gives two signals.
        s.sensor.setNear(true);
        QCOMPARE(s.signals_, (QList<bool> { true, true }));
    }

    void endlessCommandIsDropped()
    {
        SensorOnLine s(66);
        LogCapture log;
        s.line.feed("~Bs" + QByteArray(200, '1') + "\r\n");
        QCOMPARE(log.count(QStringLiteral("senzor predugacka komanda, odbacena"), QtWarningMsg), 1);
        QVERIFY(s.signals_.isEmpty());
        // The overlong command must not spoil the parser: the next ordinary frame is read as
        // usual.
        s.line.feed("~Bs100\r\n");
        QCOMPARE(s.signals_, QList<bool> { true });
    }

    // A sensor on a serial line answering its poll: a visit between two polls still reaches the listeners.
    void onASerialLine()
    {
        // Counts the state polls only; the clear frame has no s00 in it and gets no answer.
        int polls = 0;
        FakeDeviceLine line(9600, [&polls](const QByteArray &bytes) {
            QList<FakeDeviceLine::Output> out;
            if (bytes.contains("s00")) {
                // Gone and back between the polls, then near.
                out.append({ 5, ++polls == 1 ? QByteArray("~Bs011\r\n") : QByteArray("~Bs100\r\n") });
            }
            return out;
        });
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600);
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);
        ProximitySensor sensor;
        sensor.setAddress('B');
        wireToPort(sensor, port);
        QSignalSpy near(&sensor, &ProximitySensor::nearChanged);
        sensor.readState();
        // The first answer, s011, gives two signals. The spy is never reset, so the near from the
        // second poll makes three.
        QTRY_COMPARE_WITH_TIMEOUT(near.count(), 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(line.heard(), QByteArray("~Bs00\r\n~Bs11\r\n"), 60000);
        sensor.readState();
        QTRY_COMPARE_WITH_TIMEOUT(near.count(), 3, 60000);
        QVERIFY(sensor.getNear());
        port.close();
    }
};

QTEST_GUILESS_MAIN(TestProximitySensor)
#include "tst_proximitysensor.moc"
