/*
 * Drives the coin changer through sub-states, with one command outstanding at a time. A timer tick
 * or stepSoon() enters process(), which sends the command of the active sub-state; the signal of
 * the reply moves the flow along the transitions made in the constructor, and entering a sub-state
 * queues its step. A payout passes from dispenseReserved() through verifyDispense() to
 * bookDispense() and round again while reserved coins can be paid. These methods share the record
 * of the unverified dispense, which has to be complete before the command is sent. Loop and
 * machine run in the worker's thread, or in the owner's when no worker starts.
 */
#include "c2spider.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "core/money.h"
#include "io/command.h"

#include <QDebug>
#include <QState>
#include <QThread>
#include <QTimer>

C2Spider::C2Spider(QObject *parent)
    : MDBDevice(parent)
    , m_timer(new QTimer(this))
    , m_threadName(objectName() + QStringLiteral("MDB_thread"))
    , m_home(QThread::currentThread())
    , m_worker(this)
{
    m_timer->setInterval(processMs);
    is(QStringLiteral("QTimer"), m_timer);
    connect(m_timer, &QTimer::timeout, this, &C2Spider::process);

    m_reset = addSubState(m_initState, QStringLiteral("Reseting the device"));
    m_waitReset = addSubState(m_initState, QStringLiteral("Waiting for JUST RESET"));
    m_readSetup = addSubState(m_initState, QStringLiteral("Reading setup info"));
    m_readTubes = addSubState(m_initState, QStringLiteral("Reading tube status"));
    m_coinSettings = addSubState(m_initState, QStringLiteral("Reading coin settings"));
    m_waitItem = addSubState(m_returnState, QStringLiteral("Waiting for item to dispense"));
    m_waitDispense = addSubState(m_returnState, QStringLiteral("Waiting for dispense to finish"));
    m_verify = addSubState(m_returnState, QStringLiteral("Verify dispense"));
    m_enabling = addSubState(m_escrowState, QStringLiteral("Enabling coin type"));
    m_accepting = addSubState(m_escrowState, QStringLiteral("Accepting coins"));
    m_disabling = addSubState(m_escrowState, QStringLiteral("Disabling coin acceptance"));

    // Entering one of the three parents again begins at its initial sub-state, whichever one it
    // was left in.
    m_initState->setInitialState(m_reset);
    m_returnState->setInitialState(m_waitItem);
    m_escrowState->setInitialState(m_enabling);
    m_reset->addTransition(this, &MDBDevice::resetExecuted, m_waitReset);
    m_waitReset->addTransition(this, &MDBDevice::resetReceived, m_readSetup);
    m_readSetup->addTransition(this, &MDBDevice::setupReceived, m_readTubes);
    m_readTubes->addTransition(this, &MDBDevice::tubeStatusReceived, m_coinSettings);
    m_coinSettings->addTransition(this, &MDBDevice::coinTypeExecuted, m_initFinalState);
    // These three transitions form the payout loop: 20 reserved coins go round twice, 15 and then
    // 5, if the changer pays in full.
    m_waitItem->addTransition(this, &MDBDevice::dispenseExecuted, m_waitDispense);
    m_waitDispense->addTransition(this, &CashRecycler::ready, m_verify);
    m_verify->addTransition(this, &C2Spider::returnVerified, m_waitItem);
    m_enabling->addTransition(this, &MDBDevice::coinTypeExecuted, m_accepting);
    m_accepting->addTransition(this, &CashRecycler::changeStateRequest, m_disabling);
    m_disabling->addTransition(this, &MDBDevice::coinTypeExecuted, m_returnState);
    // The verification's steps stay in one sub-state and go on at once.
    connect(this, &CashRecycler::ready, this, [this] {
        // The same signal ends the payout and confirms it: the first one enters the verify
        // sub-state, and only one that arrives while that is active moves past Confirm.
        if (m_verify->active() && m_verifyStep == Confirm) {
            m_verifyStep = ReadTubes;
            stepSoon();
        }
    });
    connect(this, &MDBDevice::tubeStatusReceived, this, [this] {
        if (m_verify->active() && m_verifyStep == ReadTubes)
            m_verifyStep = Book;
        // Any tube status under Return wakes the flow, since dispenseReserved() also stops to wait
        // for one and no transition follows from it there.
        if (m_returnState->active())
            stepSoon();
    });

    // The cleanup captures these pointers and not the changer, so it touches nothing else of it.
    QTimer *timer = m_timer;
    QStateMachine *machine = &m_machine;
    QThread *home = m_home;
    // Timer and machine leave with the thread; the machine comes back with the changer.
    m_worker.setCleanup([timer, machine, home] {
        timer->stop();
        // Qt lets an object be moved only out of the thread it lives in, so a machine that never
        // reached the worker is left where it is.
        if (machine->thread() == QThread::currentThread())
            WorkerThread::moveObject(machine, home);
    });
    // After the configuration items, which the object table applies right after construction.
    QMetaObject::invokeMethod(this, "startWorker", Qt::QueuedConnection);
}

