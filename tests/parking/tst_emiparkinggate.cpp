/*
 * Checks that a gate turns its commands into controller frames and takes its input lines from the
 * packets that come back. The first four tests use an in-memory line, where writes can be read
 * back and packets fed in by hand. The last one runs the same gate through a real serial port
 * object against a simulated controller, so there the results arrive later and have to be waited
 * for. In both setups the gate must be wired to its line before a command or packet means
 * anything.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "rampacontroller.h"

#include "devicebytes.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "parking/emiparkinggate.h"
#include "parking/rampa.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// The gate is named before it is wired, and the name is expected to show up on its inner
// controller as well.
struct GateOnLine
{
    GateOnLine()
    {
        gate.setObjectName(QStringLiteral("izlaz"));
        wireToPort(gate, line);
    }
    EmiParkingGate gate;
    FakeDevice line;
};

} // namespace

class TestEmiParkingGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }

    void controllerCarriesTheName()
    {
        GateOnLine g;
        QCOMPARE(g.gate.controller()->parent(), &g.gate);
        QCOMPARE(g.gate.controller()->objectName(), QStringLiteral("izlaz"));
    }

    // An empty frame means the command must write nothing. The semaphore column is the output's
    // character afterwards: 1 after red, 0 after green, and a question mark while no colour has
    // been commanded.
    void commandsGoToTheController_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("semaphore");
        QTest::newRow("send open") << "sendOpen" << hex("AA 55 10 00 01 02 03 FF 00 02") << "?";
        QTest::newRow("send close") << "sendClose" << hex("AA 55 10 00 01 02 03 F6 00 02") << "?";
        QTest::newRow("red") << "red" << hex("AA 55 10 00 01 02 03 ED FF FF") << "1";
        QTest::newRow("green") << "green" << hex("AA 55 10 00 01 02 03 ED 00 00") << "0";
        QTest::newRow("send check") << "sendCheck" << QByteArray() << "?";
        QTest::newRow("open") << "open" << QByteArray() << "?";
        QTest::newRow("close") << "close" << QByteArray() << "?";
    }

    void commandsGoToTheController()
    {
        QFETCH(QString, slot);
        QFETCH(QByteArray, frame);
        QFETCH(QString, semaphore);
        GateOnLine g;
        QVERIFY(QMetaObject::invokeMethod(&g.gate, slot.toLatin1().constData()));
        if (frame.isEmpty()) {
            QVERIFY(g.line.writes().isEmpty());
        } else {
            QCOMPARE(g.line.writes().size(), 1);
            // Only the first ten bytes are compared, so whatever follows them in the written frame
            // is not pinned down here.
            QCOMPARE(g.line.writes().at(0).left(10), frame);
        }
        QCOMPARE(QString(QLatin1Char(g.gate.semaphore()->charValue())), semaphore);
        if (slot == QLatin1String("open"))
            QCOMPARE(g.gate.command(), Barrier::cmdOpen);
    }

    void inputsCopiedFromThePacket()
    {
        GateOnLine g;
        // The four bits add up to 0x1D. Bit 0x02 is left out, which is why the button reads 0
        // while both loops and the safety input read 1.
        g.line.feed(RampaController::packet(0x10, 1, 1, 0xC0, 0x01 | 0x04 | 0x08 | 0x10));
        QCOMPARE(g.gate.gateOpen()->charValue(), '1');
        QCOMPARE(g.gate.gateClosed()->charValue(), '0');
        QCOMPARE(g.gate.gateSafety()->charValue(), '1');
        QCOMPARE(g.gate.frontLoop()->charValue(), '1');
        QCOMPARE(g.gate.passLoop()->charValue(), '1');
        QCOMPARE(g.gate.button()->charValue(), '0');
        // The gate never sets its own state from the lines.
        QCOMPARE(g.gate.state(), Barrier::stUnknown);

        QSignalSpy passed(&g.gate, &ParkingGate::carPassed);
        // Going from 0x1D to 0x01 clears 0x04, 0x08 and 0x10 while 0x01 stays set, and that change
        // must count as exactly one passed car.
        g.line.feed(RampaController::packet(0x10, 1, 1, 0xC0, 0x01));
        QCOMPARE(passed.count(), 1);
    }

    void buttonAsksForATicket()
    {
        GateOnLine g;
        QSignalSpy tickets(&g.gate, &ParkingGate::ticketRequest);
        g.line.feed(RampaController::packet(0x10, 1, 1, 0xC0, 0x02));
        // Bit 0x02 is still set here and just 0x20 is new, so a button held down across two
        // packets gives one ticket request, not two.
        g.line.feed(RampaController::packet(0x10, 1, 1, 0xC0, 0x02 | 0x20));
        QCOMPARE(tickets.count(), 1);
        QVERIFY(g.line.writes().isEmpty());
    }

    // The controller behind the gate on a serial line.
    void onASerialLine()
    {
        RampaController controller;
        // The callback holds a reference to the controller, so the controller is declared first
        // and outlives the line.
        FakeDeviceLine line(9600, [&controller](const QByteArray &bytes) { return controller.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600);
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        EmiParkingGate gate;
        gate.setObjectName(QStringLiteral("izlaz"));
        wireToPort(gate, port);
        gate.sendClose();
        QTRY_COMPARE_WITH_TIMEOUT(gate.gateClosed()->charValue(), '1', 60000);
        gate.red();
        QTRY_COMPARE_WITH_TIMEOUT(line.with([&controller] { return controller.frames.size(); }), 2, 60000);
        // Skipping seven bytes drops the AA 55 10 00 01 02 03 prefix and leaves the command with
        // its two data bytes. Index 1 is the red frame, since sendClose produced index 0.
        QCOMPARE(line.with([&controller] { return controller.frames.at(1).mid(7, 3); }), hex("ED FF FF"));
        port.close();
    }
};

QTEST_GUILESS_MAIN(TestEmiParkingGate)
#include "tst_emiparkinggate.moc"
