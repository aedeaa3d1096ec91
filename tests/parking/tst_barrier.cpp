/*
 * Checks how a barrier's mode, command, state and pass timer act on each other. A command goes
 * through setCommand, where the mode takes or refuses it; a pass also starts a timer, and when
 * that runs out the barrier closes or stays as the mode says. BarrierEvents gathers the signals in
 * order, and its take() is called between steps so that each comparison sees only the last one.
 * The clock is fixed at t0 for exact expiry times, while the timers themselves run in real time.
 */
#include "barrierevents.h"
#include "logcapture.h"

#include "core/clock.h"
#include "core/timer.h"
#include "parking/barrier.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drops what it receives, so the tests drive the barrier through its setters and slots alone. The
// object name "rampa" opens the log messages that the tests compare.
class PlainBarrier : public Barrier
{
public:
    PlainBarrier() { setObjectName(QStringLiteral("rampa")); }
    void receive(QByteArray) override { }
};

// The moment each test starts at; expected expiry times are written as offsets from it.
const QDateTime t0(QDate(2026, 5, 4), QTime(10, 0, 0));

} // namespace

// Tests with a _data function run once per row, and each run builds its own barrier, so no row
// depends on an earlier one.
class TestBarrier : public QObject
{
    Q_OBJECT

private slots:
    // Many checks read debug messages of this category, so it is switched on by rule and not left
    // to the settings of the machine.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }
    // Runs before each data row as well, so a test that moves the clock doesn't shift the next
    // one.
    void init() { Clock::setNow(t0); }
    void cleanup() { Clock::reset(); }

    // The state a barrier is born in: automatic, told to close, its position unknown, both times
    // at 10 s and a timer that is ready but not running.
    void newBarrier()
    {
        PlainBarrier barrier;
        QCOMPARE(barrier.mode(), Barrier::Automatic);
        QCOMPARE(barrier.state(), Barrier::stUnknown);
        QCOMPARE(barrier.command(), Barrier::cmdClose);
        QCOMPARE(barrier.passTimeout(), 10000);
        QCOMPARE(barrier.openTimeout(), 10000);
        Timer *timer = barrier.findChild<Timer *>();
        QCOMPARE(timer, barrier.passTimer());
        QCOMPARE(timer->property("path").toString(), QStringLiteral("passTimer"));
        QVERIFY(timer->isSingleShot());
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 10000);
        // The timer's dateTime is the expiry time by the program's clock; before any start it is
        // simply the clock's time.
        QCOMPARE(timer->dateTime, t0);