C2Spider::~C2Spider()
{
    // The worker is stopped before the members are destroyed, because the loop and the machine's
    // slots use them.
    if (!m_worker.stop())
        qCCritical(lcCash).noquote() << objectName() << "nit se nije zaustavila";
    // Matters for a changer without a worker, whose timer startWorker() started directly.
    m_timer->stop();
}

// The label serves as the state's object name too, which subState() searches by, so it has to be
// unique among the sub-states. The parent state owns the new one; m_subStates only refers to it.
QState *C2Spider::addSubState(QState *parent, const QString &label)
{
    auto *state = new QState(parent);
    state->setObjectName(label);
    connect(state, &QState::entered, this, [this, label] { setCommandLabel(label); });
    connect(state, &QState::entered, this, &C2Spider::stepSoon);
    m_subStates.append(state);
    return state;
}

QState *C2Spider::subState(const QString &label) const
{
    for (QState *state : m_subStates) {
        if (state->objectName() == label)
            return state;
    }
    return nullptr;
}

QString C2Spider::activeSubState() const
{
    for (QState *state : m_subStates) {
        if (state->active())
            return state->objectName();
    }
    return QString();
}

void C2Spider::startWorker()
{
    m_worker.setThreadName(m_threadName);
    if (!m_worker.start()) {
        // A changer with a parent stays in its owner's thread.
        m_timer->start();
        startMachine();
        return;
    }
    // The machine is a member, not a child: it follows the changer by hand, and comes back in the cleanup.
    if (!WorkerThread::moveObject(&m_machine, m_worker.thread()))
        qCCritical(lcCash).noquote() << objectName() << "masina stanja nije premjestena u nit";
    // A QTimer has to be started from the thread it lives in, hence the call through the worker.
    // Until it is active, stepSoon() drops its queued steps.
    m_worker.call([this] {
        m_timer->start();
        startMachine();
    });
}

void C2Spider::stepSoon()
{
    // Requests made before the queued step has run collapse into one, so a reply that both enters
    // a sub-state and asks for a step does not send twice.
    if (m_stepSoon)
        return;
    m_stepSoon = true;
    // After the handling of the reply that moved the flow, once the command is free again. A step that has sent
    // meanwhile (the entry came from a step of its own) waits for its reply.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before process(), so that a request made during the step queues a new one
            // instead of being swallowed.
            m_stepSoon = false;
            // A step that may not run now is dropped, not postponed; the next timer tick takes it
            // up.
            if (m_timer->isActive() && command()->state() == Command::Init)
                process();
        },
        Qt::QueuedConnection);
}

void C2Spider::process()
{
    Command *cmd = command();
    if (cmd->state() != Command::Init) {
        qCDebug(lcCash).noquote() << objectName() << "Ceka se odgovor na komandu " << cmd->name();
        return;
    }
    checkState();
    if (m_initState->active())
        processInit();
    else if (m_escrowState->active())
        processEscrow();
    else if (m_returnState->active())
        processReturn();
}

// No branch advances the flow itself. A sub-state whose reply has not moved the machine is still
// active at the next free tick and sends its command again.
void C2Spider::processInit()
{
    if (m_reset->active()) {
        setPhaseLabel(QStringLiteral("Init->Reset"));
        qCDebug(lcCash).noquote() << objectName() << "Init - Reset";
        setReset();
    } else if (m_waitReset->active()) {
        setPhaseLabel(QStringLiteral("Init->WaitReset"));
        qCDebug(lcCash).noquote() << objectName() << "Init - Wait for JUST RESET";
        getEvents();
    } else if (m_readSetup->active()) {
        setPhaseLabel(QStringLiteral("Init->Setup"));
        qCDebug(lcCash).noquote() << objectName() << "Init - Get Setup";
        getSetup();
    } else if (m_readTubes->active()) {
        setPhaseLabel(QStringLiteral("Init->TubeStatus"));
        qCDebug(lcCash).noquote() << objectName() << "Init - Get Tube Status";
        getTubeStatus();
    } else if (m_coinSettings->active()) {
        setPhaseLabel(QStringLiteral("Init->CoinType"));
        qCDebug(lcCash).noquote() << objectName() << "Init - Set Coin Type";
        // The same command ends an escrow: coin types stay off until processEscrow() enables them.
        setCoinTypeNone();
    }
}

