/*
 * Tests a parking gate that talks to its peer in short text payloads: u for inputs, i for outputs,
 * s for a status and a ? at the end for a question. On the in-memory line the clock is frozen and
 * payloads go straight to read(), because what the gate writes depends on the time and on what the
 * peer last reported. Later tests join the gate to a device found by path, and then to a scripted
 * peer through the tilde protocol and a serial port, with each object registered before an init
 * string names it.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "logcapture.h"
#include "tildepeer.h"

#include "core/clock.h"
#include "core/timer.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "io/ports/serial/portserial.h"
#include "io/protocols/tildeprotocol.h"
#include "parking/piparkinggate.h"
#include "registry/objectmodel.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDateTime start(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);

// A gate on an in-memory line, its clock frozen at the start: what it writes, one payload per write.
struct GateOnLine
{
    GateOnLine()
    {
        // The clock is frozen before the gate exists, so whatever time the gate takes on
        // construction or later is already the start.
        Clock::setNow(start);
        gate.reset(new PiParkingGate);
        gate->setObjectName(QStringLiteral("ulaz"));
        // Only the sending side is wired: the line records what the gate writes, and the tests
        // play the peer by calling read() themselves.
        QObject::connect(gate.get(), &PiParkingGate::sent, &line, &FakeDevice::write);
    }
    // Moves the frozen clock on from the start.
    static void at(int ms) { Clock::setNow(start.addMSecs(ms)); }
    QList<QByteArray> take()
    {
        const QList<QByteArray> writes = line.writes();
        line.clear();
        return writes;
    }

    FakeDevice line;
    std::unique_ptr<PiParkingGate> gate;
};

// Joins one character per input, so six inputs compare as one string such as 000110; an input the
// peer has not reported yet shows as a question mark.
QString lines(const QList<DigitalInput *> &list)
{
    QString text;
    for (const DigitalInput *line : list)
        text += QLatin1Char(line->charValue());
    return text;
}

} // namespace

class TestPiParkingGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }
    // Tests register stack objects in the one shared model, so the paths must go before a later
    // test can find a dead object there. The clock must run again too, because
    // noIntervalWaitsSingleShot() needs real time.
    void cleanup()
    {
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
    }

    void newGate()
    {
        PiParkingGate gate;
        QCOMPARE(gate.inputMask(), QStringLiteral("000110"));
        QCOMPARE(gate.peerStatus(), QStringLiteral("R"));
        QVERIFY(!gate.nextRollCall().isValid());
        QSignalSpy masks(&gate, &PiParkingGate::inputMaskChanged);
        QVERIFY(gate.setProperty("inputMask", QStringLiteral("1")));
        QVERIFY(gate.setProperty("inputMask", QStringLiteral("1")));
        QCOMPARE(masks.count(), 1);
    }

    // Peer payloads: inputs through the mask, outputs as the peer reports them, in the input list's order.
    void payloads_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<QString>("outputs");
        // A 1 in the mask inverts the input at that position: raw 000110 against mask 000110 gives
        // 000000, so a limit counts as set when the peer sends 0.
        QTest::newRow("limits inverted by default") << "000110" << QByteArray("u000110") << "000000"
                                                    << "???";
        QTest::newRow("both limits read as set") << "000110" << QByteArray("u000000") << "000110"
                                                 << "???";
        // Raw 100100 becomes 100010: the button at position 0 is not masked, the 1 at position 3
        // turns to 0, and the 0 at position 4 turns to 1, which is the closed limit.
        QTest::newRow("button, barrier closed") << "000110" << QByteArray("u100100") << "100010"
                                                << "???";
        QTest::newRow("no mask") << "000000" << QByteArray("u101010") << "101010"
                                 << "???";
        // The 2 and the 9 count as 1 like the 1 itself, while x and ? count as 0.
        QTest::newRow("non-digits count 0") << "000000" << QByteArray("u1x2?90") << "101010"
                                            << "???";
        QTest::newRow("short u field") << "000000" << QByteArray("u11") << "110000"
                                       << "???";
        QTest::newRow("short mask") << "11" << QByteArray("u000000") << "110000"
                                    << "???";
        QTest::newRow("outputs") << "000110" << QByteArray("i101") << "??????"
                                 << "101";
        // Outputs beyond the end of the field stay unknown, unlike inputs, which count as 0 there.
        QTest::newRow("short i field") << "000110" << QByteArray("i1") << "??????"
                                       << "1??";
        QTest::newRow("i field's characters as they come") << "000110" << QByteArray("i?0x") << "??????"
                                                           << "?0x";
        QTest::newRow("fields in any order") << "000000" << QByteArray("i010u000001s0") << "000001"
                                             << "010";
        QTest::newRow("first occurrence counts") << "000000" << QByteArray("u100000u011111") << "100000"
                                                 << "???";
        QTest::newRow("no field") << "000110" << QByteArray("x") << "??????"
                                  << "???";
    }

    void payloads()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArray, payload);
        QFETCH(QString, inputs);
        QFETCH(QString, outputs);
        GateOnLine g;
        g.gate->setInputMask(mask);
        QSignalSpy received(g.gate.get(), &PiParkingGate::received);
        g.gate->read(payload);
        QCOMPARE(received.count(), 1);
        QCOMPARE(lines(g.gate->inputs()), inputs);
        QCOMPARE(lines({ g.gate->openLine(), g.gate->closeLine(), g.gate->semaphore() }), outputs);
        // Reading makes the next roll call due at the current time, which is still the start; the
        // pulse tests use this to get past the one-second wait.
        QCOMPARE(g.gate->nextRollCall(), start);
        QVERIFY(g.line.writes().isEmpty());
    }

    // A question is answered before its fields act: the ticket request, then the state.
    void questionAnsweredFirst()
    {
        GateOnLine g;
        g.gate->read("u000100");
        QCOMPARE(g.gate->state(), Barrier::stClosed);
        QStringList events;
        QObject::connect(g.gate.get(), &PiParkingGate::sent, [&events](QByteArray b) { events << "sent " + b; });
        QObject::connect(g.gate.get(), &ParkingGate::ticketRequest, [&events] { events << "ticket"; });
        QObject::connect(g.gate.get(), &Barrier::stateChanged,
                         [&events](Barrier::State s) { events << Barrier::stateName(s); });
        // The button comes first in the input list and asks for a ticket; the raw limits 01 mask
        // to 10, the open limit, so stOpen follows.
        g.gate->read("u100010?");
        QCOMPARE(events, (QStringList { "sent s0", "ticket", "stOpen" }));
    }

    void limitsSetTheState_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("state");
        // With the default mask 000110, raw u000010 reads as 000100: position 3 is the open limit
        // and position 4 the closed one.
        QTest::newRow("open limit") << QByteArray() << QByteArray("u000010") << int(Barrier::stOpen);
        QTest::newRow("closed limit") << QByteArray() << QByteArray("u000100") << int(Barrier::stClosed);
        // Raw u000110 clears both limits. The direction then comes from the state before: leaving
        // the open limit means closing.
        QTest::newRow("open, then between")
            << QByteArray("u000010") << QByteArray("u000110") << int(Barrier::stClosing);
        QTest::newRow("closed, then between")
            << QByteArray("u000100") << QByteArray("u000000") << int(Barrier::stOpening);
        QTest::newRow("unknown stays") << QByteArray() << QByteArray("u000000") << int(Barrier::stUnknown);
    }

    void limitsSetTheState()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, state);
        GateOnLine g;
        if (!before.isEmpty())
            g.gate->read(before);
        g.gate->read(after);
        QCOMPARE(int(g.gate->state()), state);
    }

    void manualCommandClearedWhenDone()
    {
        GateOnLine g;
        g.gate->read("u000100");
        g.gate->setManual();
        g.gate->open();
        QCOMPARE(g.gate->command(), Barrier::cmdOpen);
        // Reaching the open limit completes a manual open, so the gate drops the command and
        // signals it once; the spy is made after open() to count just that.
        QSignalSpy none(g.gate.get(), &Barrier::commandNone);
        g.gate->read("u000010");
        QCOMPARE(g.gate->command(), Barrier::cmdUnknown);
        QCOMPARE(none.count(), 1);
    }

    void status()
    {
        GateOnLine g;
        LogCapture log;
        g.gate->read("s1");
        // The same status twice gives one warning: the log entry belongs to a change of status,
        // first from the initial R to 1, later from 1 to 0.
        g.gate->read("s1");
        QCOMPARE(log.count(QStringLiteral("ulaz - Poslao status: 1"), QtWarningMsg), 1);
        QCOMPARE(g.gate->peerStatus(), QStringLiteral("1"));
        g.gate->read("s0");
        QCOMPARE(log.count(QStringLiteral(" - Poslao status: "), QtWarningMsg), 2);
    }

    // The open line pulsed towards the open limit, with the peer reporting each change back.
    void pulsesTheOpenLine()
    {
        GateOnLine g;
        g.gate->read("u000100");
        GateOnLine::at(1500);
        g.gate->open();
        QCOMPARE(g.take(), QList<QByteArray> { "i100s0?" });
        // Within the second after a roll call nothing runs.
        GateOnLine::at(1800);
        g.gate->rollCall();
        QVERIFY(g.take().isEmpty());

        // The peer confirms the open line as on, so at 2600 the release is the one change to send,
        // 2600 - 1500 = 1100 ms after the line was switched on.
        g.gate->read("i100s0");
        GateOnLine::at(2600);
        g.gate->rollCall(); // on for 1100 ms
        QCOMPARE(g.take(), QList<QByteArray> { "i000?" });
        g.gate->read("i000s0");
        GateOnLine::at(3500);
        g.gate->rollCall(); // off for 900 ms: stays off, settled
        QVERIFY(g.take().isEmpty());
        // The roll call at 3500 would hold back the one at 3700 for the rest of its second; a
        // payload makes it due again. By then the line has been off for 3700 - 2600 = 1100 ms.
        g.gate->read("s0");
        GateOnLine::at(3700);
        g.gate->rollCall();
        QCOMPARE(g.take(), QList<QByteArray> { "i100?" });

        // At the open limit both lines are released; with the peer agreeing nothing is sent.
        g.gate->read("u000010i100s0");
        QCOMPARE(g.gate->state(), Barrier::stOpen);
        g.gate->rollCall();
        QCOMPARE(g.take(), QList<QByteArray> { "i000?" });
        g.gate->read("i000s0");
        g.gate->rollCall();
        QVERIFY(g.take().isEmpty());
    }

    void reversalPause()
    {
        GateOnLine g;
        g.gate->read("u000010s0");
        g.gate->read("u000110");
        QCOMPARE(g.gate->state(), Barrier::stClosing);
        GateOnLine::at(1500);
        g.gate->check();
        QCOMPARE(g.take(), QList<QByteArray> { "s0?" });
        g.gate->read("s0");
        g.gate->close();
        QCOMPARE(g.take(), QList<QByteArray> { "i010?" });
        g.gate->read("i010");

        GateOnLine::at(1800);
        g.gate->open();
        // The close line is released first; the open line waits for the reversal pause.
        QCOMPARE(g.take(), QList<QByteArray> { "i000?" });
        g.gate->read("i000");
        // The close line was released at 1800, so 2800 is exactly 1000 ms later and still too
        // early; at 2801 the pause is over.
        GateOnLine::at(2800);
        g.gate->rollCall();
        QVERIFY(g.take().isEmpty());
        // Lifts the wait after the roll call at 2800, so that the reversal pause alone decides at
        // 2801.
        g.gate->read("s0");
        GateOnLine::at(2801);
        g.gate->rollCall();
        QCOMPARE(g.take(), QList<QByteArray> { "i100?" });
    }

    void lightAndCheck()
    {
        GateOnLine g;
        g.gate->read("u000100i000s0");
        g.gate->rollCall();
        QVERIFY(g.take().isEmpty());
        g.gate->red();
        // Needed because the clock stands still: without a payload this roll call would fall
        // within the second after the last one.
        g.gate->read("s0");
        g.gate->rollCall();
        QCOMPARE(g.take(), QList<QByteArray> { "i001?" });
        g.gate->read("i001s0");
        g.gate->green();
        g.gate->check();
        QCOMPARE(g.take(), QList<QByteArray> { "i000s0?" });
    }

    // With no interval the gate never spins: one roll call a second, and one at once after a payload.
    void noIntervalWaitsSingleShot()
    {
        FakeDevice line;
        PiParkingGate gate;
        connect(&gate, &PiParkingGate::sent, &line, &FakeDevice::write);
        gate.check();
        QCOMPARE(line.writes().size(), 1);
        // The roll call timer stays inactive without an interval, so the second write has to come
        // from a single shot that the event loop delivers.
        QVERIFY(!gate.rollCallTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(line.writes().size(), 2, 60000);
        QVERIFY(!gate.rollCallTimer()->isActive());
        gate.read("s0");
        QTRY_COMPARE_WITH_TIMEOUT(line.writes().size(), 3, 60000);
        QCOMPARE(line.writes().last(), QByteArray("s0?"));
    }

    void connectIO_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such object") << "/nema"
                                        << "ulaz: /nema nije pronadjen";
        QTest::newRow("not a byte stream") << "/timer"
                                           << "ulaz: tajmer nije klase IODevice,";
        QTest::newRow("a byte stream") << "/line"
                                       << "";
    }

    void connectIO()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        FakeDevice line;
        ObjectModel::instance()->registerObject(QStringLiteral("/line"), &line);
        Timer timer;
        timer.setObjectName(QStringLiteral("tajmer"));
        ObjectModel::instance()->registerObject(QStringLiteral("/timer"), &timer);
        PiParkingGate gate;
        gate.setObjectName(QStringLiteral("ulaz"));
        LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(&gate, "connectIO", Q_ARG(QString, path)));
        // ack() writes s0 unasked. It reaches the line only if connectIO() joined the gate to it,
        // and the feed below tests the other direction.
        gate.ack();
        if (message.isEmpty()) {
            QCOMPARE(line.writes(), QList<QByteArray> { "s0" });
            QSignalSpy received(&gate, &PiParkingGate::received);
            line.feed("s0");
            QCOMPARE(received.count(), 1);
        } else {
            QCOMPARE(log.count(message, QtCriticalMsg), 1);
            QVERIFY(line.writes().isEmpty());
        }
    }

    // The entry lane as configured on the shared tilde line, against a scripted peer at "!B".
    void entryLaneOnTheTildeLine()
    {
        QMutex mutex;
        QByteArray peerInputs = "000100";
        QByteArray peerOutputs = "000";
        TildePeer peer;
        // The peer answers only questions. An i field sets its outputs, and each answer reports
        // inputs, outputs and status, so the gate sees its own commands confirmed.
        peer.add("!B", [&](const QByteArray &payload) -> QList<QByteArray> {
            if (!payload.endsWith('?'))
                return {};
            // Takes the three characters after the i as the new outputs. With the open line on,
            // inputs 000100 then become 000010, which moves the raw limits from closed to open.
            const int i = payload.indexOf('i');
            if (i >= 0)
                peerOutputs = payload.mid(i + 1, 3);
            // The limits follow the drive lines at once.
            if (peerOutputs.at(0) == '1')
                peerInputs = peerInputs.left(3) + "01" + peerInputs.mid(5);
            return { "u" + peerInputs + "i" + peerOutputs + "s0" };
        });
        FakeDeviceLine wire(9600, [&peer](const QByteArray &bytes) { return peer.feed(bytes); });
        QVERIFY(wire.isValid());
        wire.start();

        ObjectModel *model = ObjectModel::instance();
        PortSerial port;
        port.setObjectName(QStringLiteral("plc-port"));
        // The paths must exist before the init strings run, because the string for the tilde
        // protocol names the port as slave and the gate, at address !B, as master.
        model->registerObject(QStringLiteral("/plc-port"), &port);
        PiParkingGate gate;
        gate.setObjectName(QStringLiteral("plc-ulaz"));
        model->registerObject(QStringLiteral("/plc-ulaz"), &gate);
        TildeProtocol tilde;
        tilde.setObjectName(QStringLiteral("tilde"));
        model->registerObject(QStringLiteral("/tilde"), &tilde);
        model->init(&port, QStringLiteral("address=") + wire.path() + QStringLiteral(";baudRate=9600"));
        model->init(&tilde, QStringLiteral("addressDelimiter=_;slave=/plc-port;master=/plc-ulaz~!B"));
        model->init(&gate, QStringLiteral("safeTicket=true;close()"));
        QVERIFY(gate.safeTicket());
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        QSignalSpy tickets(&gate, &ParkingGate::ticketRequest);
        gate.setInterval(100);
        QTRY_COMPARE_WITH_TIMEOUT(gate.state(), Barrier::stClosed, 60000);
        QCOMPARE(gate.peerStatus(), QStringLiteral("0"));
        // A vehicle on the front loop first, then the button: each report acts in the input list's order.
        wire.with([&] { peerInputs = "010100"; });
        gate.red();
        QTRY_COMPARE_WITH_TIMEOUT(gate.frontLoop()->value(), true, 60000);
        QVERIFY(gate.semaphore()->value());
        // The loop alone asks for no ticket. With safeTicket set, the request comes once the
        // button is reported while the loop is on.
        QCOMPARE(tickets.count(), 0);
        wire.with([&] { peerInputs = "110100"; });
        gate.green();
        QTRY_COMPARE_WITH_TIMEOUT(tickets.count(), 1, 60000);

        wire.with([&] { peerInputs = "000100"; });
        gate.pass();
        QTRY_COMPARE_WITH_TIMEOUT(gate.state(), Barrier::stOpen, 60000);
        const QList<QByteArray> heard = wire.with([&peer] { return peer.heard; });
        QVERIFY(heard.first().endsWith("s0?"));
        QVERIFY(heard.contains("!B:i001?"));
        QVERIFY(heard.contains("!B:i100?"));
        port.close();
    }
};

QTEST_GUILESS_MAIN(TestPiParkingGate)
#include "tst_piparkinggate.moc"
