/*
 * Checks the parking sign's display, from the bytes of one frame to a display created from
 * database rows. A number given with setNumber() waits until something sends it: a direct
 * sendData(), the first send made by setInterval(), or a timer tick. Frames leave through the
 * sent() signal, which the tests wire to a fake device or to a serial port and then compare byte
 * for byte. In the last test a stock object supplies the number through a connection stored in the
 * database, with both ends found by registry path.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "logcapture.h"
#include "testdatabase.h"

#include "devicebytes.h"
#include "io/ports/serial/portserial.h"
#include "io/stock.h"
#include "lineport.h"
#include "parking/parking.h"
#include "parking/parkingdisplay.h"
#include "parking/proximitysensor.h"
#include "parking/twodoorlock.h"
#include "registry/objectmodel.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace {

// A display whose frames end up in line.writes(), in the order they were sent. The line is
// destroyed before the display, and Qt drops the connection with it.
struct DisplayOnLine
{
    DisplayOnLine()
    {
        // The object name is put straight before the message text in the log, which is why the
        // tests look for "Displejbroj" with no space.
        display.setObjectName(QStringLiteral("Displej"));
        QObject::connect(&display, &ParkingDisplay::sent, &line, &FakeDevice::write);
    }
    ParkingDisplay display;
    FakeDevice line;
};

} // namespace

class TestParkingDisplay : public QObject
{
    Q_OBJECT

private slots:
    // The registry is shared by the whole process, so its paths are dropped before the next test
    // registers its own.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void frames_data()
    {
        // Numbers are padded with spaces on the left to three characters: 5 gives 20 20 35. Longer
        // ones are not cut, so 1000 makes a frame of six bytes instead of five.
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("5") << 5 << hex("20 20 35 20 5A");
        QTest::newRow("42") << 42 << hex("20 34 32 20 5A");
        QTest::newRow("123") << 123 << hex("31 32 33 20 5A");
        QTest::newRow("999") << 999 << hex("39 39 39 20 5A");
        QTest::newRow("1000") << 1000 << hex("31 30 30 30 20 5A");
        QTest::newRow("12345") << 12345 << hex("31 32 33 34 35 20 5A");
        // Zero has an ending of its own, 43 20, where the other numbers end in 20 5A.
        QTest::newRow("0") << 0 << hex("20 20 30 43 20");
    }

    void frames()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, frame);
        DisplayOnLine d;
        d.display.setNumber(number);
        d.display.sendData();
        QCOMPARE(d.line.writes(), QList<QByteArray> { frame });
    }

    void negativeSendsNothing()
    {
        DisplayOnLine d;
        d.display.setNumber(-1);
        LogCapture log;
        d.display.sendData();
        QVERIFY(d.line.writes().isEmpty());
        QCOMPARE(log.count(QStringLiteral("Displejbroj na displeju nije postavljen"), QtWarningMsg), 1);
        // And at every tick.
        d.display.setInterval(20);
        // Three messages prove a tick: the sendData() above gives one, setInterval() sends at once
        // and gives the second, so the third has to come from the timer.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("broj na displeju nije postavljen")) >= 3, 60000);
        QVERIFY(d.line.writes().isEmpty());
    }

    void interval()
    {
        DisplayOnLine d;
        d.display.setNumber(5);
        QSignalSpy intervals(&d.display, &ParkingDisplay::intervalChanged);
        // Starting the interval sends the current number at once, without waiting 500 ms for the
        // first tick.
        d.display.setInterval(500);
        QCOMPARE(d.line.writes(), QList<QByteArray> { hex("20 20 35 20 5A") });
        // The same interval again is no change: no extra frame and no second signal.
        d.display.setInterval(500);
        QCOMPARE(d.line.writes().size(), 1);
        QCOMPARE(intervals.count(), 1);
        // Two changes between ticks: the next tick shows the last.
        d.display.setNumber(7);
        d.display.setNumber(8);
        QCOMPARE(d.line.writes().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(d.line.writes().size(), 2, 60000);
        QCOMPARE(d.line.writes().at(1), hex("20 20 38 20 5A"));
        d.display.setInterval(0);
        QCOMPARE(intervals.count(), 2);
        // The wait is longer than the old 500 ms interval, so a timer left running would have
        // added a third frame.
        QTest::qWait(700);
        QCOMPARE(d.line.writes().size(), 2);
    }

    void passThrough()
    {
        DisplayOnLine d;
        QSignalSpy received(&d.display, &ParkingDisplay::received);
        // Bytes read come out of received(); bytes written go to sent() unchanged, without being
        // framed as a number.
        d.display.read("ok");
        QCOMPARE(received.count(), 1);
        d.display.write("raw");
        QCOMPARE(d.line.writes(), QList<QByteArray> { "raw" });
    }

    // A thread without an event loop cannot run the timer: the interval stays as it was.
    void timerThatCannotStart()
    {
        QStringList messages;
        // The results start at -1, so the expected zeros must have been assigned inside the
        // thread. They are compared after join(), because a failed check inside the lambda would
        // leave just the lambda.
        int interval = -1;
        int signals_ = -1;
        std::thread([&] {
            ParkingDisplay display;
            display.setObjectName(QStringLiteral("Displej"));
            QSignalSpy intervals(&display, &ParkingDisplay::intervalChanged);
            LogCapture log;
            display.setInterval(500);
            messages.append(log.text());
            interval = display.getInterval();
            signals_ = intervals.count();
        }).join();
        QVERIFY(messages.join(QString()).contains(QStringLiteral("Displej ne moze se pokrenuti tajmer")));
        QCOMPARE(interval, 0);
        QCOMPARE(signals_, 0);
    }

    // The display's frames as the sign's end of a serial line reads them.
    void onASerialLine()
    {
        // The handler returns no output, so this end of the line listens and never answers.
        FakeDeviceLine line(9600, [](const QByteArray &) { return QList<FakeDeviceLine::Output>(); });
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600);
        port.start();
        // The port is open before the interval starts, because the check below wants the very
        // first frame at the start of what was heard.
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);
        ParkingDisplay display;
        connect(&display, &ParkingDisplay::sent, &port, &PortSerial::write);
        display.setNumber(17);
        display.setInterval(100);
        // A frame for 17 is five bytes, so ten bytes hold two frames: the immediate one and one
        // from a tick.
        QTRY_VERIFY_WITH_TIMEOUT(line.heard().size() >= 10, 60000);
        QVERIFY(line.heard().startsWith(" 17 Z 17 Z"));
        display.setInterval(0);
        port.close();
    }

    void fedByAStock_data() { TestDatabase::driverRows(); }

    // Created from table object by name and wired by object_connection: the place counter feeds the sign.
    void fedByAStock()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        ObjectModel *model = ObjectModel::instance();
        // The rows name their classes as text, so the classes are registered before loadTable()
        // creates objects from them.
        Parking::registerObjects();
        model->registerMetaObject(&Stock::staticMetaObject);
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                           "(1, '/stock', 'parking', 'Stock', 'Mjesta', 'capacity=100', 1), "
                           "(2, '/display', 'parking', 'ParkingDisplay', 'Displej', 'interval=60000', 1), "
                           "(3, '/sensor', 'parking', 'ProximitySensor', 'Senzor', 'address=66', 1), "
                           "(4, '/lock', 'parking', 'TwoDoorLock', 'Vrata', NULL, 1)")));
        // The leading 2 and 1 are the codes that Qt's SIGNAL() and SLOT() macros put before a
        // signature, so the strings can be used in a text-based connect.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) "
                           "VALUES (1, '/stock', '2vacantChanged(int)', '/display', '1setNumber(int)', 1)")));
        model->loadTable();
        model->loadConnections();
        model->configureObjects();
        auto *stock = qobject_cast<Stock *>(model->findObject(QStringLiteral("/stock")));
        auto *display = qobject_cast<ParkingDisplay *>(model->findObject(QStringLiteral("/display")));
        auto *sensor = qobject_cast<ProximitySensor *>(model->findObject(QStringLiteral("/sensor")));
        QVERIFY(stock && display && sensor);
        QVERIFY(qobject_cast<TwoDoorLock *>(model->findObject(QStringLiteral("/lock"))));
        QCOMPARE(sensor->getAddress(), 66);
        QCOMPARE(display->getInterval(), 60000);
        FakeDevice line;
        // The line is attached after configuration, so it holds just the frame sent below. The
        // configured interval of 60000 ms keeps ticks out of the way.
        connect(display, &ParkingDisplay::sent, &line, &FakeDevice::write);
        // With a capacity of 100, 97 occupied places leave 3 vacant, and that number reaches the
        // display through the stored connection.
        stock->setOccupied(97);
        QCOMPARE(display->getNumber(), 3);
        display->sendData();
        QCOMPARE(line.writes(), QList<QByteArray> { hex("20 20 33 20 5A") });
        model->shutdown();
    }
};

QTEST_GUILESS_MAIN(TestParkingDisplay)
#include "tst_parkingdisplay.moc"