void C2Spider::processEscrow()
{
    if (m_enabling->active()) {
        setPhaseLabel(QStringLiteral("Escrow->EnableCoins"));
        setCanChangeState(false);
        // Emptied before coins are enabled; clearing afterwards could wipe out the first coin of
        // the new transaction.
        if (m_escrowStock)
            m_escrowStock->clear();
        qCDebug(lcCash).noquote() << objectName() << "Escrow - setCoinType";
        setCoinTypeAll();
    } else if (m_accepting->active()) {
        setPhaseLabel(QStringLiteral("Escrow->WaitCoin"));
        getEvents();
    } else if (m_disabling->active()) {
        setPhaseLabel(QStringLiteral("Escrow->DisableCoins"));
        setCanChangeState(true);
        setCoinTypeNone();
    } else {
        qCCritical(lcCash).noquote() << objectName() << "Illegal escrow state";
    }
}

void C2Spider::processReturn()
{
    // Runs at every step and not just on entry, so coins counted into the escrow late are settled
    // too. With an empty escrow it does nothing.
    settleEscrow();
    if (m_waitItem->active()) {
        setPhaseLabel(QStringLiteral("Return->WaitItem"));
        dispenseReserved();
    } else if (m_waitDispense->active()) {
        setPhaseLabel(QStringLiteral("Return->Dispense"));
        getEvents();
    } else if (m_verify->active()) {
        setPhaseLabel(QStringLiteral("Return->Verify"));
        verifyDispense();
    } else {
        qCCritical(lcCash).noquote() << objectName() << "Illegal return state";
    }
}

void C2Spider::settleEscrow()
{
    if (!m_escrowStock) {
        qCCritical(lcCash).noquote() << objectName() << "Nije Podesen escrow stock";
        return;
    }
    const double escrow = m_escrowStock->value();
    if (escrow == 0)
        return;
    if (hostAccepted()) {
        qCDebug(lcCash).noquote() << objectName() << "Host Accepted, clear virtual escrow";
    } else {
        qCCritical(lcCash).noquote() << objectName() << "Escrow Rejected, returning " << escrow;
        // Copied before the stock is cleared below, because the master may take the map only
        // later, from its own event loop.
        const BanknoteMap map = m_escrowStock->banknoteMap();
        map.dump();
        CashRecycler *master = masterRecycler();
        // Captured by value, as the lambda can outlive this call. The change is read and written
        // inside it, so both happen in the master's thread: a change of 1.00 and a rejected escrow
        // of 3.50 give 4.50.
        const auto give = [master, map, escrow] {
            master->mergeReturnMap(map);
            master->setChangeValue(master->changeValue() + escrow);
        };
        // The master lives in the main thread: its change is updated there.
        if (master->thread() == QThread::currentThread())
            give();
        else
            QMetaObject::invokeMethod(master, give, Qt::QueuedConnection);
    }
    // Without this the next step would find the same coins and hand them to the master again.
    m_escrowStock->clear();
    m_escrowStock->saveStock();
}

// Starts at most one dispense per call, for one denomination. It may first stop to read the tubes;
// the step after that reply comes through here again and selects anew.
void C2Spider::dispenseReserved()
{
    BanknoteStock *next = nullptr;
    int nextIndex = -1;
    for (BanknoteStock *stock : stocks()) {
        // Role is a set of bits: 6 (escrow and recycler) passes, 1 (cash box) does not.
        if (!(stock->role & 4) || stock->reservedItem() <= 0)
            continue;
        const Banknote coin = stock->defaultBanknote();
        const int index = indexOfBanknote(coin);
        // A coin without an index is passed over with its pieces still reserved, so it does not
        // hold up the other denominations.
        if (index < 0) {
            qCCritical(lcCash).noquote() << objectName() << "cannot dispense " << coin.banknote()
                                         << "banknote index not set";
        } else if (next || (m_dispensingStock && m_dispensingStock != stock)) {
            // The stock chosen before a tube reading keeps its turn, even if one earlier in the
            // list has reserved pieces by now. Others wait for a later pass.
            qCCritical(lcCash).noquote() << objectName() << "Dispensing stock nije 0 kako sto je ocekivano";
        } else {
            next = stock;
            nextIndex = index;
        }
    }
    if (!next) {
        m_dispensingStock = nullptr;
        // The books follow the tubes after every transaction: coins that came in are checked once.
        if (!m_tubesFresh && m_escrowStock && m_escrowStock->money().isZero()) {
            // The state is held until the count is in; a later step that finds m_tubesFresh set
            // releases it below.
            setCanChangeState(false);
            getTubeStatus();
            return;
        }
        setCanChangeState(true);
        return;
    }
    // Remembered across the tube reading, and later the stock that bookDispense() takes the paid
    // coins from.
    m_dispensingStock = next;
    setCanChangeState(false);
    // The payout is told from the tube's count, so the count before it comes from the changer.
    if (!m_tubesFresh) {
        getTubeStatus();
        return;
    }
    const Banknote coin = next->defaultBanknote();
    const int before = tubeCount(nextIndex);
    // Kept within a byte before the changer's own cap of 15: 256 reserved coins must not ask for none.
    const int asked = qMin(next->reservedItem(), 255);
    // With 40 reserved and 9 in the tube, 9 are asked for. With 22 in the tube count is 15, and
    // the call below passes on 40 for the changer's cap to cut.
    const int count = qMin(qMin(asked, int(maxDispense)), before);
    // An empty tube would give the same result at each pass, so the recycler is blocked; the
    // reservation stays as it was.
    if (count <= 0) {
        setLastError(QStringLiteral("cannot dispense %1, tuba prazna (rezervisano %2)")
                         .arg(coin.banknote())
                         .arg(next->reservedItem()));
        blockRecycler();
        return;
    }
    qCDebug(lcCash).noquote() << objectName() << "Postavljam dispensing stock i saljem dispense "
                              << next->reservedItem() << coin.banknote();
    // A tube index of 0 or more marks a dispense as not yet verified. This record is written
    // before the command goes out, as its reply starts the verification.
    m_unverifiedTube = nextIndex;
    m_unverifiedDeposits = 0;
    m_beforeCount = before;
    m_askedCount = qMin(count, int(maxDispense));
    m_verifyStep = Confirm;
    // The count just used no longer holds once coins leave the tube.
    m_tubesFresh = false;
    // A count above 15 still asks for 15, with the protocol's warning.
    setDispense(uchar(nextIndex), uchar(count < asked && count < int(maxDispense) ? count : asked));
}

