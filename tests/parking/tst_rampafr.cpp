/*
 * Checks the RampaFr panel as a view of a barrier and as a means to control it. Most tests build a
 * PanelOnGate, which registers a gate in ObjectModel and lets the panel find it by path. They then
 * work in both directions: change the gate and read the panel's widgets, or click and type on the
 * panel and read the gate. ObjectModel and Clock are shared by the whole process, so cleanup
 * resets them between tests.
 */
#include "logcapture.h"
#include "rampacontroller.h"

#include "core/clock.h"
#include "core/timer.h"
#include "gui/checkbox2.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "parking/garagedoor.h"
#include "parking/parking.h"
#include "parking/piparkinggate.h"
#include "parking/rampa.h"
#include "parking/rampafr.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A gate that counts the panel's calls of processInput.
class CountingGate : public PiParkingGate
{
public:
    // Counts and then forwards, so the gate still behaves as a PiParkingGate while the simulation
    // tests check how often it ran.
    void processInput() override
    {
        ++processed;
        PiParkingGate::processInput();
    }
    int processed = 0;
};

// Searches the panel's whole child tree and gives null unless both type and object name match.
// Callers use the result at once, so the names in these tests must equal the panel's widget names.
template<class T> T *child(QWidget *panel, const char *name)
{
    return panel->findChild<T *>(QLatin1String(name));
}

// A panel viewing a gate registered at /plc-ulaz.
struct PanelOnGate
{
    // The gate must be registered before setViewee, which refuses a path it cannot find. Both
    // object names come back in the checks: Ulaz as the group box title, panel as the prefix of
    // log messages.
    PanelOnGate()
    {
        gate.setObjectName(QStringLiteral("Ulaz"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plc-ulaz"), &gate);
        panel.setObjectName(QStringLiteral("panel"));
        panel.setViewee(QStringLiteral("/plc-ulaz"));
    }
    QString stateText() { return child<QLabel>(&panel, "state")->text(); }
    QString closeText() { return child<QRadioButton>(&panel, "close")->text(); }

    // Declared before the panel and therefore destroyed after it, so the gate outlives its view.
    CountingGate gate;
    RampaFr panel;
};

} // namespace

class TestRampaFr : public QObject
{
    Q_OBJECT

private slots:
    // Debug output of this category must be on, because buttonsDriveTheBarrier counts debug
    // messages.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.parking.debug=true")); }
    // Runs after each test, failed ones included. The registered objects were locals of that test
    // and are gone by now, so their paths must go too. The fixed time from countdown must not
    // reach refreshRuns, which needs a running clock.
    void cleanup()
    {
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
    }

    void createdByName()
    {
        Parking::registerObjects();
        const std::unique_ptr<QObject> object(ObjectModel::newObject(QStringLiteral("RampaFr")));
        QVERIFY(qobject_cast<RampaFr *>(object.get()));
    }

    // Records the look of a panel that views nothing. The state label reads Stanje here; viewing a
    // gate changes it to STANJE ? even before a state is set.
    void newPanel()
    {
        RampaFr panel;
        QCOMPARE(panel.objectName(), QStringLiteral("RampaFr"));
        QCOMPARE(panel.windowTitle(), QStringLiteral("Frame"));
        QCOMPARE(panel.minimumSize(), QSize(380, 300));
        QVERIFY(!panel.simulate());
        QVERIFY(child<QRadioButton>(&panel, "automatic")->isChecked());
        QCOMPARE(child<QLabel>(&panel, "state")->text(), QStringLiteral("Stanje"));
        QCOMPARE(child<QGroupBox>(&panel, "objectName")->title(), QStringLiteral("KAPIJA ? "));
        for (const char *name : { "img1", "img2", "img3" }) {
            QLabel *img = child<QLabel>(&panel, name);
            QVERIFY(!img->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(img->pixmap(Qt::ReturnByValue).size(), QSize(110, 220));
        }
        QCOMPARE(child<QRadioButton>(&panel, "close")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    }

    void viewsAGate()
    {
        PanelOnGate p;
        QCOMPARE(child<QGroupBox>(&p.panel, "objectName")->title(), QStringLiteral("Ulaz"));
        QCOMPARE(p.stateText(), QStringLiteral("STANJE ?"));
        QVERIFY(child<QRadioButton>(&p.panel, "close")->isChecked());
        p.gate.read("u100100i101");
        QVERIFY(child<QCheckBox>(&p.panel, "Taster")->isChecked());
        QVERIFY(child<QCheckBox>(&p.panel, "Spustena")->isChecked());
        QVERIFY(!child<QCheckBox>(&p.panel, "Podignuta")->isChecked());
        // Created after the first read, so it counts only what i001 changes: one valueChanged,
        // carrying false.
        QSignalSpy open(child<CheckBox2>(&p.panel, "outOpen"), &CheckBox2::valueChanged);
        p.gate.read("i001");
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.at(0).at(0).toBool(), false);
    }

    void stateTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("open") << int(Barrier::stOpen) << "Otvorena";
        QTest::newRow("closed") << int(Barrier::stClosed) << "Zatvorena";
        QTest::newRow("opening") << int(Barrier::stOpening) << "OTVARA SE!";
        QTest::newRow("closing") << int(Barrier::stClosing) << "ZATVARA SE!";
        QTest::newRow("outside the enumeration") << 9 << "Zatvorena";
    }

