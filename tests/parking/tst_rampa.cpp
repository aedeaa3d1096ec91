/*
 * Tests a barrier controller driven by binary frames that carry a sequence pair and end in a CRC.
 * Packets fed to the line set the barrier state, the loops, the button and the sequence, and may
 * be acknowledged at once; commands and polls go the other way. The roll call compares the wanted
 * command with the last reported flags and sends what is needed, so tests feed a packet first and
 * call rollCall() after. The last test runs the same exchange over a serial port against a
 * simulated controller.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "logcapture.h"
#include "rampacontroller.h"

#include "core/clock.h"
#include "devicebytes.h"
#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "parking/inductionloop.h"
#include "parking/rampa.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// A controller on an in-memory line: the frames it writes, one per write.
struct RampaOnLine
{
    RampaOnLine()
    {
        rampa.setObjectName(QStringLiteral("rampa"));
        wireToPort(rampa, line);
    }
    // The defaults a = b = 1 keep the sequence at its initial 1 and call for no acknowledgement,
    // so a test sees just the writes it causes itself.
    void packet(uchar outputs, uchar inputs, uchar a = 1, uchar b = 1, uchar source = 0x10, uchar status = 0)
    {
        line.feed(RampaController::packet(source, a, b, outputs, inputs, 0, status));
    }

    Rampa rampa;
    FakeDevice line;
};

const uchar outputsIdle = 0xC0; // open and close outputs off, not available

} // namespace

class TestRampa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }
    void cleanup() { Clock::reset(); }

    void newController()
    {
        Rampa rampa;
        QCOMPARE(rampa.sequence(), uchar(1));
        // The output flags must be false as well before the first packet, although a zero bit in
        // the outputs byte means that the open or close output is on.
        for (const char *flag : { "gateIsOpen", "gateIsClosed", "gateSafety", "button", "accessSensor", "passSensor",
                                  "outOpen", "outClose", "outAvailable" })
            QCOMPARE(rampa.property(flag).toBool(), false);
        QVERIFY(qobject_cast<IODevice *>(&rampa));
        QCOMPARE(rampa.accessLoop()->objectName(), QStringLiteral("TasterPetlja"));
        QCOMPARE(rampa.passLoop()->objectName(), QStringLiteral("ProlazPetlja"));
        // Not Qt children: the registry does not list them under the controller.
        QVERIFY(rampa.findChildren<InductionLoop *>().isEmpty());

        QSignalSpy changed(&rampa, &Rampa::buttonChanged);
        QVERIFY(rampa.setProperty("button", true));
        QVERIFY(rampa.setProperty("button", true));
        QCOMPARE(changed.count(), 1);
    }

    // Host frames with the sequence they are built at.
    void hostFrames_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("frame");
        // A poll is AA 55, destination 10, source 00, the sequence, the sequence plus one, and two
        // CRC bytes.
        QTest::newRow("poll at 1") << 1 << "rollCall" << hex("AA 55 10 00 01 02 E1 0B");
        QTest::newRow("poll at 2") << 2 << "rollCall" << hex("AA 55 10 00 02 03 00 30");
        // A command adds a length byte, here 03, and that many data bytes between the sequence
        // pair and the CRC.
        QTest::newRow("pulse close at 2") << 2 << "pulseClose" << hex("AA 55 10 00 02 03 03 F6 00 02 9C DA");
        QTest::newRow("red at 2") << 2 << "red" << hex("AA 55 10 00 02 03 03 ED FF FF 05 A5");
        // The length is given because the text holds zero bytes. These rows list the six bytes
        // before the CRC; at 255 the second sequence byte wraps to 00.
        QTest::newRow("poll at 0") << 0 << "rollCall" << QByteArray("\xAA\x55\x10\x00\x00\x01", 6);
        QTest::newRow("poll at 255") << 255 << "rollCall" << QByteArray("\xAA\x55\x10\x00\xFF\x00", 6);
    }

    void hostFrames()
    {
        QFETCH(int, sequence);
        QFETCH(QString, slot);
        QFETCH(QByteArray, frame);
        RampaOnLine r;
        // check() writes nothing itself; it makes the next rollCall() send a poll, and the request
        // outlasts a packet that arrives in between.
        r.rampa.check();
        if (sequence != 1) {
            // The controller's b sets the host's sequence; a == b needs no acknowledgement.
            r.packet(outputsIdle, 0, uchar(sequence), uchar(sequence));
            QVERIFY(r.line.writes().isEmpty());
        }
        QVERIFY(QMetaObject::invokeMethod(&r.rampa, slot.toLatin1().constData()));
        QCOMPARE(r.line.writes().size(), 1);
        const QByteArray written = r.line.writes().at(0);
        QCOMPARE(written.left(frame.size()), frame);
        // Running the CRC over a frame together with its own CRC bytes gives 0, which also checks
        // the rows that list no CRC.
        QCOMPARE(CRCCalc::CRC16MCURampa(written), quint16(0));
        // A frame built at 0 leaves the sequence at 1.
        QCOMPARE(r.rampa.sequence(), uchar(sequence == 0 ? 1 : sequence));
    }

    void commandBytes_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("command");
        // The first byte selects the target: FF the open output, F6 the close output, ED the
        // light. The two bytes after it are not uniform, since holding open ends in 00 and holding
        // close in FF.
        QTest::newRow("hold open") << "holdOpen" << hex("FF FF 00");
        QTest::newRow("stop open") << "stopOpen" << hex("FF 00 00");
        QTest::newRow("pulse open") << "pulseOpen" << hex("FF 00 02");
        QTest::newRow("hold close") << "holdClose" << hex("F6 FF FF");
        QTest::newRow("stop close") << "stopClose" << hex("F6 00 00");
        QTest::newRow("pulse close") << "pulseClose" << hex("F6 00 02");
        QTest::newRow("red") << "red" << hex("ED FF FF");
        QTest::newRow("green") << "green" << hex("ED 00 00");
    }

    void commandBytes()
    {
        QFETCH(QString, slot);
        QFETCH(QByteArray, command);
        RampaOnLine r;
        QVERIFY(QMetaObject::invokeMethod(&r.rampa, slot.toLatin1().constData()));
        QCOMPARE(r.line.writes().size(), 1);
        const QByteArray frame = r.line.writes().at(0);
        QCOMPARE(frame.size(), 12);
        // A new controller is at sequence 1, hence 01 02, followed by the data length 03. The
        // command therefore sits at offset 7, where other tests cut it out too.
        QCOMPARE(frame.left(7), hex("AA 55 10 00 01 02 03"));
        QCOMPARE(frame.mid(7, 3), command);
        QCOMPARE(CRCCalc::CRC16MCURampa(frame), quint16(0));
    }

    void packetIsAcknowledgedAndApplied()
    {
        RampaOnLine r;
        QSignalSpy states(&r.rampa, &Barrier::stateChanged);
        QSignalSpy lpt(&r.rampa, &Rampa::StanjeLPT);
        // Source 11, a = 03, b = 04 and five data bytes: outputs 20, inputs 01, a two-byte value
        // and a status. In outputs 20 the bits 0x80 and 0x40 are clear, so both outputs are on,
        // and 0x20 is set, so they are available.
        r.line.feed(hex("AA 55 00 11 03 04 05 20 01 00 00 00 E0 9A"));
        // The answer goes back to source 11 and takes b as the new sequence in both places, 04 04,
        // with three zero data bytes.
        QCOMPARE(r.line.writes(), QList<QByteArray> { hex("AA 55 11 00 04 04 03 00 00 00 FA 0A") });
        QCOMPARE(r.rampa.sendBuffer(), hex("AA 55 11 00 04 04 03 00 00 00 FA 0A"));
        QCOMPARE(r.rampa.state(), Barrier::stOpen);
        QCOMPARE(states.count(), 1);
        QVERIFY(r.rampa.getOutAvailable());
        QVERIFY(r.rampa.getOutClose());
        QVERIFY(r.rampa.getOutOpen());
        QVERIFY(r.rampa.getGateIsOpen());
        QVERIFY(!r.rampa.getGateIsClosed());
        QCOMPARE(lpt.count(), 1);

        r.line.clear();
        r.rampa.check();
        QVERIFY(r.line.writes().isEmpty());
        r.rampa.rollCall();
        // The poll is addressed to 10 again, not to the source of the last packet, and continues
        // from the acknowledged sequence with 04 05.
        QCOMPARE(r.line.writes(), QList<QByteArray> { hex("AA 55 10 00 04 05 E6 01") });
    }

    // Frames that never reach the handler: nothing is sent and nothing changes.
    void droppedFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pauseAfter");
        const QByteArray good = RampaController::packet(0x10, 3, 4, 0x20, 0x01);
        QByteArray badCrc = good;
        // Byte 12 is the first of the two CRC bytes in a 14-byte packet; one flipped bit is enough
        // to drop it.
        badCrc[12] = char(badCrc.at(12) ^ 0x01);
        QTest::newRow("250 ms pause after byte 5") << good << 6;
        QTest::newRow("bad CRC") << badCrc << -1;
        QTest::newRow("source 0x12") << RampaController::packet(0x12, 3, 4, 0x20, 0x01) << -1;
        // The second AA is not taken as a new frame start, so the 55 after it and the rest of the
        // packet are skipped.
        QTest::newRow("second byte not 0x55") << QByteArray("\xAA\xAA") + good.mid(1) << -1;
        // The length byte claims 0x40 = 64 data bytes. The filler has no AA in it, so nothing
        // after the dropped header can start a new frame.
        QTest::newRow("data length past the buffer")
            << QByteArray("\xAA\x55\x00\x10\x03\x04\x40", 7) + QByteArray(70, '\x01') << -1;
    }

    void droppedFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pauseAfter);
        RampaOnLine r;
        QSignalSpy lpt(&r.rampa, &Rampa::StanjeLPT);
        Clock::setElapsed(1000);
        if (pauseAfter > 0) {
            r.line.feed(bytes.left(pauseAfter));
            Clock::setElapsed(1250);
            r.line.feed(bytes.mid(pauseAfter));
        } else {
            r.line.feed(bytes);
        }
        // The packets built with a = 3 and b = 4 would be acknowledged if accepted, so an empty
        // line shows that the handler did not run.
        QVERIFY(r.line.writes().isEmpty());
        QCOMPARE(lpt.count(), 0);
        QCOMPARE(r.rampa.state(), Barrier::stUnknown);
        QCOMPARE(r.rampa.sequence(), uchar(1));
        // The parser is back at a frame start: the next good packet is taken.
        r.line.feed(RampaController::packet(0x10, 3, 4, 0x20, 0x01));
        QCOMPARE(lpt.count(), 1);
        QCOMPARE(r.rampa.state(), Barrier::stOpen);
    }

    void pauseWithinTheGapKeepsTheFrame()
    {
        RampaOnLine r;
        QSignalSpy lpt(&r.rampa, &Rampa::StanjeLPT);
        const QByteArray good = RampaController::packet(0x10, 1, 1, 0x20, 0x02);
        Clock::setElapsed(1000);
        r.line.feed(good.left(6));
        Clock::setElapsed(1200);
        // 1200 - 1000 = 200 ms between two bytes is still accepted, while the 250 ms in
        // droppedFrames() is not.
        r.line.feed(good.mid(6));
        QCOMPARE(lpt.count(), 1);
        QCOMPARE(r.rampa.state(), Barrier::stClosed);
    }

    void shortPacketIsAHandlingFailure()
    {
        RampaOnLine r;
        // The length 02 covers outputs and inputs but no value or status. The CRC is right, so the
        // frame passes the parser and fails in the handler.
        QByteArray shortPacket = hex("AA 55 00 10 01 01 02 20 01");
        const quint16 crc = CRCCalc::CRC16MCURampa(shortPacket);
        // The CRC goes on the wire low byte first.
        shortPacket.append(char(crc & 0xFF)).append(char(crc >> 8));
        QSignalSpy lpt(&r.rampa, &Rampa::StanjeLPT);
        LogCapture log;
        r.line.feed(shortPacket);
        QCOMPARE(log.count(QStringLiteral("Greska obrade MC Paketa "), QtCriticalMsg), 1);
        QCOMPARE(lpt.count(), 0);
        r.line.feed(RampaController::packet(0x10, 1, 1, 0x20, 0x01));
        QCOMPARE(lpt.count(), 1);
    }

    void restartIsLogged()
    {
        RampaOnLine r;
        LogCapture log;
        // A packet with a and b both 0 is how a restarted controller shows itself: the host takes
        // over sequence 0 and sends no acknowledgement.
        r.packet(outputsIdle, 0, 0, 0);
        QCOMPARE(log.count(QStringLiteral("rampa Reset "), QtCriticalMsg), 1);
        QCOMPARE(r.rampa.sequence(), uchar(0));
        QVERIFY(r.line.writes().isEmpty());
    }

    void limitsSetTheState_data()
    {
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("state");
        QTest::newRow("open limit") << 0x01 << int(Barrier::stOpen);
        QTest::newRow("closed limit") << 0x02 << int(Barrier::stClosed);
        // The closed limit wins when both are set, and with neither the state stays as the first
        // packet left it.
        QTest::newRow("both limits") << 0x03 << int(Barrier::stClosed);
        QTest::newRow("no limit") << 0x00 << int(Barrier::stClosed);
    }

    void limitsSetTheState()
    {
        QFETCH(int, inputs);
        QFETCH(int, state);
        RampaOnLine r;
        r.packet(outputsIdle, 0x02);
        r.packet(outputsIdle, uchar(inputs));
        QCOMPARE(int(r.rampa.state()), state);
        QCOMPARE(r.rampa.getGateSafety(), false);
        // Bit 0x04 reports the safety input and can come together with any of the limit values
        // above.
        r.packet(outputsIdle, uchar(inputs | 0x04));
        QVERIFY(r.rampa.getGateSafety());
    }

    void loops()
    {
        RampaOnLine r;
        QSignalSpy passed(&r.rampa, &Rampa::passed);
        QSignalSpy accessIn(r.rampa.accessLoop(), &InductionLoop::objectIn);
        QSignalSpy accessOut(r.rampa.accessLoop(), &InductionLoop::objectOut);
        QSignalSpy passIn(r.rampa.passLoop(), &InductionLoop::objectIn);
        QSignalSpy passOut(r.rampa.passLoop(), &InductionLoop::objectOut);

        r.packet(outputsIdle, 0x01);
        QCOMPARE(accessOut.count(), 1); // the first packet with a free loop
        r.packet(outputsIdle, 0x01);
        QCOMPARE(accessOut.count(), 1);
        // Bit 0x08 is the access loop and 0x10 the pass loop; both become occupied while the open
        // limit 0x01 is set.
        r.packet(outputsIdle, 0x01 | 0x08 | 0x10);
        QCOMPARE(accessIn.count(), 1);
        QCOMPARE(passIn.count(), 1);
        QVERIFY(r.rampa.getPassSensor());
        r.packet(outputsIdle, 0x01);
        // A vehicle has passed when the pass loop clears while the barrier is at the open limit.
        QCOMPARE(passed.count(), 1);
        QCOMPARE(passOut.count(), 1);
        QCOMPARE(accessOut.count(), 2);

        // The pass loop clearing under the closed limit is no vehicle that passed.
        r.packet(outputsIdle, 0x02 | 0x10);
        r.packet(outputsIdle, 0x02);
        QVERIFY(!r.rampa.getPassSensor());
        QCOMPARE(passed.count(), 1);
        QCOMPARE(passOut.count(), 1);
    }

    void buttonPresses_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("safe");
        QTest::addColumn<QString>("message");
        // The button is signalled with or without the access loop, but buttonSafe needs the loop
        // to be occupied.
        QTest::newRow("with the loop") << false << true << 3 << 3 << "rampapritisnut taster sa aktivnom petljom";
        QTest::newRow("without the loop") << false << false << 3 << 0 << "rampapritisnut taster bez aktivne petlje";
        QTest::newRow("while opening") << true << true << 0 << 0
                                       << "rampa taster nije aktivan za vrijeme otvaranja kapije";
    }

    void buttonPresses()
    {
        QFETCH(bool, opening);
        QFETCH(bool, loop);
        QFETCH(int, buttons);
        QFETCH(int, safe);
        QFETCH(QString, message);
        RampaOnLine r;
        // With an open command pending the presses are logged but neither signal is sent, even
        // though the packets still report the closed limit.
        if (opening)
            r.rampa.setCommand(Barrier::cmdOpen);
        QSignalSpy button(&r.rampa, &Rampa::button);
        QSignalSpy buttonSafe(&r.rampa, &Rampa::buttonSafe);
        LogCapture log;
        // The button is held over three packets and counts in each of them: the signals follow the
        // reports, not the change from released to pressed.
        for (int i = 0; i < 3; ++i)
            r.packet(outputsIdle, uchar(0x02 | 0x20 | (loop ? 0x08 : 0)));
        QVERIFY(r.rampa.getButton());
        QCOMPARE(button.count(), buttons);
        QCOMPARE(buttonSafe.count(), safe);
        QCOMPARE(log.count(message), 3);
        r.packet(outputsIdle, 0x02);
        QVERIFY(!r.rampa.getButton());
    }

    void status_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("lpt");
        // With no status bit set the result is 0x41, because bits 5 and 3 act inverted: setting
        // bit 5 removes 0x01 and setting bit 3 removes 0x40. Bits 4, 6 and 7 act directly and add
        // 0x02, 0x08 and 0x20.
        QTest::newRow("all clear") << 0x00 << 0x41;
        QTest::newRow("bit 5 set") << 0x20 << 0x40;
        QTest::newRow("bit 4") << 0x10 << 0x43;
        QTest::newRow("bit 6") << 0x40 << 0x49;
        QTest::newRow("bit 7") << 0x80 << 0x61;
        QTest::newRow("bit 3") << 0x08 << 0x01;
        QTest::newRow("unused bits") << 0x07 << 0x41;
    }

    void status()
    {
        QFETCH(int, status);
        QFETCH(int, lpt);
        RampaOnLine r;
        QSignalSpy spy(&r.rampa, &Rampa::StanjeLPT);
        r.line.feed(RampaController::packet(0x10, 1, 1, outputsIdle, 0x02, 0x1234, uchar(status)));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(spy.at(0).at(0).value<uchar>()), lpt);
        QCOMPARE(r.rampa.value(), quint16(0x1234));
    }

    // The roll call by command and reported flags: the command frames it sends, in order.
    void rollCall_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QList<QByteArray>>("commands");
        const QByteArray holdOpen = hex("FF FF 00"), stopOpen = hex("FF 00 00");
        const QByteArray holdClose = hex("F6 FF FF"), stopClose = hex("F6 00 00");
        const int O = Barrier::cmdOpen, C = Barrier::cmdClose, P = Barrier::cmdPass;
        // outputs: 0x80 clear = open output on, 0x40 clear = close output on.
        QTest::newRow("open, closed") << O << 0xC0 << 0x02 << QList<QByteArray> { holdOpen };
        // Outputs 0x80 leave bit 0x40 clear, so the close output is on and is stopped first; the
        // open output is stopped as well because the barrier is already open.
        QTest::newRow("open, open limit, close output on")
            << O << 0x80 << 0x01 << QList<QByteArray> { stopClose, stopOpen };
        // Both limits read as closed, so the open output is still held.
        QTest::newRow("open, both limits") << O << 0xC0 << 0x03 << QList<QByteArray> { holdOpen };
        QTest::newRow("pass, closed") << P << 0xC0 << 0x02 << QList<QByteArray> { holdOpen };
        // The opposite output is released before the wanted one is held, so the order of the two
        // frames matters.
        QTest::newRow("close, open limit, open output on")
            << C << 0x40 << 0x01 << QList<QByteArray> { stopOpen, holdClose };
        // The stop is sent even though 0xC0 already reports the close output as off.
        QTest::newRow("close, closed limit") << C << 0xC0 << 0x02 << QList<QByteArray> { stopClose };
        QTest::newRow("close, no limit") << C << 0xC0 << 0x00 << QList<QByteArray> { holdClose };
    }

    void rollCall()
    {
        QFETCH(int, command);
        QFETCH(int, outputs);
        QFETCH(int, inputs);
        QFETCH(QList<QByteArray>, commands);
        RampaOnLine r;
        r.packet(uchar(outputs), uchar(inputs));
        r.rampa.setCommand(Barrier::Command(command));
        // Setting the command sends nothing by itself; the frames compared below all come from the
        // roll call.
        QVERIFY(r.line.writes().isEmpty());
        r.rampa.rollCall();
        QList<QByteArray> sent;
        for (const QByteArray &frame : r.line.writes())
            sent.append(frame.mid(7, 3));
        QCOMPARE(sent, commands);
    }

    void passWaitsForTheRollCall()
    {
        RampaOnLine r;
        r.packet(0xC0, 0x02);
        // pass() only stores the command, so the caller has to run a roll call before the barrier
        // moves.
        r.rampa.pass();
        QCOMPARE(r.rampa.command(), Barrier::cmdPass);
        QVERIFY(r.line.writes().isEmpty());
        r.rampa.rollCall();
        QCOMPARE(r.line.writes().size(), 1);
        QCOMPARE(r.line.writes().at(0).mid(7, 3), hex("FF FF 00"));

        // open() and close() roll call at once.
        r.line.clear();
        r.rampa.close();
        QCOMPARE(r.line.writes().size(), 1);
        // The last packet reported the closed limit, so close() sends a stop for the close output
        // rather than a hold.
        QCOMPARE(r.line.writes().at(0).mid(7, 3), hex("F6 00 00"));
    }

    // The controller on a serial line: open drives it to the open limit, close back.
    void onASerialLine()
    {
        RampaController controller;
        FakeDeviceLine line(9600, [&controller](const QByteArray &bytes) { return controller.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600);
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        Rampa rampa;
        rampa.setObjectName(QStringLiteral("rampa"));
        wireToPort(rampa, port);
        rampa.check();
        // The first state comes from the poll that check() asked for. Without it the test would
        // have no known state before opening.
        rampa.rollCall();
        QTRY_COMPARE_WITH_TIMEOUT(rampa.state(), Barrier::stClosed, 60000);
        rampa.open();
        QTRY_COMPARE_WITH_TIMEOUT(rampa.state(), Barrier::stOpen, 60000);
        // The open output is still on at the limit, because no roll call has run since open() to
        // release it.
        QVERIFY(rampa.getOutOpen());
        rampa.close();
        QTRY_COMPARE_WITH_TIMEOUT(rampa.state(), Barrier::stClosed, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(rampa.getOutClose(), true, 60000);
        const QList<QByteArray> frames = line.with([&controller] { return controller.frames; });
        // Closing releases the open output first.
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames.at(1).mid(7, 3), hex("FF FF 00"));
        QCOMPARE(frames.at(2).mid(7, 3), hex("FF 00 00"));
        QCOMPARE(frames.at(3).mid(7, 3), hex("F6 FF FF"));
        port.close();
    }
};

QTEST_GUILESS_MAIN(TestRampa)
#include "tst_rampa.moc"
