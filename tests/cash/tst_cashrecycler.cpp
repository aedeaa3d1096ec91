/*
 * Runs recycler devices through their states, trees, host questions, note indexes and stock roles,
 * and compares the outcome with literal expected values. Many cases are tables: a _data slot adds
 * rows, and the slot with the matching name runs once per row and reads them with QFETCH. Stocks
 * and devices are found through the shared ObjectModel registry, so each object filed there gets a
 * path of its own. State machines work through the event loop, so a test that starts one or emits
 * a transition signal lets events run before it reads the state. Complaints are checked by text
 * and severity through LogCapture.
 */
#include "cash/banknotestock.h"
#include "cash/cashbox.h"
#include "cash/cashrecycler.h"
#include "cash/multirecycler.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A device with one init step, an idle step under Return and an accepting step under Escrow.
class StepDevice : public CashRecycler
{
    Q_OBJECT

public:
    // Hangs the test's own steps below state nodes inherited from the base, so the base
    // transitions can be observed through a concrete device.
    explicit StepDevice(const QString &name)
        : CashRecycler(nullptr)
    {
        // The name is the key under which a parent lists this device, and it also appears in the
        // log messages the tests match, so siblings need different names.
        setObjectName(name);
        readingBuildCode = new QState(m_initState);
        // The property is assigned on entry to the step. No other step here assigns it, and the
        // transition table expects the text to remain after the device has moved on.
        readingBuildCode->assignProperty(this, "commandLabel", QStringLiteral("Reading build code"));
        // A state with child states needs an initial one; without it the machine stops with an
        // error on entering the parent.
        m_initState->setInitialState(readingBuildCode);
        // The ready signal ends the init step. The table's "start init" row relies on this path to
        // get from Init to Return.
        readingBuildCode->addTransition(this, &CashRecycler::ready, m_initFinalState);
        idle = new QState(m_returnState);
        m_returnState->setInitialState(idle);
        accepting = new QState(m_escrowState);
        m_escrowState->setInitialState(accepting);
    }

    // The step active now, by name; "Error" when in Error.
    QString step() const
    {
        // The checks run in order and the first active state names the result. Before the machine
        // has started nothing is active and the result is a null string.
        if (readingBuildCode->active())
            return QStringLiteral("readingBuildCode");
        if (idle->active())
            return QStringLiteral("idle");
        if (accepting->active())
            return QStringLiteral("accepting");
        if (m_errorState->active())
            return QStringLiteral("Error");
        return QString();
    }

    using CashRecycler::lostStockNow;

    // Each step is a QObject child of the state it was created under, which deletes it; these
    // pointers only observe.
    QState *readingBuildCode;
    QState *idle;
    QState *accepting;
};

// Runs one action of a transition row on the device.
void act(StepDevice &device, const QString &action)
{
    // Some actions are calls on the device and others emit its signals from outside, as the owner
    // of a machine would see them. An unknown word records a test failure and returns from this
    // helper only, so the caller's loop goes on to its next action.
    if (action == QLatin1String("start"))
        device.startMachine();
    else if (action == QLatin1String("init"))
        device.init();
    else if (action == QLatin1String("charge"))
        device.setChargeValue(5);
    else if (action == QLatin1String("accept"))
        device.accept();
    else if (action == QLatin1String("reject"))
        device.reject();
    else if (action == QLatin1String("changeState"))
        emit device.changeState();
    else if (action == QLatin1String("reset"))
        emit device.reset();
    else if (action == QLatin1String("error"))
        emit device.error();
    else
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    // Starting a machine and taking a signal transition are both finished by the event loop.
    // Without this, the next action could arrive while the device is still in the previous state.
    QCoreApplication::processEvents();
}

QString uniquePath(const QString &name)
{
    // The counter lives as long as the process, so the same name used in two tests or two rows
    // still gives two paths. It is raised before use: a first call with "Escrow" gives
    // "/cash-test-1/Escrow".
    static int counter = 0;
    return QStringLiteral("/cash-test-%1/%2").arg(++counter).arg(name);
}

// A stock filed in the registry under a path of its own.
std::unique_ptr<BanknoteStock> filedStock(const QString &name, QString *path, const QString &banknote = QString())
{
    // The caller owns the stock, while the registry is handed a plain pointer. The returned
    // pointer must therefore be kept for as long as the test looks the path up.
    auto stock = std::make_unique<BanknoteStock>();
    stock->setObjectName(name);
    if (!banknote.isEmpty())
        stock->setBanknote(banknote);
    *path = uniquePath(name);
    // The path goes to the caller through the out parameter, which must not be null, and the same
    // text is the registry key.
    ObjectModel::instance()->registerObject(*path, stock.get());
    return stock;
}

} // namespace

