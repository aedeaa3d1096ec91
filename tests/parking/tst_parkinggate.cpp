/*
 * Checks the base gate of a parking lane: its named lines, ticket button, pass detection,
 * commands, pulse times and roll call timer. Inputs are driven directly, with setValue() for a
 * known level or setCharValue() for a raw reading where '?' is unknown, and the gate answers with
 * signals and log messages that the tests count. Lines are looked up by path in the shared
 * ObjectModel, so a gate has to be registered before the line() helper can reach them. The
 * barrier's mode, command and state together decide whether a ticket request is taken and when a
 * command is dropped.
 */
#include "barrierevents.h"
#include "logcapture.h"

#include "core/clock.h"
#include "core/timer.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "parking/parkinggate.h"
#include "registry/objectmodel.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts roll calls; the base gate's own is empty.
class CountingGate : public ParkingGate
{
public:
    void rollCall() override { ++rollCalls; }
    int rollCalls = 0;
};

// Returns null when the path is unknown or the object is not a digital line. Outputs are found
// too, because DigitalOutput is a kind of DigitalInput.
DigitalInput *line(const QString &path)
{
    return qobject_cast<DigitalInput *>(ObjectModel::instance()->findObject(path));
}

} // namespace

class TestParkingGate : public QObject
{
    Q_OBJECT

private slots:
    // Debug messages of this category are switched on because the ticket and roll call tests look
    // for texts logged at debug level.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }
    // The gates live on the stack of each test, so their paths must not stay in the shared
    // registry for the next one.
    void cleanup()
    {
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
    }

    void linesByPath_data()
    {
        // The path is the line's last part, below the gate's own path. The second column tells
        // whether the line must also be a DigitalOutput.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("output");
        QTest::newRow("button") << "button" << false;
        QTest::newRow("front loop") << "frontLoop" << false;
        QTest::newRow("pass loop") << "passLoop" << false;
        QTest::newRow("safety") << "gateSafety" << false;
        QTest::newRow("open limit") << "gateOpen" << false;
        QTest::newRow("closed limit") << "gateClosed" << false;
        QTest::newRow("semaphore") << "semaphore" << true;
        QTest::newRow("open drive") << "open" << true;
        QTest::newRow("close drive") << "close" << true;
        QTest::newRow("status") << "status" << true;
    }