// Each call takes one step. Confirm and ReadTubes return and are repeated until their reply moves
// m_verifyStep on; only Book, or having nothing to verify, reaches the end.
void C2Spider::verifyDispense()
{
    if (m_unverifiedTube >= 0) {
        switch (m_verifyStep) {
        case Confirm:
            // Once more after the payout ended: a busy changer is never taken for a finished one.
            getEvents();
            return;
        case ReadTubes:
            getTubeStatus();
            return;
        case Book:
            bookDispense();
            break;
        }
    }
    // Released only after booking, which still needs the stock; the signal then leads back to
    // waiting for the next item.
    m_dispensingStock = nullptr;
    emit returnVerified();
}

void C2Spider::bookDispense()
{
    const int type = m_unverifiedTube;
    const int after = tubeCount(type);
    // Reset at once, so that one dispense is booked only once.
    m_unverifiedTube = -1;
    // Coins that came in meanwhile hide part of the payout: 20 before, 2 deposited and 9 after
    // means 13 paid, not 11.
    int paid = m_beforeCount + m_unverifiedDeposits - after;
    if (paid > m_askedCount) {
        qCWarning(lcCash).noquote() << objectName() << "Tuba pokazuje" << paid << "isplacenih, trazeno" << m_askedCount;
        paid = m_askedCount;
    }
    // A tube holding more than expected, say 12 after 10 with no deposit, gives -2 and counts as
    // nothing paid.
    paid = qMax(paid, 0);
    BanknoteStock *stock = m_dispensingStock;
    if (stock && paid > 0) {
        const Banknote coin = stock->defaultBanknote();
        // Only paid coins leave the reservation: 13 of 15 leaves 2, which the next pass asks for.
        // The inner limit covers a reservation that has shrunk since.
        stock->cancelReservedItem(qMin(paid, stock->reservedItem()));
        m_returnedMap.addBanknote(coin, paid);
        // Booked before the tube is reconciled, so that the payout itself is not taken for a
        // difference.
        moveBanknote(stock, bsInput(), coin, paid);
        qCDebug(lcCash).noquote() << objectName() << "Dispensing complete" << stock->objectName() << "dispensed "
                                  << stock->reservedItem();
    }
    if (paid < m_askedCount)
        qCWarning(lcCash).noquote() << objectName() << "Isplaceno" << paid << "od" << m_askedCount
                                    << "- ostatak se isplacuje novim dispense";
    // A changer that pays nothing time after time is stopped rather than asked without end.
    m_unpaidDispenses = paid > 0 ? 0 : m_unpaidDispenses + 1;
    // The tube's stock now follows the changer as the others do.
    if (after >= 0)
        reconcileTube(type, after);
    // The count read for this booking also serves the next dispense, which needs no reading of its
    // own.
    m_tubesFresh = true;
    // Only an unbroken run counts: four empty dispenses and then one coin paid start again from 0.
    // The counter is also reset here, so a changer released later gets the full number of tries.
    if (m_unpaidDispenses >= unpaidDispenseLimit) {
        m_unpaidDispenses = 0;
        setLastError(QStringLiteral("Dispense %1 puta bez isplate").arg(unpaidDispenseLimit));
        blockRecycler();
    }
}