        BarrierEvents events(&barrier);
        LogCapture log;
        // Everything set here is already so: the command is cmdClose from the start, and the times
        // and the mode are the defaults. Such calls must send no signal and log no command.
        barrier.close();
        barrier.setPassTimeout(10000);
        barrier.setOpenTimeout(10000);
        barrier.setMode(Barrier::Automatic);
        QCOMPARE(events.take(), QStringList());
        QVERIFY(!log.contains(QStringLiteral("Komanda")));
        // Calls close by its name, which works only while it stays a slot or an invokable method.
        QVERIFY(QMetaObject::invokeMethod(&barrier, "close"));
        QCOMPARE(events.take(), QStringList());
    }

    // A row gives the mode, the command before, the command sent, the command that stands
    // afterwards, the signals, the warning and whether the pass timer is running. Where the sent
    // and the resulting command differ, the mode refused it.
    void acceptCommand_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("incoming");
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("window");

        // Short names for the modes and commands keep a row readable: M << o << p << o is a pass
        // refused in manual mode with the barrier told to open.
        const int A = Barrier::Automatic, HO = Barrier::HoldOpen, HC = Barrier::HoldClose, M = Barrier::Manual;
        const int u = Barrier::cmdUnknown, o = Barrier::cmdOpen, c = Barrier::cmdClose, k = Barrier::cmdCheck,
                  p = Barrier::cmdPass;
        const QString none;
        QTest::newRow("automatic, same close") << A << c << c << c << QStringList() << none << false;
        QTest::newRow("automatic, open") << A << c << o << o << QStringList { "commandChanged(cmdOpen)", "commandOpen" }
                                         << none << false;
        QTest::newRow("automatic, same open") << A << o << o << o << QStringList() << none << false;
        QTest::newRow("automatic, check")
            << A << o << k << k << QStringList { "commandChanged(cmdCheck)", "commandCheck" } << none << false;
        QTest::newRow("automatic, close after open")
            << A << o << c << c << QStringList { "commandChanged(cmdClose)", "commandClose" } << none << false;
        QTest::newRow("automatic, unknown")
            << A << c << u << u << QStringList { "commandChanged(cmdUnknown)", "commandNone" } << none << false;
        // A number outside the enumeration is taken like any other command; it is announced by its
        // number and then as commandNone.
        QTest::newRow("automatic, outside the enumeration")
            << A << c << 9 << 9 << QStringList { "commandChanged(9)", "commandNone" } << none << false;
        // A pass sends commandOpen after commandPass, so a listener that knows only commandOpen
        // hears it too.
        QTest::newRow("automatic, pass") << A << c << p << p
                                         << QStringList { "commandChanged(cmdPass)", "commandPass", "commandOpen" }
                                         << none << true;
        // The second pass changes no command and sends nothing, but the window keeps running.
        QTest::newRow("automatic, pass again") << A << p << p << p << QStringList() << none << true;
        // Close, open and check each replace the pass and stop its timer.
        QTest::newRow("automatic, close ends a pass")
            << A << p << c << c << QStringList { "commandChanged(cmdClose)", "commandClose" } << none << false;
        QTest::newRow("automatic, open ends a pass")
            << A << p << o << o << QStringList { "commandChanged(cmdOpen)", "commandOpen" } << none << false;
        QTest::newRow("automatic, check ends a pass")
            << A << p << k << k << QStringList { "commandChanged(cmdCheck)", "commandCheck" } << none << false;
        QTest::newRow("hold open, open") << HO << o << o << o << QStringList() << none << false;
        // A refusal announces commandChanged with the command that stands, so whoever already
        // shows the refused one can go back. commandOpen isn't sent again. The warning runs the
        // command's name and the next word together, and the text has to match to the letter.
        QTest::newRow("hold open, close") << HO << o << c << o << QStringList { "commandChanged(cmdOpen)" }
                                          << "rampa Komanda cmdCloseodbijena, (DRZI OTVORENO)" << false;
        QTest::newRow("hold open, pass") << HO << o << p << o << QStringList { "commandChanged(cmdOpen)" }
                                         << "rampa Komanda cmdPassodbijena, (DRZI OTVORENO)" << false;
        QTest::newRow("hold open, unknown") << HO << o << u << o << QStringList { "commandChanged(cmdOpen)" }
                                            << "rampa Komanda cmdUnknownodbijena, (DRZI OTVORENO)" << false;
        QTest::newRow("hold close, close") << HC << c << c << c << QStringList() << none << false;
        // Hold close refuses in the same way, but its message has a capital letter in "Odbijena".
        QTest::newRow("hold close, open") << HC << c << o << c << QStringList { "commandChanged(cmdClose)" }
                                          << "rampa Komanda cmdOpenOdbijena, (DRZI ZATVORENO)" << false;
        QTest::newRow("hold close, pass") << HC << c << p << c << QStringList { "commandChanged(cmdClose)" }
                                          << "rampa Komanda cmdPassOdbijena, (DRZI ZATVORENO)" << false;
        QTest::newRow("hold close, check") << HC << c << k << c << QStringList { "commandChanged(cmdClose)" }
                                           << "rampa Komanda cmdCheckOdbijena, (DRZI ZATVORENO)" << false;
        // Entering manual mode sets cmdUnknown, so that is where this row starts.
        QTest::newRow("manual, open") << M << u << o << o << QStringList { "commandChanged(cmdOpen)", "commandOpen" }
                                      << none << false;
        QTest::newRow("manual, same open") << M << o << o << o << QStringList() << none << false;
        QTest::newRow("manual, close") << M << o << c << c << QStringList { "commandChanged(cmdClose)", "commandClose" }
                                       << none << false;
        QTest::newRow("manual, unknown again") << M << u << u << u << QStringList() << none << false;
        // Manual mode takes open and close but no pass, so no window starts.
        QTest::newRow("manual, pass") << M << o << p << o << QStringList { "commandChanged(cmdOpen)" }
                                      << "rampa Komanda cmdPassodbijena, (Rucni rezim)" << false;
        // A mode outside the enumeration takes commands like automatic, the pass window included.
        QTest::newRow("mode outside the enumeration, open")
            << 7 << c << o << o << QStringList { "commandChanged(cmdOpen)", "commandOpen" } << none << false;
        QTest::newRow("mode outside the enumeration, pass")
            << 7 << c << p << p << QStringList { "commandChanged(cmdPass)", "commandPass", "commandOpen" } << none
            << true;
    }

    void acceptCommand()
    {
        QFETCH(int, mode);
        QFETCH(int, current);
        QFETCH(int, incoming);
        QFETCH(int, command);
        QFETCH(QStringList, events);
        QFETCH(QString, warning);
        QFETCH(bool, window);

        PlainBarrier barrier;
        // With the barrier open, the window of a pass is the pass time alone, without the time to
        // open.
        barrier.setState(Barrier::stOpen);
        barrier.setModeIndex(mode);
        // The mode may already have set the wanted command, such as cmdOpen for hold open. Then
        // nothing more is sent; otherwise the row's command is set before anything is recorded.
        if (barrier.command() != current)
            barrier.setCommand(Barrier::Command(current));
        QCOMPARE(int(barrier.command()), current);
        QCOMPARE(int(barrier.mode()), mode);

        // Recording starts only here, so the signals and messages of the set-up are left out.
        BarrierEvents recorded(&barrier);
        LogCapture log;
        barrier.setCommand(Barrier::Command(incoming));
        QCOMPARE(recorded.take(), events);
        QCOMPARE(int(barrier.command()), command);
        QCOMPARE(barrier.passTimer()->isActive(), window);
        if (warning.isEmpty())
            QCOMPARE(log.count(QString(), QtWarningMsg), 0);
        else
            QCOMPARE(log.count(warning, QtWarningMsg), 1);
        // A command that was taken is logged once by name. Repeated and refused commands are left
        // out here, and so is a pass, whose messages are checked in passWindow().
        if (incoming != current && command == incoming && incoming != Barrier::cmdPass)
            QCOMPARE(log.count(QStringLiteral("rampaKomanda:") + Barrier::commandName(incoming), QtDebugMsg), 1);
    }

    // The pass window from the closed state, extended when open, ended by close().
    void passWindow()
    {
        PlainBarrier barrier;
        barrier.setPassTimeout(3000);
        barrier.setOpenTimeout(2000);
        barrier.setState(Barrier::stClosed);
        BarrierEvents events(&barrier);
        LogCapture log;

        barrier.pass();
        QCOMPARE(events.take(), (QStringList { "commandChanged(cmdPass)", "commandPass", "commandOpen" }));
        QVERIFY(barrier.passTimer()->isActive());
        // From the closed state the time to open is added: 3000 + 2000 = 5000 ms, so the window
        // ends at t0 + 5000.
        QCOMPARE(barrier.passTimer()->interval(), 5000);
        QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(5000));
        QVERIFY(log.contains(QStringLiteral("rampaProlaz ogranicen na 3000ms"), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral("rampaProlaz timeout 5000"), QtDebugMsg));

        // One second before the end, with the barrier open, a new pass counts 3000 ms from now:
        // 4000 + 3000 = 7000 instead of 5000.
        Clock::setNow(t0.addMSecs(4000));
        barrier.setState(Barrier::stOpen);
        // Throws away the signals of the state change, so that the next take() shows those of the
        // pass alone.
        events.take();
        log.clear();
        barrier.pass();
        // The command is already cmdPass, so no signal goes out; only the timer is set anew.
        QCOMPARE(events.take(), QStringList());
        QVERIFY(log.contains(QStringLiteral("rampaProlaz produzen 3000ms"), QtDebugMsg));
        QCOMPARE(barrier.passTimer()->interval(), 3000);
        QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(7000));

        Clock::setNow(t0.addMSecs(5000));
        log.clear();
        barrier.close();
        QCOMPARE(events.take(), (QStringList { "commandChanged(cmdClose)", "commandClose" }));
        QVERIFY(log.contains(QStringLiteral("Tajmer za prolaz zaustavljen... komanda zatvori"), QtDebugMsg));
        QVERIFY(!barrier.passTimer()->isActive());
        // Stopping sets the expiry time to the present, 5000, and doesn't leave the planned 7000
        // behind.
        QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(5000));

        // Another close finds no window and says nothing of one.
        log.clear();
        // The command is still cmdClose, so another close() would be dropped as a repeat; open()
        // makes it count.
        barrier.open();
        barrier.close();
        QVERIFY(!log.contains(QStringLiteral("Tajmer za prolaz zaustavljen")));
    }

    // The window's length by state: a longer window already running is kept while the barrier moves.
    void passWindowLength_data()
    {
        // expiryBefore is the end of the running window in ms after t0, with negative values
        // already past. length is the new window in ms, or 0 where the old one has to stay.
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("expiryBefore");
        QTest::addColumn<int>("length");

        QTest::newRow("closed") << int(Barrier::stClosed) << qint64(0) << 5000;
        QTest::newRow("open") << int(Barrier::stOpen) << qint64(0) << 3000;
        // With the barrier open the new window wins even when it is shorter: 4500 ms left become
        // 3000.
        QTest::newRow("open, longer window running") << int(Barrier::stOpen) << qint64(4500) << 3000;
        QTest::newRow("unknown, nothing left") << int(Barrier::stUnknown) << qint64(-1000) << 3000;
        // While the barrier moves, what is left is compared with the pass time of 3000: 2999 is
        // replaced, 3000 is kept.
        QTest::newRow("opening, less left") << int(Barrier::stOpening) << qint64(2999) << 3000;
        QTest::newRow("opening, as much left") << int(Barrier::stOpening) << qint64(3000) << 0;
        QTest::newRow("closing, more left") << int(Barrier::stClosing) << qint64(4500) << 0;
        // A state outside the enumeration follows the same rule as a moving barrier and keeps the
        // longer window.
        QTest::newRow("state outside the enumeration, more left") << 9 << qint64(4500) << 0;
    }

    void passWindowLength()
    {
        QFETCH(int, state);
        QFETCH(qint64, expiryBefore);
        QFETCH(int, length);

        PlainBarrier barrier;
        barrier.setPassTimeout(3000);
        barrier.setOpenTimeout(2000);
        barrier.setState(Barrier::State(state));
        // The interval of 60000 is unlike any length in the table, so it shows whether the timer
        // was set anew, and it is too long to run out during the test.
        barrier.passTimer()->setInterval(60000);
        barrier.passTimer()->start();
        // Written after start(), so that the start can't overwrite it. From here the expiry time
        // and the interval differ, and the result shows that the expiry time decides.
        barrier.passTimer()->dateTime = t0.addMSecs(expiryBefore);
        LogCapture log;
        // Calls the slot directly, without a pass command, so only the length of the window is in
        // play.
        barrier.startPassTimeout();
        QVERIFY(barrier.passTimer()->isActive());
        if (length == 0) {
            QVERIFY(log.contains(QStringLiteral("rampaNema izmjene pass timeout"), QtDebugMsg));
            QCOMPARE(barrier.passTimer()->interval(), 60000);
            QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(expiryBefore));
        } else {
            QVERIFY(log.contains(QStringLiteral("rampaProlaz timeout %1").arg(length), QtDebugMsg));
            QCOMPARE(barrier.passTimer()->interval(), length);
            // The new end is counted from the clock's time, not from the end of the old window.
            QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(length));
        }
    }

    // A pass while opening after one from the closed state keeps the long window.
    void passWhileOpening()
    {
        PlainBarrier barrier;
        barrier.setState(Barrier::stClosed);
        barrier.pass();
        // Both times are at their default, so the window from the closed state is 10000 + 10000 =
        // 20000 ms.
        QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(20000));
        barrier.setState(Barrier::stOpening);
        // At 9000 there are 11000 ms left, more than the pass time of 10000, so the second pass
        // must change neither the end nor the interval.
        Clock::setNow(t0.addMSecs(9000));
        LogCapture log;
        barrier.pass();
        QVERIFY(log.contains(QStringLiteral("rampaNema izmjene pass timeout")));
        QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(20000));
        QCOMPARE(barrier.passTimer()->interval(), 20000);
    }

    // Times near the int range still give a window that ends in the future, not at once.
    void longestWindow()
    {
        PlainBarrier barrier;
        barrier.setPassTimeout(INT_MAX);
        barrier.setOpenTimeout(INT_MAX);
        barrier.setState(Barrier::stClosed);
        barrier.pass();
        QVERIFY(barrier.passTimer()->isActive());
        QCOMPARE(barrier.passTimer()->interval(), INT_MAX);
        // The sum of both times, 4294967294, doesn't fit an int. The interval is held at INT_MAX
        // while the expiry time keeps the whole sum; the expected value is therefore worked out in
        // qint64.
        QCOMPARE(barrier.passTimer()->dateTime, t0.addMSecs(2 * qint64(INT_MAX)));
        QCOMPARE(barrier.command(), Barrier::cmdPass);
    }

    void passWithoutWindow()
    {
        PlainBarrier barrier;
        // A pass time of 0 means no window at all: the time to open, still 10000, isn't used on
        // its own either. The pass itself is announced as usual.
        barrier.setPassTimeout(0);
        barrier.setState(Barrier::stClosed);
        BarrierEvents events(&barrier);
        LogCapture log;
        barrier.pass();
        QCOMPARE(events.take(), (QStringList { "commandChanged(cmdPass)", "commandPass", "commandOpen" }));
        QVERIFY(!barrier.passTimer()->isActive());
        // A repeat takes the same way and must not start the timer either.
        barrier.pass();
        QCOMPARE(events.take(), QStringList());
        QVERIFY(!log.contains(QStringLiteral("Prolaz")));
    }

    // What the end of the window does in each mode: the command that stands afterwards and the
    // signals on the way.
    void windowEnd_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("automatic") << int(Barrier::Automatic) << int(Barrier::cmdClose)
                                   << QStringList { "commandChanged(cmdClose)", "commandClose" };
        QTest::newRow("manual") << int(Barrier::Manual) << int(Barrier::cmdClose)
                                << QStringList { "commandChanged(cmdClose)", "commandClose" };
        // The hold modes keep their own command when the time runs out, so nothing is announced.
        QTest::newRow("hold open") << int(Barrier::HoldOpen) << int(Barrier::cmdOpen) << QStringList();
        QTest::newRow("hold close") << int(Barrier::HoldClose) << int(Barrier::cmdClose) << QStringList();
        // Outside the enumeration the end of the window changes nothing, and cmdPass stays.
        QTest::newRow("mode outside the enumeration") << 5 << int(Barrier::cmdPass) << QStringList();
    }

    void windowEnd()
    {
        QFETCH(int, mode);
        QFETCH(int, command);
        QFETCH(QStringList, events);

        PlainBarrier barrier;
        barrier.setState(Barrier::stOpen);
        // A real wait of 20 ms; the state is open, so the time to open isn't added to it.
        barrier.setPassTimeout(20);
        barrier.pass();
        barrier.setModeIndex(mode);
        // Hold modes stop the pass; their window comes from the slot.
        if (!barrier.passTimer()->isActive())
            barrier.startPassTimeout();
        QVERIFY(barrier.passTimer()->isActive());
        BarrierEvents recorded(&barrier);
        LogCapture log;
        // wait() returns as soon as the timer fires; the 60000 is only the limit for a slow
        // machine, not a delay.
        QSignalSpy fired(barrier.passTimer(), &QTimer::timeout);
        QVERIFY(fired.wait(60000));
        QCOMPARE(log.count(QStringLiteral("rampaVrijeme za prolaz isteklo"), QtDebugMsg), 1);
        QCOMPARE(recorded.take(), events);
        QCOMPARE(int(barrier.command()), command);
    }

    // Each row starts from a new automatic barrier brought into the first mode, so the command
    // before the change is the one that mode sets.
    void modeChange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("command");

        // Hold open gives the command to open by itself, right after the mode is announced.
        QTest::newRow("automatic to hold open")
            << int(Barrier::Automatic) << int(Barrier::HoldOpen)
            << QStringList { "modeChanged(HoldOpen)", "commandChanged(cmdOpen)", "commandOpen" }
            << int(Barrier::cmdOpen);
        // Leaving hold open for automatic closes the barrier: automatic starts from cmdClose.
        QTest::newRow("hold open to automatic")
            << int(Barrier::HoldOpen) << int(Barrier::Automatic)
            << QStringList { "modeChanged(Automatic)", "commandChanged(cmdClose)", "commandClose" }
            << int(Barrier::cmdClose);
        // A new barrier already stands at cmdClose, so only the mode is announced.
        QTest::newRow("automatic to hold close, already closing")
            << int(Barrier::Automatic) << int(Barrier::HoldClose) << QStringList { "modeChanged(HoldClose)" }
            << int(Barrier::cmdClose);
        QTest::newRow("hold open to hold close")
            << int(Barrier::HoldOpen) << int(Barrier::HoldClose)
            << QStringList { "modeChanged(HoldClose)", "commandChanged(cmdClose)", "commandClose" }
            << int(Barrier::cmdClose);
        // Manual mode drops the automatic command: cmdUnknown is announced as commandNone, so
        // neither open nor close is asked for.
        QTest::newRow("automatic to manual")
            << int(Barrier::Automatic) << int(Barrier::Manual)
            << QStringList { "modeChanged(Manual)", "commandChanged(cmdUnknown)", "commandNone" }
            << int(Barrier::cmdUnknown);
        QTest::newRow("manual to automatic")
            << int(Barrier::Manual) << int(Barrier::Automatic)
            << QStringList { "modeChanged(Automatic)", "commandChanged(cmdClose)", "commandClose" }
            << int(Barrier::cmdClose);
        QTest::newRow("same mode") << int(Barrier::HoldOpen) << int(Barrier::HoldOpen) << QStringList()
                                   << int(Barrier::cmdOpen);
        // A mode outside the enumeration is taken and announced by its number, but the command
        // stays as it was.
        QTest::newRow("hold open to outside the enumeration")
            << int(Barrier::HoldOpen) << 4 << QStringList { "modeChanged(4)" } << int(Barrier::cmdOpen);
    }

    void modeChange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, events);
        QFETCH(int, command);

        PlainBarrier barrier;
        barrier.setModeIndex(from);
        // Created after the first mode is set, because that change sends signals of its own.
        BarrierEvents recorded(&barrier);
        LogCapture log;
        barrier.setModeIndex(to);
        QCOMPARE(recorded.take(), events);
        QCOMPARE(int(barrier.mode()), to);
        QCOMPARE(int(barrier.command()), command);
        if (from != to)
            QVERIFY(log.contains(QStringLiteral("rampaRežim rada: ") + Barrier::modeName(to), QtDebugMsg));
    }

    // Going to manual mode resets the command but, unlike the hold modes, leaves a running window
    // alone. When it ends the barrier is still told to close, so one opened by a pass doesn't stay
    // open.
    void manualKeepsRunningWindow()
    {
        PlainBarrier barrier;
        barrier.setState(Barrier::stOpen);
        barrier.setPassTimeout(30);
        barrier.pass();
        barrier.setManual();
        QCOMPARE(barrier.command(), Barrier::cmdUnknown);
        QVERIFY(barrier.passTimer()->isActive());
        // Keeps the event loop running until the command changes, so the 30 ms timer can fire;
        // 60000 is the limit.
        QTRY_COMPARE_WITH_TIMEOUT(barrier.command(), Barrier::cmdClose, 60000);
    }

    // The signal of the single state comes before the general stateChanged. A value outside the
    // enumeration is reported as stateUnknown with its number.
    void stateChange_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("open") << int(Barrier::stOpen) << QStringList { "stateOpen", "stateChanged(stOpen)" };
        QTest::newRow("closed") << int(Barrier::stClosed) << QStringList { "stateClosed", "stateChanged(stClosed)" };
        QTest::newRow("opening") << int(Barrier::stOpening)
                                 << QStringList { "stateOpening", "stateChanged(stOpening)" };
        QTest::newRow("closing") << int(Barrier::stClosing)
                                 << QStringList { "stateClosing", "stateChanged(stClosing)" };
        // A new barrier is already in this state, so nothing is sent.
        QTest::newRow("unknown again") << int(Barrier::stUnknown) << QStringList();
        QTest::newRow("outside the enumeration") << 7 << QStringList { "stateUnknown", "stateChanged(7)" };
    }

    void stateChange()
    {
        QFETCH(int, state);
        QFETCH(QStringList, events);

        PlainBarrier barrier;
        BarrierEvents recorded(&barrier);
        LogCapture log;
        barrier.setState(Barrier::State(state));
        QCOMPARE(recorded.take(), events);
        QCOMPARE(int(barrier.state()), state);
        if (!events.isEmpty())
            QVERIFY(log.contains(QStringLiteral("rampaStanje: ") + Barrier::stateName(state), QtDebugMsg));
        // The same state a second time must be silent, whichever state it is.
        barrier.setState(Barrier::State(state));
        QCOMPARE(recorded.take(), QStringList());
        // A state change takes no command.
        QCOMPARE(barrier.command(), Barrier::cmdClose);
    }

    void stateBackToUnknown()
    {
        PlainBarrier barrier;
        // Leaves stUnknown first; on a new barrier the change tested below would otherwise be no
        // change.
        barrier.setState(Barrier::stClosing);
        BarrierEvents recorded(&barrier);
        barrier.setState(Barrier::stUnknown);
        QCOMPARE(recorded.take(), (QStringList { "stateUnknown", "stateChanged(stUnknown)" }));
    }

    void timeoutProperties()
    {
        PlainBarrier barrier;
        barrier.setState(Barrier::stOpen);
        barrier.pass();
        BarrierEvents recorded(&barrier);
        // Each time is set twice: the first call is announced, the repeat isn't.
        barrier.setPassTimeout(500);
        barrier.setPassTimeout(500);
        barrier.setOpenTimeout(700);
        barrier.setOpenTimeout(700);
        QCOMPARE(recorded.take(), (QStringList { "passTimeoutChanged(500)", "openTimeoutChanged(700)" }));
        // The running window is left as it was.
        QCOMPARE(barrier.passTimer()->interval(), 10000);
        // Reads the value by its property name as well, the way a settings text reaches it.
        QCOMPARE(barrier.property("passTimeout").toInt(), 500);
    }

    // Configuration and the panel connect by signature text.
    void signatures()
    {
        // Connections by text are resolved only at run time, so a changed name or parameter type
        // would still compile and then fail to connect. indexOfMethod gives -1 for a signature it
        // doesn't find, and the failing one is printed.
        const QMetaObject *meta = &Barrier::staticMetaObject;
        for (const char *signature :
             { "stateChanged(Barrier::State)", "commandChanged(Barrier::Command)", "modeChanged(Barrier::Mode)",
               "setState(Barrier::State)", "setMode(Barrier::Mode)", "setCommand(Barrier::Command)",
               "setModeIndex(int)", "passTimerStarted(int)", "passTimerStopped()", "rollCall()",
               "receive(QByteArray)" })
            QVERIFY2(meta->indexOfMethod(signature) >= 0, signature);
    }
};

// No widgets are needed, but the timers need an event loop, which the core application gives
// without a display.
QTEST_GUILESS_MAIN(TestBarrier)
#include "tst_barrier.moc"