    void linesByPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, output);
        ParkingGate gate;
        // Only the gate itself is registered by the test; its lines and the passTimer are then
        // reachable as "/plc-ulaz/" plus their names.
        ObjectModel::instance()->registerObject(QStringLiteral("/plc-ulaz"), &gate);
        DigitalInput *found = line(QStringLiteral("/plc-ulaz/") + path);
        QVERIFY(found);
        QCOMPARE(found->parent(), &gate);
        QCOMPARE(qobject_cast<DigitalOutput *>(found) != nullptr, output);
        // A line that has had no reading yet is unknown, not low.
        QCOMPARE(found->charValue(), '?');
        QVERIFY(qobject_cast<Timer *>(ObjectModel::instance()->findObject(QStringLiteral("/plc-ulaz/passTimer"))));
    }

    void newGate()
    {
        ParkingGate gate;
        // The order of inputs() is part of what is checked, and the outputs are not in the list.
        QCOMPARE(gate.inputs(),
                 (QList<DigitalInput *> { gate.button(), gate.frontLoop(), gate.passLoop(), gate.gateOpen(),
                                          gate.gateClosed(), gate.gateSafety() }));
        QCOMPARE(gate.rollCallTimer()->objectName(), QStringLiteral("ParkingGate::RollCallTimer"));
        QVERIFY(!gate.rollCallTimer()->isSingleShot());
        QVERIFY(!gate.rollCallTimer()->isActive());
        QCOMPARE(gate.interval(), 0);
        QCOMPARE(gate.pwm(), QStringLiteral("1000"));
        // A single pulse time counts for both halves, so "1000" gives an off time of 1000 as well.
        QCOMPARE(gate.pulseOff(), 1000);
        QVERIFY(!gate.safeTicket());
        QVERIFY(qobject_cast<IODevice *>(&gate));

        QSignalSpy intervals(&gate, &ParkingGate::intervalChanged);
        // Zero is the value a new gate already has, so setting it gives no signal and starts
        // nothing.
        gate.setInterval(0);
        QCOMPARE(intervals.count(), 0);
        QVERIFY(!gate.rollCallTimer()->isActive());
    }

    // The ticket button: refusals by mode, by command and by the front loop, and one request per press.
    void ticketRequest_data()
    {
        // The front loop matters only with the safe setting: a safe gate takes a request just for
        // '1' and refuses both '0' and '?'. The mode and a running pass are checked whatever the
        // loop says. The requests column is the count for one press, and type is the severity of
        // the logged message.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("passing");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("front");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");

        const QString notRegular("plcOdbijen zahtjev za ulaznicu, rampa nije u redovnom rezimu rada");
        QTest::newRow("hold open") << int(Barrier::HoldOpen) << false << false << "1" << 0 << notRegular
                                   << int(QtWarningMsg);
        QTest::newRow("hold close") << int(Barrier::HoldClose) << false << false << "1" << 0 << notRegular
                                    << int(QtWarningMsg);
        QTest::newRow("manual") << int(Barrier::Manual) << false << false << "1" << 0 << notRegular
                                << int(QtWarningMsg);
        QTest::newRow("during a pass") << int(Barrier::Automatic) << true << false << "1" << 0
                                       << "plcOdbijen zahtjev za ulaznicu, rampa nije slobodna" << int(QtWarningMsg);
        QTest::newRow("safe, front loop free")
            << int(Barrier::Automatic) << false << true << "0" << 0 << "plc - Odbijen zahtjev za ulaznicu (bez vozila)"
            << int(QtCriticalMsg);
        QTest::newRow("safe, front loop unknown")
            << int(Barrier::Automatic) << false << true << "?" << 0 << "plc - Odbijen zahtjev za ulaznicu (bez vozila)"
            << int(QtCriticalMsg);
        QTest::newRow("safe, vehicle on the front loop")
            << int(Barrier::Automatic) << false << true << "1" << 1 << "plc - Zatrazena ulaznica" << int(QtDebugMsg);
        QTest::newRow("not safe, front loop free") << int(Barrier::Automatic) << false << false << "0" << 1
                                                   << "plc - Zatrazena ulaznica (bez vozila)" << int(QtDebugMsg);
        QTest::newRow("not safe, vehicle on the front loop")
            << int(Barrier::Automatic) << false << false << "1" << 1 << "plc - Zatrazena ulaznica (bez vozila)"
            << int(QtDebugMsg);
    }

    void ticketRequest()
    {
        QFETCH(int, mode);
        QFETCH(bool, passing);
        QFETCH(bool, safe);
        QFETCH(QString, front);
        QFETCH(int, requests);
        QFETCH(QString, message);
        QFETCH(int, type);

        ParkingGate gate;
        gate.setObjectName(QStringLiteral("plc"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plc"), &gate);
        // setProperty() returns true just for a declared property, so this also checks that the
        // setting can be reached by name.
        QVERIFY(gate.setProperty("safeTicket", safe));
        gate.setModeIndex(mode);
        if (passing)
            gate.pass();
        // The reading is set as a raw character so that a row can also give '?'. The gate is
        // registered above, since line() would otherwise find nothing.
        line(QStringLiteral("/plc/frontLoop"))->setCharValue(front.at(0).toLatin1());
        // The spy and the log start after the set-up, so they count the button's effects and not
        // those of the mode or the pass.
        QSignalSpy tickets(&gate, &ParkingGate::ticketRequest);
        LogCapture log;
        DigitalInput *button = line(QStringLiteral("/plc/button"));
        button->setValue(true);
        QCOMPARE(tickets.count(), requests);
        QCOMPARE(log.count(message, type), 1);
        // Held down, refreshed, or lost and back: still the one press.
        button->setValue(true);
        // An unknown reading between two high ones is not a release. The next press needs a known
        // low level first.
        button->setCharValue('?');
        button->setValue(true);
        QCOMPARE(tickets.count(), requests);
        QCOMPARE(log.count(message, type), 1);
        // Released and pressed again: a second press.
        button->setValue(false);
        button->setValue(true);
        // A refused row stays at zero requests (0 * 2), while its message is logged again for the
        // second press.
        QCOMPARE(tickets.count(), requests * 2);
        QCOMPARE(log.count(message, type), 2);
    }

    void carPassed()
    {
        ParkingGate gate;
        QSignalSpy passed(&gate, &ParkingGate::carPassed);
        // The car has passed when the loop goes from high to low. The first low reading comes
        // after an unknown one, so it is no pass.
        gate.passLoop()->setValue(false);
        gate.passLoop()->setValue(true);
        QCOMPARE(passed.count(), 0);
        gate.passLoop()->setValue(false);
        QCOMPARE(passed.count(), 1);
        // Losing the reading of a free loop is no pass either.
        gate.passLoop()->setCharValue('?');
        QCOMPARE(passed.count(), 1);
    }

    // Manual mode clears a command once the device carried it out.
    void updateCommand_data()
    {
        // The after column is the command expected once updateCommand() has run. In manual mode an
        // open or close is cleared when the state matches it, so cmdOpen stays while the state is
        // stOpening, and a check is cleared even with the state unknown. The automatic and hold
        // rows keep their command although the state already matches.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("after");

        const int M = Barrier::Manual;
        QTest::newRow("manual open, open")
            << M << int(Barrier::cmdOpen) << int(Barrier::stOpen) << int(Barrier::cmdUnknown);
        QTest::newRow("manual open, opening")
            << M << int(Barrier::cmdOpen) << int(Barrier::stOpening) << int(Barrier::cmdOpen);
        QTest::newRow("manual open, closed")
            << M << int(Barrier::cmdOpen) << int(Barrier::stClosed) << int(Barrier::cmdOpen);
        QTest::newRow("manual close, closed")
            << M << int(Barrier::cmdClose) << int(Barrier::stClosed) << int(Barrier::cmdUnknown);
        QTest::newRow("manual close, open")
            << M << int(Barrier::cmdClose) << int(Barrier::stOpen) << int(Barrier::cmdClose);
        QTest::newRow("manual check, any state")
            << M << int(Barrier::cmdCheck) << int(Barrier::stUnknown) << int(Barrier::cmdUnknown);
        QTest::newRow("automatic open, open")
            << int(Barrier::Automatic) << int(Barrier::cmdOpen) << int(Barrier::stOpen) << int(Barrier::cmdOpen);
        QTest::newRow("automatic pass, open")
            << int(Barrier::Automatic) << int(Barrier::cmdPass) << int(Barrier::stOpen) << int(Barrier::cmdPass);
        QTest::newRow("automatic check") << int(Barrier::Automatic) << int(Barrier::cmdCheck) << int(Barrier::stClosed)
                                         << int(Barrier::cmdCheck);
        QTest::newRow("hold open, open") << int(Barrier::HoldOpen) << int(Barrier::cmdOpen) << int(Barrier::stOpen)
                                         << int(Barrier::cmdOpen);
        QTest::newRow("hold close, closed")
            << int(Barrier::HoldClose) << int(Barrier::cmdClose) << int(Barrier::stClosed) << int(Barrier::cmdClose);
    }

    void updateCommand()
    {
        QFETCH(int, mode);
        QFETCH(int, command);
        QFETCH(int, state);
        QFETCH(int, after);

        ParkingGate gate;
        gate.setModeIndex(mode);
        gate.setCommand(Barrier::Command(command));
        QCOMPARE(int(gate.command()), command);
        gate.setState(Barrier::State(state));
        // The recorder is made after mode, command and state are set, so it holds just the events
        // of updateCommand().
        BarrierEvents events(&gate);
        gate.updateCommand();
        QCOMPARE(int(gate.command()), after);
        // A kept command must be silent; a cleared one announces the change first and commandNone
        // after it.
        const QStringList expected
            = after == command ? QStringList() : QStringList { "commandChanged(cmdUnknown)", "commandNone" };
        QCOMPARE(events.take(), expected);
        // The second call finds nothing left to clear and must not repeat the events.
        gate.updateCommand();
        QCOMPARE(events.take(), QStringList());
    }

    // The same rule reached through open() instead of setCommand(). setState() reports the state
    // and leaves the command alone; updateCommand() then clears it, which fixes the order of the
    // four events.
    void manualOpenFallsBack()
    {
        ParkingGate gate;
        gate.setManual();
        gate.open();
        QCOMPARE(gate.command(), Barrier::cmdOpen);
        BarrierEvents events(&gate);
        gate.setState(Barrier::stOpen);
        gate.updateCommand();
        QCOMPARE(events.take(),
                 (QStringList { "stateOpen", "stateChanged(stOpen)", "commandChanged(cmdUnknown)", "commandNone" }));
    }

    void pwm_data()
    {
        // The text is what gets set and the reading is what pwm() returns. Equal halves are read
        // back as one number, parts after the second are ignored, and text that is no number
        // counts as 0. A zero on time is reported as critical, while a zero off time, as in
        // "700:", is not.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("off");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<int>("changes");

        QTest::newRow("one time") << "850"
                                  << "850" << 850 << 850 << false << 1;
        QTest::newRow("on and off") << "500:1500"
                                    << "500:1500" << 500 << 1500 << false << 1;
        QTest::newRow("equal times") << "800:800"
                                     << "800" << 800 << 800 << false << 1;
        QTest::newRow("the current reading") << "1000"
                                             << "1000" << 1000 << 1000 << false << 0;
        // The comparison is made on the text: "1000:1000" differs from the current "1000", so the
        // change is signalled although both times stay the same.
        QTest::newRow("same times written out") << "1000:1000"
                                                << "1000" << 1000 << 1000 << false << 1;
        QTest::newRow("zero on time") << "0:300"
                                      << "0:300" << 0 << 300 << true << 1;
        QTest::newRow("not a number") << "abc"
                                      << "0" << 0 << 0 << true << 1;
        QTest::newRow("empty off time") << "700:"
                                        << "700:0" << 700 << 0 << false << 1;
        QTest::newRow("three parts") << "200:300:400"
                                     << "200:300" << 200 << 300 << false << 1;
    }

    void pwm()
    {
        QFETCH(QString, text);
        QFETCH(QString, reading);
        QFETCH(int, on);
        QFETCH(int, off);
        QFETCH(bool, critical);
        QFETCH(int, changes);

        ParkingGate gate;
        gate.setObjectName(QStringLiteral("plc"));
        QSignalSpy changed(&gate, &ParkingGate::pwmChanged);
        LogCapture log;
        QVERIFY(gate.setProperty("pwm", text));
        QCOMPARE(gate.pwm(), reading);
        QCOMPARE(gate.pulseOn(), on);
        QCOMPARE(gate.pulseOff(), off);
        QCOMPARE(changed.count(), changes);
        // Without a signal the spy is empty, and first() on an empty list is not allowed.
        if (changes)
            QCOMPARE(changed.first().first().toString(), reading);
        QCOMPARE(log.count(QStringLiteral("plcPwm napisati u formatu ms ili ms:ms (ms je vrijednost u milisekundama)"),
                           QtCriticalMsg),
                 critical ? 1 : 0);
    }

    void commandsCallRollCall()
    {
        // The counter is checked as a running total. close() on a new gate adds nothing, the first
        // pass() adds one, and the repeated pass() adds none.
        CountingGate gate;
        gate.close();
        QCOMPARE(gate.rollCalls, 0);
        gate.pass();
        QCOMPARE(gate.rollCalls, 1);
        gate.pass();
        QCOMPARE(gate.rollCalls, 1);
        // A hold mode's refusal repeats its command, and the device is called again.
        gate.setHoldClose();
        QCOMPARE(gate.rollCalls, 2);
        gate.open();
        QCOMPARE(gate.rollCalls, 3);
    }

    void rollCallInterval()
    {
        CountingGate gate;
        gate.setObjectName(QStringLiteral("plc"));
        QSignalSpy intervals(&gate, &ParkingGate::intervalChanged);
        LogCapture log;
        gate.setInterval(20);
        QCOMPARE(intervals.count(), 1);
        QCOMPARE(intervals.first().first().toInt(), 20);
        QVERIFY(gate.rollCallTimer()->isActive());
        QVERIFY(log.contains(QStringLiteral("plcPostavljanje tajmera za prozivku na 20"), QtDebugMsg));
        // The macro runs the event loop, which the timer needs. Two calls show that it repeats.
        QTRY_VERIFY_WITH_TIMEOUT(gate.rollCalls >= 2, 60000);
        gate.setInterval(20);
        QCOMPARE(intervals.count(), 1);
        // With the timer already stopped by hand, setting 0 must still store the value and signal
        // the change.
        gate.rollCallTimer()->stop();
        gate.setInterval(0);
        QCOMPARE(gate.interval(), 0);
        QVERIFY(!gate.rollCallTimer()->isActive());
        QCOMPARE(intervals.count(), 2);
    }

    void protocolStubs()
    {
        ParkingGate gate;
        QSignalSpy received(&gate, &ParkingGate::received);
        QSignalSpy sent(&gate, &ParkingGate::sent);
        LogCapture log;
        // The bytes of a frame pass through both ways unchanged: receive() comes out of
        // received(), and write() comes out of sent().
        gate.receive("~B1\r\n");
        gate.write("~Bg\r\n");
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toByteArray(), QByteArray("~B1\r\n"));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.first().first().toByteArray(), QByteArray("~Bg\r\n"));
        gate.sendOpen();
        gate.sendClose();
        gate.sendCheck();
        gate.processInput();
        QCOMPARE(log.count(QStringLiteral("ParkingGate->sendOpen() TREBA OVERRIDE"), QtCriticalMsg), 1);
        QCOMPARE(log.count(QStringLiteral("ParkingGate->sendClose() TREBA OVERRIDE"), QtCriticalMsg), 1);
        QCOMPARE(log.count(QStringLiteral("ParkingGate->processInput() TREBA OVERRIDE"), QtCriticalMsg), 1);
        QCOMPARE(log.count(QString(), QtCriticalMsg), 3);
        // Neither the received frame nor the send calls give the base gate a known state.
        QCOMPARE(gate.state(), Barrier::stUnknown);
    }
};

QTEST_GUILESS_MAIN(TestParkingGate)
#include "tst_parkinggate.moc"
