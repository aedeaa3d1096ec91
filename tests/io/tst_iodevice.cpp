/*
 * Checks the fault switches of FakeDevice and, through it, what drivers get from IODevice: the
 * interface cast, joining by registered path and the receive counters. Two FakeDevice objects play
 * port and driver, with connectIO() looking the port up in ObjectModel. That registry is shared by
 * all the tests, so cleanup() empties its path map.
 */
#include "fakedevice.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestIODevice : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, when the registered objects, locals of that function, are
    // already destroyed.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    // The fake line's faults, as drivers meet them on real ones.
    void fakeDeviceFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("healthy") << "" << true << 0 << QByteArray("ab");
        // Only the open reports an error; writes to the closed device are still recorded.
        QTest::newRow("refuses to open") << "refuseOpen" << false << 1 << QByteArray("ab");
        // One error for each of the two writes, and nothing recorded.
        QTest::newRow("fails writes") << "failWrites" << true << 2 << QByteArray();
        // A stalled write is silent: no error and no sent signal until it is released.
        QTest::newRow("stalls writes") << "stallWrites" << true << 0 << QByteArray();
    }

    void fakeDeviceFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, opens);
        QFETCH(int, errors);
        QFETCH(QByteArray, written);
        FakeDevice device;
        // An empty fault name leaves all three switches off.
        device.refuseOpen = fault == QLatin1String("refuseOpen");
        device.failWrites = fault == QLatin1String("failWrites");
        device.stallWrites = fault == QLatin1String("stallWrites");
        QSignalSpy failures(&device, &FakeDevice::error);
        QSignalSpy sent(&device, &FakeDevice::sent);
        QCOMPARE(device.open(), opens);
        QCOMPARE(device.isOpen(), opens);
        device.write("a");
        device.write("b");
        QCOMPARE(failures.count(), errors);
        QCOMPARE(device.written(), written);
        // Each write is one byte long, so the number of bytes equals the number of sent signals.
        QCOMPARE(sent.count(), written.size());
        if (device.stallWrites) {
            QCOMPARE(device.stalled(), (QList<QByteArray> { "a", "b" }));
            // Held writes go out in their original order, each with its own sent signal.
            device.releaseStalled();
            QCOMPARE(device.written(), QByteArray("ab"));
            QCOMPARE(sent.count(), 2);
            QVERIFY(device.stalled().isEmpty());
        }
    }

    void interfaceCast()
    {
        FakeDevice device;
        // The cast has to work by the plain name as well as by the interface identifier.
        QVERIFY(device.qt_metacast("IODevice"));
        QVERIFY(device.qt_metacast(IODevice_iid));
        QCOMPARE(static_cast<IODevice &>(device).ioObject(), &device);
    }

    void connectIOJoinsBothWays()
    {
        FakeDevice port;
        FakeDevice driver;
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), &port);
        driver.connectIO(QStringLiteral("/port"));

        // Writes of the driver go down to the port, and bytes fed to the port come up to the
        // driver.
        driver.write("ab");
        QCOMPARE(port.written(), QByteArray("ab"));
        QSignalSpy up(&driver, &FakeDevice::received);
        port.feed("cd");
        QCOMPARE(driver.reads(), QList<QByteArray> { QByteArray("cd") });

        // A second connectIO doubles both links.
        driver.connectIO(QStringLiteral("/port"));
        // Empties both records, so the counts of two come from the doubled links alone.
        port.clear();
        driver.clear();
        driver.write("x");
        port.feed("y");
        QCOMPARE(port.writes().size(), 2);
        QCOMPARE(driver.reads().size(), 2);
    }

    void connectIOFailures()
    {
        FakeDevice driver;
        driver.setObjectName(QStringLiteral("drv"));
        QTimer timer;
        timer.setObjectName(QStringLiteral("tmr"));
        ObjectModel::instance()->registerObject(QStringLiteral("/timer"), &timer);

        // An unknown path gives two messages, one from the registry and one from the driver.
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /none not found\"");
        QTest::ignoreMessage(QtCriticalMsg, "\"drv\" :  \"/none\"  nije pronadjen");
        driver.connectIO(QStringLiteral("/none"));
        // Here the path is found, but a QTimer does not implement the interface, so the message
        // gives the object's name and not its path.
        QTest::ignoreMessage(QtCriticalMsg, "\"drv\" :  \"tmr\"  nije klase IODevice,");
        driver.connectIO(QStringLiteral("/timer"));
    }

    void countersSkipEmptyAndPass32Bits()
    {
        FakeDevice device;
        // Empty data counts as no reception: neither the time nor the count may move.
        device.feed(QByteArray());
        QVERIFY(device.rxTime.isNull());
        QCOMPARE(device.rxCount, qint64(0));
        // 2147483648 is one more than a signed 32-bit count can hold; three more bytes must give
        // 2147483651 without wrapping.
        device.rxCount = qint64(1) << 31;
        device.feed("abc");
        QCOMPARE(device.rxCount, (qint64(1) << 31) + 3);
        QVERIFY(!device.rxTime.isNull());
    }
};

QTEST_GUILESS_MAIN(TestIODevice)
#include "tst_iodevice.moc"