    void stateTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        PanelOnGate p;
        // Gives each row the same known start instead of STANJE ?. For the row with 9, which is no
        // member of the enumeration, the panel must still read Zatvorena afterwards.
        p.gate.setState(Barrier::stClosed);
        p.gate.setState(Barrier::State(state));
        QCOMPARE(p.stateText(), text);
    }

    void commandAndModeDisplay_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("checked");
        QTest::newRow("open") << int(Barrier::cmdOpen) << "open";
        QTest::newRow("pass") << int(Barrier::cmdPass) << "pass";
        QTest::newRow("check") << int(Barrier::cmdCheck) << "read";
        // The empty name equals none of the four button names, so the loop expects all of them
        // unchecked. Exclusive radio buttons normally keep one checked, so this covers the case
        // where the panel must clear them all.
        QTest::newRow("unknown after pass") << int(Barrier::cmdUnknown) << "";
    }

    void commandAndModeDisplay()
    {
        QFETCH(int, command);
        QFETCH(QString, checked);
        PanelOnGate p;
        // Moves the gate off its first command, which the panel shows as close, so the loop also
        // proves that the close button is released.
        p.gate.pass();
        p.gate.setCommand(Barrier::Command(command));
        for (const char *name : { "open", "close", "pass", "read" })
            QCOMPARE(child<QRadioButton>(&p.panel, name)->isChecked(), checked == QLatin1String(name));
        p.gate.setHoldOpen();
        QVERIFY(child<QRadioButton>(&p.panel, "holdOpen")->isChecked());
        p.gate.setManual();
        QVERIFY(child<QRadioButton>(&p.panel, "manual")->isChecked());
    }

    // The log column is the panel's object name joined to the message without a space. Command
    // buttons leave the mode on Automatic, while a hold button sets a mode and its command
    // together: holdClose gives HoldClose and cmdClose.
    void buttonsDriveTheBarrier_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("command");
        const int A = Barrier::Automatic;
        QTest::newRow("open") << "open"
                              << "panelopen clicked" << A << int(Barrier::cmdOpen);
        QTest::newRow("pass") << "pass"
                              << "panelpass clicked" << A << int(Barrier::cmdPass);
        QTest::newRow("read") << "read"
                              << "panelread clicked" << A << int(Barrier::cmdCheck);
        QTest::newRow("hold open") << "holdOpen"
                                   << "panelhold open clicked" << int(Barrier::HoldOpen) << int(Barrier::cmdOpen);
        QTest::newRow("hold close") << "holdClose"
                                    << "panelhold close clicked" << int(Barrier::HoldClose) << int(Barrier::cmdClose);
        QTest::newRow("manual") << "manual"
                                << "panelmanual clicked" << int(Barrier::Manual) << int(Barrier::cmdUnknown);
    }

    void buttonsDriveTheBarrier()
    {
        QFETCH(QString, button);
        QFETCH(QString, log);
        QFETCH(int, mode);
        QFETCH(int, command);
        PanelOnGate p;
        LogCapture capture;
        // The temporary byte array lives until the end of this statement, long enough for child to
        // use its pointer.
        child<QRadioButton>(&p.panel, button.toLatin1().constData())->click();
        QCOMPARE(capture.count(log, QtDebugMsg), 1);
        QCOMPARE(int(p.gate.mode()), mode);
        QCOMPARE(int(p.gate.command()), command);
    }

    void keys()
    {
        PanelOnGate p;
        p.panel.show();
        // Shortcuts work only in an active window, so the key clicks below would have no effect
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&p.panel));
        QSignalSpy changed(&p.panel, &RampaFr::stopKeyChanged);
        p.panel.setStopKey(QStringLiteral("F4"));
        p.panel.setStopKey(QStringLiteral("F4"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(child<QRadioButton>(&p.panel, "read")->text(), QStringLiteral("Stop [F4]"));
        p.panel.setOpenKey(QStringLiteral("F2"));
        QCOMPARE(child<QRadioButton>(&p.panel, "open")->text(), QStringLiteral("Otvori [F2]"));
        p.panel.setPassKey(QStringLiteral("Ctrl+P"));
        QCOMPARE(child<QRadioButton>(&p.panel, "pass")->text(), QStringLiteral("Prolaz [Ctrl+P]"));
        QTest::keyClick(&p.panel, Qt::Key_F4);
        QCOMPARE(p.gate.command(), Barrier::cmdCheck);
        QTest::keyClick(&p.panel, Qt::Key_F2);
        QCOMPARE(p.gate.command(), Barrier::cmdOpen);
        // A second value moves the same action to the new key.
        p.panel.setStopKey(QStringLiteral("F5"));
        // F4 was the stop key until now. The command staying at cmdOpen from the F2 press shows
        // that the old key is dead.
        QTest::keyClick(&p.panel, Qt::Key_F4);
        QCOMPARE(p.gate.command(), Barrier::cmdOpen);
        QTest::keyClick(&p.panel, Qt::Key_F5);
        QCOMPARE(p.gate.command(), Barrier::cmdCheck);
    }

    // The left column is the time remaining in milliseconds. The caption shows whole seconds with
    // the rest cut off, so 4600 gives (4) and 500 gives (0). With nothing left, as for 0 and -100,
    // the count disappears and only the key stays.
    void countdown_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("text");
        QTest::newRow("F9, 4.6 s") << "F9" << 4600 << "Zatvori [F9] (4)";
        QTest::newRow("F2, 0.5 s") << "F2" << 500 << "Zatvori [F2] (0)";
        QTest::newRow("no key, 3.2 s") << "" << 3200 << "Zatvori (3)";
        QTest::newRow("expired") << "F9" << -100 << "Zatvori [F9]";
        QTest::newRow("nothing left") << "F9" << 0 << "Zatvori [F9]";
    }

    void countdown()
    {
        QFETCH(QString, key);
        QFETCH(int, left);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
        // With the clock fixed, the remaining time is exactly left, however slowly the test runs.
        Clock::setNow(now);
        PanelOnGate p;
        if (!key.isEmpty())
            p.panel.setCloseKey(key);
        // Writing the end time straight into the gate's timer avoids a real pass and allows an end
        // in the past.
        p.gate.passTimer()->dateTime = now.addMSecs(left);
        p.panel.refresh();
        QCOMPARE(p.closeText(), text);
        p.panel.passTimerStopped();
        QCOMPARE(p.closeText(), QStringLiteral("Zatvori"));
    }

    // Nothing here calls refresh by hand: the waiting macro runs the event loop and the panel has
    // to update itself. A pass of 60 s soon shows 59, and the prefix (5 accepts 59 down to 50, so
    // exact timing does not matter.
    void refreshRuns()
    {
        PanelOnGate p;
        p.panel.setCloseKey(QStringLiteral("F9"));
        p.gate.setPassTimeout(60000);
        p.gate.setState(Barrier::stOpen);
        p.gate.pass();
        QTRY_COMPARE_WITH_TIMEOUT(p.closeText().startsWith(QStringLiteral("Zatvori [F9] (5")), true, 60000);
    }

    // With simulate on, the check boxes act as inputs: each click on Podignuta sets the gate's
    // line and causes one processInput.
    void simulation()
    {
        PanelOnGate p;
        p.panel.setSimulate(true);
        const char old = p.gate.gateOpen()->charValue();
        QCheckBox *raised = child<QCheckBox>(&p.panel, "Podignuta");
        raised->click();
        QCOMPARE(p.gate.gateOpen()->value(), true);
        QVERIFY(raised->isChecked());
        raised->click();
        QCOMPARE(p.gate.gateOpen()->value(), false);
        QVERIFY(old == '?');
        QCOMPARE(p.gate.processed, 2);

        child<QCheckBox>(&p.panel, "Spustena")->click();
        QCOMPARE(p.gate.state(), Barrier::stClosed);
        QCOMPARE(p.stateText(), QStringLiteral("Zatvorena"));

        LogCapture log;
        // Two changes follow, a wish and a value. The final check asks for at least two more calls
        // without fixing the number.
        const int before = p.gate.processed;
        child<CheckBox2>(&p.panel, "outClose")->setWanted(true);
        QVERIFY(p.gate.closeLine()->wanted());
        QCOMPARE(log.count(QStringLiteral("panelSimuliram trazenu vrijednost zatvoritrue")), 1);
        child<CheckBox2>(&p.panel, "outOpen")->setValue(true);
        QVERIFY(p.gate.openLine()->value());
        QVERIFY(p.gate.processed > before + 1);
    }

    void withoutSimulationLinesStay()
    {
        PanelOnGate p;
        child<QCheckBox>(&p.panel, "Podignuta")->click();
        QCOMPARE(p.gate.gateOpen()->charValue(), '?');
        QCOMPARE(p.gate.processed, 0);
    }

    // The panel also accepts a Rampa. Its packets fill the check boxes and pictures, but the state
    // label keeps its first text and the open button does not change the command.
    void viewsAController()
    {
        Rampa rampa;
        rampa.setObjectName(QStringLiteral("rampa"));
        ObjectModel::instance()->registerObject(QStringLiteral("/rampa"), &rampa);
        RampaFr panel;
        panel.setViewee(QStringLiteral("/rampa"));
        QCOMPARE(panel.controller(), &rampa);
        QCOMPARE(child<QGroupBox>(&panel, "objectName")->title(), QStringLiteral("rampa"));
        rampa.read(RampaController::packet(0x10, 1, 1, 0xC0, 0x01 | 0x08 | 0x20));
        QVERIFY(child<QCheckBox>(&panel, "Podignuta")->isChecked());
        QVERIFY(child<QCheckBox>(&panel, "PetljaT")->isChecked());
        QVERIFY(child<QCheckBox>(&panel, "Taster")->isChecked());
        QVERIFY(!child<QCheckBox>(&panel, "Spustena")->isChecked());
        QVERIFY(child<QRadioButton>(&panel, "automatic")->isChecked());
        QCOMPARE(child<QLabel>(&panel, "state")->text(), QStringLiteral("Stanje"));
        QCOMPARE(child<QLabel>(&panel, "img1")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/Rampa/Rampa/RES/IR1_110.png")).toImage());
        QCOMPARE(child<QLabel>(&panel, "img2")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/Rampa/Rampa/RES/IR2_100.png")).toImage());
        // Commands need a gate.
        child<QRadioButton>(&panel, "open")->click();
        QCOMPARE(rampa.command(), Barrier::cmdClose);
    }

    // The first message names the path, since no object was found; the second names the object,
    // which exists but has the wrong class.
    void refusedViewees_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing there") << "/nema"
                                       << "panel: /nema nije pronadjen";
        QTest::newRow("a garage door") << "/garaza"
                                       << "panel: garaza ne nasledjuje klasu Barijera";
    }

    // A refused path must leave the old viewee in place: the pointer is unchanged, and a click on
    // pass still reaches the first gate.
    void refusedViewees()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        PanelOnGate p;
        GarageDoor door;
        door.setObjectName(QStringLiteral("garaza"));
        ObjectModel::instance()->registerObject(QStringLiteral("/garaza"), &door);
        LogCapture log;
        p.panel.setViewee(path);
        QCOMPARE(log.count(message, QtCriticalMsg), 1);
        QCOMPARE(p.panel.barrier(), &p.gate);
        child<QRadioButton>(&p.panel, "pass")->click();
        QCOMPARE(p.gate.command(), Barrier::cmdPass);
    }

    void docking()
    {
        RampaFr panel;
        QLabel first;
        QLabel second;
        QObject notAWidget;
        notAWidget.setObjectName(QStringLiteral("x"));
        ObjectModel::instance()->registerObject(QStringLiteral("/tp-form"), &first);
        ObjectModel::instance()->registerObject(QStringLiteral("/bc-form"), &second);
        ObjectModel::instance()->registerObject(QStringLiteral("/x"), &notAWidget);
        panel.add(QStringLiteral("/tp-form"));
        panel.add(QStringLiteral("/bc-form"), 3);
        QVBoxLayout *container = panel.findChild<QVBoxLayout *>(QStringLiteral("container0"));
        QVERIFY(container);
        QCOMPARE(container->count(), 2);
        // The form added last stands first, so the 3 passed with it is not its index in the
        // layout.
        QCOMPARE(container->itemAt(0)->widget(), &second);
        QCOMPARE(container->itemAt(1)->widget(), &first);
        LogCapture log;
        panel.add(QStringLiteral("/x"));
        QCOMPARE(log.count(QStringLiteral("/xNe nasledjuje QWidget"), QtCriticalMsg), 1);
        panel.add(QStringLiteral("/nema"));
        QCOMPARE(container->count(), 2);
        // The docked widgets belong to the test here.
        container->removeWidget(&first);
        container->removeWidget(&second);
        // removeWidget takes a widget out of the layout but keeps its parent, so the panel's
        // ownership ends only here.
        first.setParent(nullptr);
        second.setParent(nullptr);
    }
};

// Creates the QApplication that widgets need. The moc include must follow because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestRampaFr)
#include "tst_rampafr.moc"