// Lets the enum travel through QVariant, which the test table columns and QFETCH need. The macro
// has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(CashRecycler::State)

// The recycler's state machine, its tree, the host questions, the note indexes and the stocks it refers to.
class TestCashRecycler : public QObject
{
    Q_OBJECT

private slots:
    void followsItsTransitions_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<CashRecycler::State>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("canChange");
        // Takes the actions as one string of words separated by single spaces, to keep each row
        // short. A double space would produce an empty action, which act reports as unknown.
        const auto row = [](const char *name, const QString &actions, CashRecycler::State state, const char *label,
                            const char *step, bool canChange) {
            // For example, "start init charge" becomes three actions, and the row then expects the
            // device in Escrow with its accepting step active.
            QTest::newRow(name) << actions.split(QLatin1Char(' ')) << state << QString::fromUtf8(label)
                                << QString::fromUtf8(step) << canChange;
        };
        row("started", "start", CashRecycler::Init, "Initializing", "readingBuildCode", false);
        row("init step done", "start init", CashRecycler::Return, "Returning", "idle", false);
        // Leaves Init on the changeState signal without the ready signal ever being sent, and ends
        // in the same place as the regular route.
        row("init left on permission", "start changeState", CashRecycler::Return, "Returning", "idle", false);
        row("charge set", "start init charge", CashRecycler::Escrow, "Escrowing", "accepting", false);
        row("accepted", "start init charge accept", CashRecycler::Return, "Returning", "idle", false);
        row("rejected", "start init charge reject", CashRecycler::Return, "Returning", "idle", false);
        // The changeState signal works in both directions: here it leads from Return to Escrow,
        // and in the next row from Escrow back to Return.
        row("return to escrow", "start init changeState", CashRecycler::Escrow, "Escrowing", "accepting", false);
        row("escrow to return", "start init charge changeState", CashRecycler::Return, "Returning", "idle", false);
        row("reset from working", "start init charge reset", CashRecycler::Init, "Initializing", "readingBuildCode",
            false);
        // Permission to change state is expected only in the rows that end in Error; a device in
        // the other states has not been given it.
        row("error in init", "start error", CashRecycler::Error, "FATAL ERROR", "Error", true);
        row("error in escrow", "start init charge error", CashRecycler::Error, "FATAL ERROR", "Error", true);
        // Four further actions follow the error, including a reset, and none of them may move the
        // device out of Error.
        row("error lasts", "start init error reset init changeState charge", CashRecycler::Error, "FATAL ERROR",
            "Error", true);
    }
    void followsItsTransitions()
    {
        QFETCH(QStringList, actions);
        QFETCH(CashRecycler::State, state);
        QFETCH(QString, label);
        QFETCH(QString, step);
        QFETCH(bool, canChange);
        // Every row gets a fresh device, so no state, label or permission carries over from the
        // row before.
        StepDevice device(QStringLiteral("mei"));
        for (const QString &action : actions)
            act(device, action);
        QCOMPARE(device.state(), state);
        QCOMPARE(device.stateLabel(), label);
        QCOMPARE(device.step(), step);
        QCOMPARE(device.canChangeState(), canChange);
        // The value was assigned in the init step, yet it is expected in every row, including
        // those that end in Return, Escrow or Error.
        QCOMPARE(device.commandLabel(), QStringLiteral("Reading build code"));
    }

    void checkStateFollowsTheTarget_data()
    {
        QTest::addColumn<bool>("withChild");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("inError");
        QTest::addColumn<CashRecycler::State>("target");
        // Counts how often the top emits changeState, while the next column counts
        // changeStateRequest. No row expects both.
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("requests");
        QTest::addColumn<CashRecycler::State>("state");
        // The top already stands in Return, so there is nothing to do and neither signal is
        // expected.
        QTest::newRow("target reached") << false << true << false << CashRecycler::Return << 0 << 0
                                        << CashRecycler::Return;
        QTest::newRow("permitted") << false << true << false << CashRecycler::Escrow << 1 << 0 << CashRecycler::Escrow;
        // Without permission the top emits a request instead of a change, and its state stays
        // Return.
        QTest::newRow("own permission missing")
            << false << false << false << CashRecycler::Escrow << 0 << 1 << CashRecycler::Return;
        // The top has its own permission, but the child was never given one. That is enough to
        // hold the whole tree back, so the top emits a request and stays in Return.
        QTest::newRow("child forbids") << true << true << false << CashRecycler::Escrow << 0 << 1
                                       << CashRecycler::Return;
        // The target differs from Error and permission is given, so changeState is emitted once,
        // but the machine has no way out of Error on it and the state remains.
        QTest::newRow("error stays") << false << true << true << CashRecycler::Return << 1 << 0 << CashRecycler::Error;
    }
    void checkStateFollowsTheTarget()
    {
        QFETCH(bool, withChild);
        QFETCH(bool, permitted);
        QFETCH(bool, inError);
        QFETCH(CashRecycler::State, target);
        QFETCH(int, changes);
        QFETCH(int, requests);
        QFETCH(CashRecycler::State, state);
        MultiRecycler top;
        top.setObjectName(QStringLiteral("recycler"));
        // Built in every row because the spy below needs an object, but linked to the top only
        // when the row asks for a child.
        StepDevice child(QStringLiteral("mei"));
        if (withChild) {
            top.setChildRecycler(&child);
            child.startMachine();
        }
        top.startMachine();
        QCoreApplication::processEvents();
        if (withChild) {
            // The child waits in its init step until told to go on, unlike the top, which is
            // expected in Return after its start alone.
            child.init();
            QCoreApplication::processEvents();
            QCOMPARE(child.state(), CashRecycler::Return);
        }
        // The error comes after the start has been processed, so it hits a running machine that
        // has left Init.
        if (inError) {
            emit top.error();
            QCoreApplication::processEvents();
        }
        top.setCanChangeState(permitted);
        top.setTargetState(target);
        // The spies are created after the permission and target are set, so they count only what
        // checkState causes.
        QSignalSpy changeState(&top, &CashRecycler::changeState);
        QSignalSpy changeRequest(&top, &CashRecycler::changeStateRequest);
        QSignalSpy childRequest(&child, &CashRecycler::changeStateRequest);
        top.checkState();
        // The emitted signal is counted at once, but the transition it triggers completes only
        // when events run, and the state is read after that.
        QCoreApplication::processEvents();
        QCOMPARE(changeState.count(), changes);
        QCOMPARE(changeRequest.count(), requests);
        QCOMPARE(top.state(), state);
        // The child is asked first, and follows the top's target by itself.
        QCOMPARE(childRequest.count(), withChild ? 1 : 0);
    }

    void mergesTheStatesOfTheTree_data()
    {
        QTest::addColumn<CashRecycler::State>("target");
        QTest::addColumn<CashRecycler::State>("own");
        QTest::addColumn<QList<CashRecycler::State>>("children");
        // The expected result is a set of state bits. Reading the rows together, Init contributes
        // 1, Return 2, Escrow 4 and Error nothing.
        QTest::addColumn<int>("merged");
        // The number of recyclers whose own state is not Return, which is also the number of
        // critical messages expected.
        QTest::addColumn<int>("differing");
        using States = QList<CashRecycler::State>;
        QTest::newRow("all returning") << CashRecycler::Return << CashRecycler::Return
                                       << States { CashRecycler::Return, CashRecycler::Return } << 2 << 0;
        // The errored child leaves the merged value at 2, yet it still counts as differing when
        // the tree is checked against Return.
        QTest::newRow("error adds nothing") << CashRecycler::Return << CashRecycler::Return
                                            << States { CashRecycler::Return, CashRecycler::Error } << 2 << 1;
        // Return and Escrow together give 2 + 4 = 6, and one device differs from Return.
        QTest::newRow("child in escrow") << CashRecycler::Return << CashRecycler::Return
                                         << States { CashRecycler::Return, CashRecycler::Escrow } << 6 << 1;
        QTest::newRow("child initialising")
            << CashRecycler::Return << CashRecycler::Return << States { CashRecycler::Init } << 3 << 1;
        // Nobody is in Escrow here, yet 6 is expected: the target's bit is merged in along with
        // the current states. The check looks at current states alone, so nothing differs.
        QTest::newRow("target escrow") << CashRecycler::Escrow << CashRecycler::Return
                                       << States { CashRecycler::Return } << 6 << 0;
    }
    void mergesTheStatesOfTheTree()
    {
        QFETCH(CashRecycler::State, target);
        QFETCH(CashRecycler::State, own);
        QFETCH(QList<CashRecycler::State>, children);
        QFETCH(int, merged);
        QFETCH(int, differing);
        MultiRecycler top;
        top.setObjectName(QStringLiteral("recycler"));
        top.setTargetState(target);
        // States are set directly and no machine is started, which allows combinations that would
        // be laborious to reach through transitions.
        top.setState(own);
        // Owning each device through a pointer keeps its address fixed when the vector grows; the
        // top has already been handed that address.
        std::vector<std::unique_ptr<StepDevice>> devices;
        for (int i = 0; i < children.size(); ++i) {
            // The index makes the names distinct, device0 and device1, since children are kept by
            // name.
            devices.push_back(std::make_unique<StepDevice>(QStringLiteral("device%1").arg(i)));
            devices.back()->setState(children.at(i));
            top.setChildRecycler(devices.back().get());
        }
        QCOMPARE(int(top.mergedState()), merged);
        LogCapture log;
        // The check succeeds only when no recycler differs, and it logs one critical message for
        // each that does, so the verdict and the count must agree.
        QCOMPARE(top.checkMergedState(CashRecycler::Return), differing == 0);
        QCOMPARE(log.count(QStringLiteral("current state"), QtCriticalMsg), differing);
    }

    void childrenReadTheTopsTarget()
    {
        MultiRecycler top;
        StepDevice middle(QStringLiteral("c2Spider"));
        StepDevice bottom(QStringLiteral("hopper"));
        top.setChildRecycler(&middle);
        middle.setChildRecycler(&bottom);
        top.setTargetState(CashRecycler::Escrow);
        // Watches the lowest of three levels, to show that a target is read through the whole
        // chain and not just from the direct parent.
        QSignalSpy changed(&bottom, &CashRecycler::targetStateChanged);
        // Setting a target on a child still emits its change signal once, but reading it back
        // gives the top's Escrow and not the Init passed here.
        bottom.setTargetState(CashRecycler::Init);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bottom.targetState(), CashRecycler::Escrow);
        QCOMPARE(bottom.property("targetState").toInt(), int(CashRecycler::Escrow));
        QCOMPARE(bottom.masterRecycler(), &top);
        // A recycler with no parent is its own master, so callers need no null check for the top.
        QCOMPARE(top.masterRecycler(), &top);
        top.setState(CashRecycler::Return);
        QCOMPARE(bottom.masterState(), CashRecycler::Return);
        // Only direct children are listed; the hopper, one level further down, is missing from the
        // top's map.
        QCOMPARE(top.childRecyclers().keys(), QStringList { "c2Spider" });
    }

    void refusesATreeThatLoops()
    {
        MultiRecycler top;
        top.setObjectName(QStringLiteral("recycler"));
        StepDevice child(QStringLiteral("mei"));
        top.setChildRecycler(&child);
        LogCapture log;
        // The top is already above the child, so this would close a loop. The next call tries the
        // shortest loop, a recycler below itself. Each refusal logs one critical message and
        // leaves the tree as it was.
        child.setChildRecycler(&top);
        top.setChildRecycler(&top);
        QCOMPARE(log.count(QStringLiteral("je vec iznad u stablu"), QtCriticalMsg), 2);
        QVERIFY(child.childRecyclers().isEmpty());
        // Neither machine has been started, so these are the values the recyclers begin with.
        QCOMPARE(top.childRecyclers().size(), 1);
        // Every walk over the tree still ends.
        QCOMPARE(int(top.mergedState()), int(CashRecycler::Return | CashRecycler::Init));
        // Nothing is compared afterwards; the call returning at all is the point, as a loop would
        // keep it walking.
        top.checkState();
    }

    void findsChildrenInTheRegistry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("recycler") << "recycler" << QString();
        // The placeholder takes the path at run time, as its number is not known when the table is
        // built.
        QTest::newRow("nothing there") << "none"
                                       << "\"recycler\" :  \"%1\"  nije pronadjen";
        QTest::newRow("another class") << "stock"
                                       << "\"recycler\" :  \"Kasa\"  nije klase CashRecycler,";
    }
    void findsChildrenInTheRegistry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        MultiRecycler top;
        top.setObjectName(QStringLiteral("recycler"));
        StepDevice device(QStringLiteral("mei"));
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Kasa"));
        // For the kind "none" the path is made but nothing is filed under it, which gives the
        // lookup a miss.
        const QString path = uniquePath(kind);
        if (kind == QLatin1String("recycler"))
            ObjectModel::instance()->registerObject(path, &device);
        else if (kind == QLatin1String("stock"))
            ObjectModel::instance()->registerObject(path, &stock);
        LogCapture log;
        top.setChildRecyclerId(path);
        // An empty message marks the row that should succeed; there the link must be visible from
        // both sides, parent and child.
        if (message.isEmpty()) {
            QCOMPARE(top.childRecyclers().value(QStringLiteral("mei")), &device);
            QCOMPARE(device.masterRecycler(), &top);
        } else {
            QVERIFY(top.childRecyclers().isEmpty());
            QVERIFY2(log.contains(message.arg(path), QtCriticalMsg), qPrintable(log.text()));
        }
    }

    void passesChildSignalsUp()
    {
        MultiRecycler top;
        StepDevice device(QStringLiteral("mei"));
        QString path;
        const auto escrow = filedStock(QStringLiteral("Escrow"), &path);
        // The stock is assigned before the device joins the tree, and its later changes must still
        // reach the top.
        device.setEscrowStock(path);
        top.setChildRecycler(&device);
        QSignalSpy reports(&top, &CashRecycler::errorReport);
        QSignalSpy escrowValue(&top, &CashRecycler::escrowValueChanged);
        emit device.errorReport(QStringLiteral("mei"), QStringLiteral("Zaglavljena novcanica"));
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.first().at(1).toString(), QStringLiteral("Zaglavljena novcanica"));
        // The signal carries the running total and not the note just added: first 20, then 20 +
        // 0.5 = 20.5, one emission for each addition.
        escrow->addBanknote(Banknote("20 EUR"), 1);
        escrow->addBanknote(Banknote("0.5 EUR"), 1);
        QCOMPARE(escrowValue.count(), 2);
        QCOMPARE(escrowValue.last().first().toDouble(), 20.5);
        QCOMPARE(top.escrowValue(), 20.5);
    }

    void queuesHostQuestionsOnce()
    {
        MultiRecycler top;
        top.setObjectName(QStringLiteral("recycler"));
        StepDevice spider(QStringLiteral("c2Spider"));
        StepDevice hopper(QStringLiteral("hopper"));
        top.setChildRecycler(&spider);
        spider.setChildRecycler(&hopper);
        const QString question = QStringLiteral("Izbaciti kovanice u kasu?");
        LogCapture log;
        // Asked twice in a row with the same text, the question must be queued once and logged
        // once.
        hopper.askHost(question, &hopper);
        hopper.askHost(question, &hopper);
        QCOMPARE(hopper.hostMessage(), question);
        QCOMPARE(log.count(QStringLiteral("\"hopper\" Question for host: \"Izbaciti kovanice u kasu?\""), QtDebugMsg),
                 1);
        // The asker filed is the child directly below the top.
        const auto queued = top.hostQuestions();
        QCOMPARE(queued.size(), 1);
        // The question came from the hopper, but the entry names the spider, the branch of the top
        // that leads to it.
        QCOMPARE(queued.first().first, &spider);
        QCOMPARE(queued.first().second, question);
        // The queue is kept at the top alone; a device in the middle passes the question on
        // without storing it.
        QVERIFY(spider.hostQuestions().isEmpty());

        // An answer with nothing queued still reaches every device; the question stays its host message.
        QSignalSpy accepted(&hopper, &CashRecycler::accepted);
        // The answer is given at the top and must arrive two levels down, at the device that
        // asked.
        top.accept();
        QCOMPARE(accepted.count(), 1);
        QVERIFY(hopper.hostAccepted());
        QCOMPARE(hopper.hostMessage(), question);
        QVERIFY(log.contains(QStringLiteral("\"hopper\" \"Izbaciti kovanice u kasu?\"  - Accepted"), QtDebugMsg));
        // Asking the same text again after the answer leaves one entry, while a different text
        // from the same device adds a second.
        hopper.askHost(question, &hopper);
        QCOMPARE(top.hostQuestions().size(), 1);
        hopper.askHost(QStringLiteral("Vratiti kovanice?"), &hopper);
        QCOMPARE(top.hostQuestions().size(), 2);
    }

    void rejectClearsTheChargeDownTheTree()
    {
        MultiRecycler top;
        StepDevice device(QStringLiteral("mei"));
        top.setChildRecycler(&device);
        top.setChargeValue(12.5);
        top.setChangeValue(2.5);
        QCOMPARE(top.chargeValue(), 12.5);
        // Records the signals as they are emitted, which turns their order into something that can
        // be compared.
        QStringList order;
        connect(&top, &CashRecycler::rejected, this, [&]() { order << QStringLiteral("rejected"); });
        connect(&top, &CashRecycler::hostAcceptedChanged, this,
                [&](bool accepted) { order << QStringLiteral("hostAccepted %1").arg(accepted); });
        connect(&device, &CashRecycler::rejected, this, [&]() { order << QStringLiteral("child rejected"); });
        top.reject();
        QCOMPARE(top.chargeValue(), 0.0);
        QCOMPARE(top.changeValue(), 0.0);
        QVERIFY(!top.hostAccepted());
        QVERIFY(!device.hostAccepted());
        // The top reports its own rejection and the host's answer before the child is told. The
        // bool is formatted as a number, so false reads as 0.
        QCOMPARE(order, (QStringList { "rejected", "hostAccepted 0", "child rejected" }));
        // Setting the answer directly also passes it down the tree, just as rejecting did.
        top.setHostAccepted(true);
        QVERIFY(device.hostAccepted());
    }

    void keepsNoteIndexes_data()
    {
        QTest::addColumn<bool>("withEscrow");
        QTest::addColumn<QString>("defined");
        QTest::addColumn<QString>("banknote");
        QTest::addColumn<int>("index");
        // The text found at the index afterwards. The trailing letter is not part of it: "5 EUR A"
        // is read back as "5 EUR".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("new index") << true << QString() << "5 EUR A" << 2 << "5 EUR" << QString();
        // The index already holds 10 EUR, so the second note is refused with a message and the
        // first definition stays.
        QTest::newRow("index defined before") << true << "10 EUR B"
                                              << "5 EUR A" << 2 << "10 EUR"
                                              << "\"mei\" banknote duplicate index 2 \"5 EUR A\"";
        // An invalid note reads back as "0 EUR", the same text an index without a definition
        // gives.
        QTest::newRow("invalid banknote") << true << QString() << "0 EUR A" << 2 << "0 EUR"
                                          << "\"mei\" invalid banknote \"0 EUR A\"";
        // A missing escrow stock is reported, but the index itself is still stored.
        QTest::newRow("no escrow stock") << false << QString() << "5 EUR A" << 2 << "5 EUR"
                                         << "\"mei\" Nije podesen escrowStock";
    }
    void keepsNoteIndexes()
    {
        QFETCH(bool, withEscrow);
        QFETCH(QString, defined);
        QFETCH(QString, banknote);
        QFETCH(int, index);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        StepDevice device(QStringLiteral("mei"));
        QString path;
        const auto escrow = filedStock(QStringLiteral("Escrow"), &path);
        if (withEscrow)
            device.setEscrowStock(path);
        // Any earlier definition is made before the log capture starts, so the messages checked
        // below belong to setBanknoteIndex.
        if (!defined.isEmpty())
            device.defineBanknote(uchar(index), defined);
        LogCapture log;
        device.setBanknoteIndex(BanknoteExtended(banknote), index);
        // The two lookups, one taking a uchar and one an int, must agree for the same index.
        QCOMPARE(device.banknoteAtIndex(uchar(index)).banknote(), stored);
        QCOMPARE(device.noteAt(index).banknote(), stored);
        if (message.isEmpty())
            QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        else
            QVERIFY2(log.contains(message, QtCriticalMsg), qPrintable(log.text()));
        // A new index gives the escrow stock an empty entry and makes it take part.
        const bool booked = withEscrow && message.isEmpty();
        QCOMPARE(escrow->banknoteMap().contains(Banknote("5 EUR")), booked);
        QCOMPARE(escrow->active(), booked);
        QCOMPARE(escrow->occupied(), 0);
    }

    void findsIndexesByBanknoteText()
    {
        StepDevice device(QStringLiteral("mei"));
        LogCapture log;
        device.defineBanknote(3, QStringLiteral("2 EUR A"));
        device.defineBanknote(1, QStringLiteral("0.5 EUR A"));
        device.defineBanknote(4, QStringLiteral("2 EUR B"));
        device.defineBanknote(3, QStringLiteral("2 EUR C"));
        device.defineBanknote(5, QStringLiteral("0 EUR A"));
        QCOMPARE(log.count(QStringLiteral("\"mei\" \"0 EUR A\" nije validan format za novcanicu"), QtCriticalMsg), 1);
        // Indexes 3 and 4 both carry 2 EUR, under different letters, and the search returns 3.
        QCOMPARE(device.indexOfBanknote(Banknote("2 EUR")), 3);
        // Notes are matched by their text and not by their amount, so "2.0 EUR" does not find "2
        // EUR", and "0.50 EUR" does not find "0.5 EUR".
        QCOMPARE(device.indexOfBanknote(Banknote("2.0 EUR")), -1);
        QCOMPARE(device.indexOfBanknote(Banknote("0.50 EUR")), -1);
        QCOMPARE(device.indexOfBanknote(Banknote("0.5 EUR")), 1);
        // Index 5 was given an invalid note and index 9 was never defined; both read as "0 EUR",
        // so a caller cannot tell them apart by this text.
        QCOMPARE(device.banknoteAtIndex(5).banknote(), QStringLiteral("0 EUR"));
        QCOMPARE(device.banknoteAtIndex(9).banknote(), QStringLiteral("0 EUR"));
    }

    void givesStocksTheirRoles_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("inStockSet");
        // The device's own stocks receive a nonzero role, are made inactive and join its stock
        // list. The customer and supplier stocks get role 0, become active and stay out of the
        // list.
        QTest::newRow("escrow") << QByteArray("escrowStock") << 2 << false << true;
        QTest::newRow("cash box") << QByteArray("cashBoxStock") << 1 << false << true;
        QTest::newRow("recycler") << QByteArray("recyclerStock") << 4 << false << true;
        QTest::newRow("customer") << QByteArray("customerStock") << 0 << true << false;
        QTest::newRow("supplier") << QByteArray("supplierStock") << 0 << true << false;
    }
    void givesStocksTheirRoles()
    {
        QFETCH(QByteArray, property);
        QFETCH(int, role);
        QFETCH(bool, active);
        QFETCH(bool, inStockSet);
        StepDevice device(QStringLiteral("mei"));
        QString path;
        const auto stock = filedStock(QStringLiteral("Stock"), &path);
        // The value 7 appears in no row, and the active flag is set to the opposite of the
        // expected one, so a setter that did nothing would be noticed.
        stock->role = 7;
        stock->setActive(!active);
        // For a property the class declares, setProperty returns true when the value is accepted;
        // a misspelt name would return false and fail here.
        QVERIFY(device.setProperty(property.constData(), path));
        QCOMPARE(device.property(property.constData()).toString(), path);
        QCOMPARE(stock->role, role);
        QCOMPARE(stock->active(), active);
        QCOMPARE(device.stocks().contains(stock.get()), inStockSet);

        // A path that names no stock changes nothing.
        const int index = device.metaObject()->indexOfProperty(property.constData());
        // The property differs from row to row, so its change signal is looked up through the
        // meta-object instead of being named in code.
        const QMetaMethod notify = device.metaObject()->property(index).notifySignal();
        QSignalSpy changed(&device, notify);
        // A plain QObject filed in the registry covers a path with the wrong kind of object; the
        // path tried after it has nothing filed at all. Both must leave the old path in place
        // without a change signal.
        const std::unique_ptr<QObject> other(new QObject);
        const QString otherPath = uniquePath(QStringLiteral("other"));
        ObjectModel::instance()->registerObject(otherPath, other.get());
        device.setProperty(property.constData(), otherPath);
        device.setProperty(property.constData(), uniquePath(QStringLiteral("missing")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(device.property(property.constData()).toString(), path);
    }

    void listsSeveralRecyclingStocks()
    {
        StepDevice device(QStringLiteral("mei"));
        QString five;
        QString ten;
        QString box;
        const auto fives = filedStock(QStringLiteral("Recycler 5"), &five, QStringLiteral("5 EUR"));
        const auto tens = filedStock(QStringLiteral("Recycler 10"), &ten, QStringLiteral("10 EUR"));
        // Filed by hand, because filedStock creates plain banknote stocks only.
        auto cashBox = std::make_unique<CashBox>();
        box = uniquePath(QStringLiteral("cashbox"));
        ObjectModel::instance()->registerObject(box, cashBox.get());
        // The assignments are applied in the order written. Repeating recyclerStock adds another
        // stock and does not replace the first, although the property then reads back only the
        // last path.
        ObjectModel::instance()->init(
            &device, QStringLiteral("recyclerStock=%1;recyclerStock=%2;cashBoxStock=%3").arg(five, ten, box));
        QCOMPARE(fives->role, 4);
        QCOMPARE(tens->role, 4);
        QCOMPARE(cashBox->role, 1);
        QCOMPARE(device.property("recyclerStock").toString(), ten);
        // The list keeps the order of assignment: 5 EUR, 10 EUR, then the cash box.
        QCOMPARE(device.stocks(), (QList<BanknoteStock *> { fives.get(), tens.get(), cashBox.get() }));
        QCOMPARE(device.recyclerStock(Banknote("10 EUR")), tens.get());
        QCOMPARE(device.recyclerStock(Banknote("5 EUR")), fives.get());
        // The lookup compares the note's text, so "10.0 EUR" finds nothing although a 10 EUR stock
        // is there. No match gives a null pointer, which callers must expect.
        QCOMPARE(device.recyclerStock(Banknote("10.0 EUR")), nullptr);
        QCOMPARE(device.recyclerStock(Banknote("20 EUR")), nullptr);
    }

    void lostStockIsOnlyItsPath()
    {
        StepDevice device(QStringLiteral("mei"));
        QString path;
        const auto lost = filedStock(QStringLiteral("Nepoznato"), &path);
        // A role given beforehand must survive, since naming the lost stock assigns no role,
        // unlike the other stock properties.
        lost->role = 2;
        QSignalSpy changed(&device, &CashRecycler::lostStockChanged);
        device.setLostStock(path);
        // Setting the same path again emits nothing, so the spy counts one change for the two
        // calls.
        device.setLostStock(path);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(device.lostStock(), path);
        QCOMPARE(lost->role, 2);
        QVERIFY(device.stocks().isEmpty());
    }

    // The stock is looked up when first needed, so it may be filed after the path is set; a new path names a new
    // stock. Neither becomes one of the device's stocks.
    void lostStockIsLookedUpWhenNeeded()
    {
        StepDevice device(QStringLiteral("mei"));
        const QString laterPath = uniquePath(QStringLiteral("Nepoznato"));
        device.setLostStock(laterPath);
        // Nothing is filed under the path yet, so the lookup gives null. That miss must not be
        // remembered, because the same call has to succeed once the stock is filed.
        QCOMPARE(device.lostStockNow(), nullptr);
        BanknoteStock later;
        ObjectModel::instance()->registerObject(laterPath, &later);
        QCOMPARE(device.lostStockNow(), &later);
        QString otherPath;
        const auto other = filedStock(QStringLiteral("Izgubljeno"), &otherPath);
        other->role = 2;
        // A stock was already found under the old path; the new path must make the device look
        // again instead of returning the earlier one.
        device.setLostStock(otherPath);
        QCOMPARE(device.lostStockNow(), other.get());
        QCOMPARE(other->role, 2);
        QVERIFY(!other->active());
        // Clearing the path also drops the stock found before.
        device.setLostStock(QString());
        QCOMPARE(device.lostStockNow(), nullptr);
        QVERIFY(device.stocks().isEmpty());
    }

    void logsLabelsAndErrors()
    {
        StepDevice device(QStringLiteral("mei"));
        LogCapture log;
        device.setStateLabel(QStringLiteral("Returning"));
        device.setPhaseLabel(QStringLiteral("Init->Status"));
        // Repeating the current phase label logs nothing, which the count of one below confirms.
        device.setPhaseLabel(QStringLiteral("Init->Status"));
        device.setLastError(QStringLiteral("Uredjaj ne odgovara"));
        // Clearing the error resets the stored text without logging, so only the first call
        // produces a critical message.
        device.setLastError(QString());
        QVERIFY(log.contains(QStringLiteral("\"mei\" changed state  \"\"  =>  \"Returning\""), QtDebugMsg));
        QCOMPARE(log.count(QStringLiteral("\"mei\" :: \"Init->Status\""), QtDebugMsg), 1);
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        QVERIFY(log.contains(QStringLiteral("\"mei\" \"Uredjaj ne odgovara\""), QtCriticalMsg));
        QCOMPARE(device.lastError(), QString());
    }
};

// Supplies the main function and the application object, which the state machines need for their
// events. The moc include after it is required because classes with Q_OBJECT are defined in this
// source file.
QTEST_MAIN(TestCashRecycler)
#include "tst_cashrecycler.moc"
