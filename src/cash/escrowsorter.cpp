/*
 * Drives a ccTalk coin escrow sorter through start-up, escrow and return steps held in a state
 * machine. On each turn nextCommand() sends the request of the active step, proccessAck() decodes
 * the reply by the header of that request, and the signals it emits are the transitions to the
 * next step. The coin acceptor is run from here as well and gets its turn before the sorter's own
 * command in most steps. Coin lists and injected coins are handed to the pocket book, which moves
 * them between stocks. A reply that cannot be used emits no step signal, so the same step runs
 * again.
 */
#include "escrowsorter.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "cash/coinacceptor.h"
#include "core/notifyingset.h"
#include "io/command.h"
#include "registry/objectmodel.h"

#include <QAbstractTransition>
#include <QDebug>
#include <QState>

namespace {

// A missing byte reads as 0, so short replies can be decoded without reading past their end. Where
// a real 0 and a missing byte must be told apart, the caller has to check the size first, as the
// status, inject and coin list replies do.
uchar sorterByte(const QByteArray &data, int at)
{
    return at < data.size() ? uchar(data.at(at)) : 0;
}

QString sorterHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

// A magazine holds at most this many coins; an Inject coin reply above it is no coin count.
const int magazineSize = 50;

} // namespace

// The book's constructor only stores the reference and calls nothing on the sorter, which is still
// being built at that point.
EscrowSorter::EscrowSorter(QObject *parent)
    : CCTalkDevice(parent)
    , m_escrow(new BanknoteStock(this))
    , m_book(*this)
{
    m_escrow->setObjectName(QStringLiteral("Escrow"));
    // The same number as magazineSize. setCoinCount() and decodeCoinList() compare against this
    // capacity to report a full magazine, so the two values have to change together.
    m_escrow->setCapacity(50);
    m_escrow->role = 2;
    connect(m_escrow, &BanknoteStock::valueChanged, this, &CashRecycler::setEscrow);
    is(QStringLiteral("BanknoteStock"), m_escrow);
    m_stocks.append(m_escrow);
    m_escrowStock = m_escrow;
    // A sequence step follows the reply it waits for at once; between two steps only the bus's tick is waited.
    connect(this, &CCTalkDevice::received, this, &EscrowSorter::stepOnReply);

    // The names are keys, not just labels: active() looks a step up by its name, and a name it
    // does not find counts as inactive. Renaming a step here therefore means changing the matching
    // test in the nextInitCommand(), nextEscrowCommand() or nextReturnCommand() chain too.
    QState *status = addState(m_initState, QStringLiteral("Init.Status"));
    QState *initList = addState(m_initState, QStringLiteral("Init.GetCoinList"));
    QState *ejectWait = addState(m_initState, QStringLiteral("Init.EjectWaitHostDecision"));
    QState *ejectReject = addState(m_initState, QStringLiteral("Init.EjectRejectAll"));
    QState *ejectCash = addState(m_initState, QStringLiteral("Init.EjectCashAll"));
    QState *restartWait = addState(m_initState, QStringLiteral("Init.RestartWaitHostDecision"));
    QState *restartReject = addState(m_initState, QStringLiteral("Init.RestartReject"));
    QState *restartCash = addState(m_initState, QStringLiteral("Init.RestartCashbox"));
    QState *check = addState(m_escrowState, QStringLiteral("Escrow.Check"));
    QState *waitCoin = addState(m_escrowState, QStringLiteral("Escrow.WaitCoin"));
    QState *inject = addState(m_escrowState, QStringLiteral("Escrow.InjectCoin"));
    QState *getStatusState = addState(m_returnState, QStringLiteral("Return.GetStatus"));
    QState *returnList = addState(m_returnState, QStringLiteral("Return.GetCoinList"));
    QState *errorList = addState(m_returnState, QStringLiteral("Return.GetErrorCoinList"));
    QState *unload = addState(m_returnState, QStringLiteral("Return.Unload"));
    QState *blocked = addState(m_returnState, QStringLiteral("Return.Blocked"));
    // Entering the escrow or the return state starts with a status request, so no coin is injected
    // or unloaded before the device has reported itself ready.
    m_escrowState->setInitialState(check);
    m_returnState->setInitialState(getStatusState);

    // The identification goes on into the sorter's own start-up instead of ending Init.
    QAbstractTransition *ending = m_readingSoftwareVersion->transitions().first();
    // removeTransition() hands the ownership back to the caller, hence the delete. If the old
    // transition stayed, the version reply would match two transitions from the same state.
    m_readingSoftwareVersion->removeTransition(ending);
    delete ending;
    m_readingSoftwareVersion->addTransition(this, &CCTalkDevice::softwareVersionReceived, initList);
    // The list is read before the status, so the pocket book has its starting map and the escrow
    // stock is corrected before Init decides whether coins have to be ejected.
    initList->addTransition(this, &EscrowSorter::coinListReceived, status);
    status->addTransition(this, &EscrowSorter::statusEmptyLost, ejectWait);
    status->addTransition(this, &EscrowSorter::statusEmpty, m_initFinalState);
    status->addTransition(this, &EscrowSorter::statusPopulated, ejectWait);
    status->addTransition(this, &EscrowSorter::statusPowerOn, restartWait);
    status->addTransition(this, &EscrowSorter::statusError, restartWait);
    ejectWait->addTransition(this, &CashRecycler::accepted, ejectCash);
    ejectWait->addTransition(this, &CashRecycler::rejected, ejectReject);
    // An eject is followed by a new list and a new status. This path therefore reaches the end of
    // Init only when the device reports itself empty; coins still inside lead back to the host's
    // decision.
    ejectReject->addTransition(this, &EscrowSorter::ejectAck, initList);
    ejectCash->addTransition(this, &EscrowSorter::ejectAck, initList);
    restartWait->addTransition(this, &CashRecycler::accepted, restartCash);
    restartWait->addTransition(this, &CashRecycler::rejected, restartReject);
    // The host is asked once, before the restart. Two restart steps send the same command and
    // differ only in where they lead, which is how the answer is remembered until the eject.
    restartReject->addTransition(this, &EscrowSorter::restartAck, ejectReject);
    restartCash->addTransition(this, &EscrowSorter::restartAck, ejectCash);

    // The escrow cycle: a ready device waits for a coin, a detected coin is injected, and the
    // status is checked again before the next one is taken.
    check->addTransition(this, &EscrowSorter::statusReady, waitCoin);
    waitCoin->addTransition(this, &EscrowSorter::coinDetected, inject);
    inject->addTransition(this, &EscrowSorter::coinInjected, check);
    // Left without the coin in the magazine (blocked, accepted or rejected meanwhile): its place goes back.
    connect(inject, &QState::exited, this, &EscrowSorter::releaseInjectPlace);

    // The return cycle: status, list, unload and back to status. It repeats until
    // nextReturnCommand() finds no escrow value left. An error status still reads the list once,
    // so the books follow the magazine before the sorter is blocked.
    getStatusState->addTransition(this, &EscrowSorter::statusReady, returnList);
    getStatusState->addTransition(this, &EscrowSorter::statusError, errorList);
    returnList->addTransition(this, &EscrowSorter::coinListPopulated, unload);
    returnList->addTransition(this, &EscrowSorter::full, unload);
    returnList->addTransition(this, &EscrowSorter::coinListEmpty, getStatusState);
    unload->addTransition(this, &EscrowSorter::ejectAck, getStatusState);
    unload->addTransition(this, &EscrowSorter::flushAck, getStatusState);
    errorList->addTransition(this, &EscrowSorter::coinListReceived, blocked);
}

// The parent state owns the new one; m_states only keeps the name to find it by.
QState *EscrowSorter::addState(QState *parent, const QString &name)
{
    auto *state = new QState(parent);
    state->setObjectName(name);
    m_states.append({ name, state });
    return state;
}

QState *EscrowSorter::subState(const QString &name) const
{
    for (const auto &entry : m_states) {
        if (entry.first == name)
            return entry.second;
    }
    return nullptr;
}

bool EscrowSorter::active(const char *name) const
{
    QState *state = subState(QString::fromLatin1(name));
    return state && state->active();
}

// For steps that have nothing to send: the command is left empty and finished, and the state may
// change, as no reply is being waited for.
void EscrowSorter::goIdle()
{
    m_command->clear();
    m_command->setState(Command::Finished);
    setCanChangeState(true);
}

void EscrowSorter::releaseInjectPlace()
{
    m_book.releaseInjectPlace();
}

// Steps

void EscrowSorter::nextCommand()
{
    checkState();
    // The acceptor does not poll on its own here; the step functions below give it its turns, so
    // the two devices do not send at the same time.
    if (m_acceptor)
        m_acceptor->stopPoll();
    // One group is served per turn, with return tested before escrow and escrow before init. In
    // the error state nothing is sent from here.
    if (m_returnState->active())
        nextReturnCommand();
    else if (m_escrowState->active())
        nextEscrowCommand();
    else if (m_initState->active())
        nextInitCommand();
    else if (!m_errorState->active())
        qCCritical(lcCash).noquote() << objectName() << "Invalid state";
}

void EscrowSorter::nextInitCommand()
{
    // The acceptor's start-up goes first. While it is busy the sorter sends nothing and its own
    // step waits for a later turn.
    if (m_acceptor) {
        m_acceptor->nextInitCommand();
        if (m_acceptor->isBusy())
            return;
    }
    if (active("Init.Status")) {
        setPhaseLabel(QStringLiteral("Init->Status"));
        getStatus();
    } else if (active("Init.GetCoinList")) {
        setPhaseLabel(QStringLiteral("Init->GetCoinList"));
        getCoinList();
    } else if (active("Init.EjectWaitHostDecision")) {
        // The host's answer comes back as the accepted or rejected signal, which selects the cash
        // box or the reject eject.
        setPhaseLabel(QStringLiteral("Init->EjectWaitHostDecision"));
        askHost(QStringLiteral("Coins in EscrowSorter different than expected, eject required, accept(eject to "
                               "cashbox) or reject(eject out)"),
                this);
    } else if (active("Init.EjectCashAll")) {
        setPhaseLabel(QStringLiteral("Init->EjectCashAll"));
        ejectCashBoxAllPockets();
    } else if (active("Init.EjectRejectAll")) {
        setPhaseLabel(QStringLiteral("Init->EjectRejectAll"));
        ejectRejectAllPockets();
    } else if (active("Init.RestartWaitHostDecision")) {
        setPhaseLabel(QStringLiteral("Init->RestartWaitHostDecision"));
        askHost(QStringLiteral("Escrow sorter will try to restart, eject required, accept(eject to cashbox) or "
                               "reject(eject out)"),
                this);
    } else if (active("Init.RestartCashbox")) {
        setPhaseLabel(QStringLiteral("Init->RestartCashbox"));
        restart();
    } else if (active("Init.RestartReject")) {
        setPhaseLabel(QStringLiteral("Init->RestartReject"));
        restart();
    } else {
        // None of the sorter's own steps is active yet, so the base class runs its identification.
        // Its software version reply then leads to Init.GetCoinList.
        setPhaseLabel(QStringLiteral("Init->Load"));
        CCTalkDevice::nextCommand();
    }
}

void EscrowSorter::stepOnReply()
{
    // Waiting for a coin, the acceptor's event poll keeps the device's own poll tick.
    if (!active("Escrow.WaitCoin"))
        pollSoon();
}

void EscrowSorter::nextEscrowCommand()
{
    if (active("Escrow.Check")) {
        // This overload only notes the wanted value; the one without an argument sends it. Check
        // stays active after that request, so the status is asked for on a later turn, once the
        // control has been acknowledged.
        setAntiPinControl(1);
        if (antiPinControlOutdated()) {
            setPhaseLabel(QStringLiteral("Escrow->EnableAntipin"));
            setAntiPinControl();
        } else {
            setPhaseLabel(QStringLiteral("Escrow->Check"));
            getStatus();
        }
    } else if (active("Escrow.WaitCoin")) {
        setPhaseLabel(QStringLiteral("Escrow->WaitCoin"));
        goIdle();
        if (m_acceptor) {
            // With a full magazine the acceptor gets its return step although the sorter itself is
            // still in the escrow state.
            if (m_escrow->isFull())
                m_acceptor->nextReturnCommand();
            else
                m_acceptor->nextEscrowCommand();
        }
    } else if (active("Escrow.InjectCoin")) {
        if (m_acceptor) {
            m_acceptor->nextEscrowCommand();
            // The step stays active while the acceptor is busy, and no place has been reserved
            // yet. The injection is tried again on the next turn.
            if (m_acceptor->isBusy()) {
                setPhaseLabel(QStringLiteral("Escrow->WaitAcceptor"));
                return;
            }
        }
        setPhaseLabel(QStringLiteral("Escrow->InjectCoin"));
        // A chute goes out with destination 2, and no chute means the cash box, destination 3,
        // with the coin's index in place of a chute. Chute 4 sends the bytes 4 and 2; chute 0 with
        // coin index 5 sends 5 and 3. pocketCoin() and pocketStock() read the same pairs back, so
        // both sides must keep this meaning.
        const uchar chute = m_book.reserveInjectPlace(m_currentCoin);
        if (chute != 0)
            injectCoin(chute, 2);
        else
            injectCoin(uchar(indexOfBanknote(m_currentCoin)), 3);
    }
}

void EscrowSorter::nextReturnCommand()
{
    setAntiPinControl(0);
    if (m_acceptor) {
        m_acceptor->nextReturnCommand();
        if (m_acceptor->isBusy())
            return;
    }
    // The anti-pin control has to be switched off and acknowledged before any return step runs.
    // The active step is not changed by this, so it continues on a later turn.
    if (antiPinControlOutdated()) {
        setPhaseLabel(QStringLiteral("Return->DisableAntipin"));
        setAntiPinControl();
        return;
    }
    if (active("Return.GetStatus")) {
        // An escrow value of 0 ends the cycle: the sorter goes idle in this step instead of asking
        // for the status again.
        if (escrowValue() > 0) {
            setPhaseLabel(QStringLiteral("Return->GetStatus"));
            getStatus();
        } else {
            setPhaseLabel(QStringLiteral("Return->Wait"));
            m_escrow->setActive(true);
            goIdle();
        }
    } else if (active("Return.GetCoinList")) {
        setPhaseLabel(QStringLiteral("Return->GetCoinList"));
        getCoinList();
    } else if (active("Return.GetErrorCoinList")) {
        setPhaseLabel(QStringLiteral("Return->GetErrorCoinList"));
        getCoinList();
    } else if (active("Return.Unload")) {
        // The host's decision is read at the moment of unloading: accepted coins are flushed to
        // the destinations given at injection, otherwise they are ejected.
        if (hostAccepted()) {
            setPhaseLabel(QStringLiteral("Return->FlushCoins"));
            flushCoins();
        } else {
            setPhaseLabel(QStringLiteral("Return->EjectCoins"));
            ejectReject();
        }
    } else if (active("Return.Blocked")) {
        blockRecycler();
    } else {
        qCCritical(lcCash).noquote() << objectName() << tr("Develop error, phase not set");
        setPhaseLabel(QStringLiteral("Return->?"));
    }
}

// Commands

void EscrowSorter::restart()
{
    request(QStringLiteral("Restart"), 20);
}

void EscrowSorter::getStatus()
{
    request(QStringLiteral("Get Status"), 21);
}

void EscrowSorter::injectCoin(uchar coinId, uchar destination)
{
    QString where;
    // The switch only picks the text for the log; the destination is sent as it was given.
    switch (destination) {
    case 0:
    case 2:
        where = QStringLiteral("eject to selected chute");
        break;
    case 3:
        where = QStringLiteral("eject to main cashbox");
        break;
    case 4:
        where = QStringLiteral("eject to reject");
        break;
    default:
        where = QStringLiteral("EJECT UNKNOWN");
        break;
    }
    qCDebug(lcCash).noquote() << objectName() << "Injecting coin pocket " << int(coinId) << where << int(destination);
    // Two body bytes, coin or chute first and destination second. proccessAck() reads them back
    // from the request to record what now lies in the magazine, so their order matters there too.
    request(QStringLiteral("Inject coin%1 into pocket %2").arg(coinId).arg(destination), 22,
            QByteArray(1, char(coinId)) + char(destination));
}

void EscrowSorter::flushCoins()
{
    request(QStringLiteral("Flush coins"), 23);
    // Tells update() that coins missing from the next list went to their chutes or the cash box.
    // Without it they would be booked as lost.
    setEjectType(QStringLiteral("FLS"));
}

void EscrowSorter::ejectCoins(uchar destination, uchar allPockets)
{
    // Any other destination is refused before a request is made, and the eject type stays as it
    // was.
    if (destination != 0 && destination != 9) {
        qCCritical(lcCash).noquote() << objectName()
                                     << "eject coins parametri treba da budu destination 0:cashbox ili 9:reject";
        return;
    }
    const bool all = allPockets != 0;
    if (all)
        qCDebug(lcCash).noquote() << objectName() << "Zadato potpuno praznjenje";
    request(QStringLiteral("Eject coins"), 24, QByteArray(1, char(destination)) + char(all ? 1 : 0));
    // Builds the code update() reads: destination 9 with all pockets gives "ER?", destination 0
    // without gives "EC#". The booking looks at the first two characters; the third records
    // whether everything was ejected.
    setEjectType(QStringLiteral("E") + (destination == 9 ? QLatin1Char('R') : QLatin1Char('C'))
                 + (all ? QLatin1Char('?') : QLatin1Char('#')));
}

void EscrowSorter::stopEject()
{
    request(QStringLiteral("Stop eject"), 25);
}

void EscrowSorter::continueEject()
{
    request(QStringLiteral("Continue eject"), 26);
}

void EscrowSorter::getCoinCount()
{
    request(QStringLiteral("Get coin count"), 28);
}

void EscrowSorter::getMagazineCoins()
{
    request(QStringLiteral("Get magazine coins"), 29);
}

void EscrowSorter::activateMotorRejectEMR100()
{
    request(QStringLiteral("Activate motor Reject"), 32);
}

void EscrowSorter::setAntiPinControl()
{
    request(QStringLiteral("SetAntipin control"), 33, QByteArray(1, char(m_antiPinControl)));
}

void EscrowSorter::setAntiPinStatus()
{
    request(QStringLiteral("Set antipin status"), 33, QByteArray(1, char(m_antiPinStatus)));
}

void EscrowSorter::getAntiPinStatus()
{
    request(QStringLiteral("Get antipin status"), 34);
}

void EscrowSorter::getCoinList()
{
    request(QStringLiteral("Get coin list"), 44);
}

void EscrowSorter::modifyCoin(uchar position, uchar coinIndex, uchar mode)
{
    request(QStringLiteral("Modify Coin"), 45, QByteArray(1, char(position)) + char(coinIndex) + char(mode));
}

void EscrowSorter::rejectLast(uchar count)
{
    request(QStringLiteral("Rejecting last %1 coins").arg(count), 57, QByteArray(1, char(count)));
}

// Replies

void EscrowSorter::proccessAck()
{
    // The bytes that were sent are needed next to the reply, because the reply to an inject or
    // eject does not repeat which coin or destination it is about.
    const QByteArray sent = m_command->requestBody;
    const QByteArray data = m_command->responseBody;
    if (m_command->requestHeader.isEmpty()) {
        qCCritical(lcCash).noquote() << objectName() << "Response empty";
        return;
    }
    // A ccTalk reply does not name the command it answers, so the header of the request selects
    // the decoding.
    switch (uchar(m_command->requestHeader.at(0))) {
    case 20:
        qCDebug(lcCash).noquote() << objectName() << "RESTART";
        // The acknowledgement only says that the restart was accepted. The marker stays set until
        // a later status shows whether it worked.
        m_resetMarker = true;
        emit restartAck();
        break;
    case 21:
        if (data.isEmpty()) {
            // Without its status byte the reply says nothing; the step asks again.
            qCCritical(lcCash).noquote() << objectName() << "Status bez podataka";
            break;
        }
        // Byte 0 is the status, bytes 1 and 2 the status flags, 3 and 4 the error flags. The reply
        // 02 00 01 00 20 gives status 2, status flags "0001" and error flags "0020"; flag bytes
        // that are missing count as 0.
        decodeStatus(uchar(data.at(0)));
        setStatusFlags(sorterHex(QByteArray(1, char(sorterByte(data, 1))) + char(sorterByte(data, 2))));
        setErrorFlags(sorterHex(QByteArray(1, char(sorterByte(data, 3))) + char(sorterByte(data, 4))));
        break;
    case 22: {
        if (data.isEmpty()) {
            // Not a count of 0: nothing says the coin was refused, so the step injects it again.
            qCCritical(lcCash).noquote() << objectName() << "Inject coin bez odgovora, ponavljam";
            break;
        }
        // The device answers with the number of coins now in the magazine. 0 is a refusal and
        // blocks the sorter, 1 to 50 confirms the coin. A higher number is only logged: no signal
        // is sent, so the step stays active and keeps the chute and place already reserved.
        const int count = uchar(data.at(0));
        if (count == 0) {
            releaseInjectPlace();
            setLastError(QStringLiteral("inject coin failed, coin not injected or magazine full"));
            blockRecycler();
        } else if (count > magazineSize) {
            qCCritical(lcCash).noquote() << objectName() << "ERROR DURING INSERTION" << count;
        } else {
            qCInfo(lcCash).noquote() << objectName() << "coin injected" << m_currentCoin.banknote();
            // Must come before coinInjected. That signal leaves the inject step, whose exit calls
            // releaseInjectPlace(), and a place still noted as pending would be given back
            // although the coin is inside.
            m_book.injected();
            setCoinCount(uchar(count));
            emit coinInjected();
            // setCurrentCoin() ignores a value equal to the present one, so without clearing it a
            // second coin of the same denomination would go unnoticed.
            setCurrentCoin(Banknote());
            // The new count is also the position of the newest coin, matching decodeCoinList(),
            // which gives the highest position to the first entry.
            m_book.addPocket(uchar(count), Entry(sorterByte(sent, 0), sorterByte(sent, 1)));
        }
        break;
    }
    case 23:
        qCInfo(lcCash).noquote() << objectName() << "Flush call ACK";
        emit flushAck();
        break;
    case 24: {
        const int destination = sorterByte(sent, 0);
        const int all = sorterByte(sent, 1);
        if (destination == 0)
            qCCritical(lcCash).noquote() << objectName() << "Eject coins Ack, cashbox:" << 0 << all;
        else if (destination == 9)
            qCCritical(lcCash).noquote() << objectName() << "Eject coins Ack, reject:" << 9 << all;
        else
            qCCritical(lcCash).noquote() << objectName() << "Unknown destination " << destination << all;
        emit ejectAck();
        break;
    }
    case 28:
        if (data.isEmpty()) {
            qCCritical(lcCash).noquote() << objectName() << "Coin count bez podataka";
            break;
        }
        qCDebug(lcCash).noquote() << objectName() << "Coin count:" << int(uchar(data.at(0)));
        setCoinCount(uchar(data.at(0)));
        emit coinCountUpdated();
        break;
    case 29:
        qCDebug(lcCash).noquote() << objectName() << "Magazine coins list updated" << sorterHex(data);
        break;
    case 33:
        // Records the wanted value as the acknowledged one, which lets the escrow and return steps
        // go on to their own commands.
        m_antiPinAcknowledged = m_antiPinControl;
        qCDebug(lcCash).noquote() << objectName() << "Antipintcontrol set to" << int(m_antiPinControl);
        break;
    case 34:
        qCDebug(lcCash).noquote() << objectName() << "Antipintcontrol status" << sorterHex(data);
        decodeAntiPinStatus(data);
        break;
    case 44:
        decodeCoinList(data);
        break;
    case 57:
        qCDebug(lcCash).noquote() << objectName() << "Rejected last " << sorterHex(data) << " coins";
        break;
    // Replies without a case above, among them those to the base class's identification requests,
    // are decoded by the base class.
    default:
        CCTalkDevice::proccessAck();
        break;
    }
}

// Turns the status byte into the signals the steps wait for. Only 2 and 3 count as ready; the
// other values clear the ready property. Values not listed, which include the codes from 100 up,
// are treated as errors. The specific signals go out first and statusReceived last, whatever the
// value.
void EscrowSorter::decodeStatus(uchar status)
{
    setStatus(status);
    switch (status) {
    case 0:
        setReady(false);
        emit statusPowerOn();
        emit statusBusy();
        break;
    case 1:
        setReady(false);
        emit statusRestart();
        emit statusBusy();
        break;
    case 2:
    case 3:
        setReady(true);
        // The first ready status after a restart is the proof that it worked.
        if (m_resetMarker) {
            qCInfo(lcCash).noquote() << objectName() << "Reset was successful";
            m_resetMarker = false;
        }
        if (status == 2) {
            emit statusPopulated();
        } else {
            // As long as no list has been applied, an empty device against a nonzero escrow value
            // means lost coins. The signal goes out before statusEmpty, so Init.Status leaves for
            // the host's decision instead of ending Init.
            if (m_escrow->value() != 0 && !m_book.taken())
                emit statusEmptyLost();
            emit statusEmpty();
        }
        emit statusReady();
        break;
    case 4:
        setReady(false);
        emit statusPopulated();
        emit statusFull();
        break;
    case 5:
        setReady(false);
        emit statusInject();
        emit statusBusy();
        break;
    case 6:
        setReady(false);
        emit statusFlush();
        emit statusBusy();
        break;
    case 7:
        setReady(false);
        emit statusEject();
        emit statusBusy();
        break;
    case 10:
        setReady(false);
        emit statusStop();
        emit statusBusy();
        break;
    default:
        setReady(false);
        // An error status while a restart is pending means the restart failed. setStatus() has
        // already run, so for a new error code the message is appended to that error's text.
        if (m_resetMarker) {
            setLastError(CashRecycler::lastError() + QStringLiteral("\r\nReset was NOT successful!"));
            blockRecycler();
            m_resetMarker = false;
        }
        emit statusError();
        break;
    }
    emit statusReceived();
}

void EscrowSorter::setStatus(uchar status)
{
    // A repeated status is neither logged nor signalled again and leaves the last error alone. The
    // step signals do not depend on this, as decodeStatus() emits them itself.
    if (status == m_status)
        return;
    static const QMap<int, const char *> plain = {
        { 0, "Status: Power ON" },      { 1, "Status: Restart" }, { 2, "Status: Ready" },
        { 3, "Status: Ready (empty)" }, { 4, "Status: Full" },    { 5, "Status: Inject" },
        { 6, "Status: Flush" },         { 7, "Status: Eject" },   { 10, "Status: Eject Stopped" },
    };
    if (plain.contains(status)) {
        qCDebug(lcCash).noquote() << objectName() << plain.value(status);
    } else {
        QString text;
        switch (status) {
        case 100:
            text = tr("Status: SYSTEM ERROR: %1 NOT SPECIFIED");
            break;
        case 101:
            text = tr("Status: SYSTEM ERROR: %1 POWER ON ERROR");
            break;
        case 102:
            text = tr("Status: SYSTEM ERROR: %1 INJECT ERROR");
            break;
        case 103:
            text = tr("Status: SYSTEM ERROR: %1 EJECT ERROR");
            break;
        case 105:
            text = tr("Status: SYSTEM ERROR: %1 LIGHT BARRIER CALIBRATION INIT ERROR");
            break;
        case 106:
            text = tr("Status: SYSTEM ERROR: %1 MOTOR INIT ERROR");
            break;
        case 107:
            text = tr("Status: SYSTEM ERROR: %1 TIMEOUT DURING EJECT");
            break;
        case 108:
            text = tr("Status: SYSTEM ERROR: %1 MOTOR EJECT ERROR");
            break;
        case 109:
            text = tr("Status: SYSTEM ERROR: %1 COIN IN LIGHT BARRIER IN IDLE MODE");
            break;
        case 110:
            text = tr("Status: SYSTEM ERROR: %1 UNDER VOLTAGE BOOSTER");
            break;
        case 111:
            text = tr("Status: SYSTEM ERROR: %1 OVER VOLTAGE BOOSTER");
            break;
        case 112:
            text = tr("Status: SYSTEM ERROR: %1 SUPPLY VOLTAGE ERROR");
            break;
        case 113:
            text = tr("Status: SYSTEM ERROR: %1 EXCESS SUPPLY VOLTAGE");
            break;
        case 114:
            text = tr("Status: SYSTEM ERROR: %1 LIGHT BARRIER DURATION ERROR");
            break;
        default:
            text = tr("Status: SYSTEM ERROR: %1");
            break;
        }
        // The code replaces %1: 106 gives "Status: SYSTEM ERROR: 106 MOTOR INIT ERROR". An unknown
        // value below 100, such as 8, also becomes the last error but is not logged as critical.
        setLastError(text.arg(status));
        if (status >= 100)
            qCCritical(lcCash).noquote() << objectName() << CashRecycler::lastError();
    }
    m_status = status;
    emit statusChanged(status);
}

void EscrowSorter::setErrorFlags(QString errorFlags)
{
    if (errorFlags == m_errorFlags)
        return;
    qCDebug(lcCash).noquote() << objectName() << "Error flags" << errorFlags;
    // The flags arrive as hex text and are turned back into bytes; the named bits are in the
    // second one. "0028" has the bits 0x08 and 0x20 set and logs ERR_SYSTEM_MOTOR_BLOCKED and
    // ERR_SYSTEM_COIN_JAM.
    const QByteArray bytes = QByteArray::fromHex(errorFlags.toLatin1());
    const uchar bits = sorterByte(bytes, 1);
    static const QList<QPair<uchar, const char *>> names = {
        { 0x02, "ERR_SYSTEM_INIT" },       { 0x04, "ERR_SYSTEM_SENSOR" },   { 0x08, "ERR_SYSTEM_MOTOR_BLOCKED" },
        { 0x10, "ERR_SYSTEM_COIN_EJECT" }, { 0x20, "ERR_SYSTEM_COIN_JAM" }, { 0x40, "ERR_SYSTEM_EJECT_REPEAT" },
    };
    for (const auto &name : names) {
        if (bits & name.first)
            qCCritical(lcCash).noquote() << objectName() << name.second;
    }
    m_errorFlags = errorFlags;
    emit errorFlagsChanged(errorFlags);
}

void EscrowSorter::setStatusFlags(QString statusFlags)
{
    if (statusFlags == m_statusFlags)
        return;
    qCDebug(lcCash).noquote() << objectName() << "Status flags" << statusFlags;
    m_statusFlags = statusFlags;
    emit statusFlagsChanged(statusFlags);
}

void EscrowSorter::decodeAntiPinStatus(QByteArray data)
{
    // A short reply leaves the missing value as it was. Reading it as 0 would look like a change
    // of status or a cleared error.
    if (!data.isEmpty())
        setAntiPinStatus(uchar(data.at(0)));
    if (data.size() > 1)
        setAntiPinError(uchar(data.at(1)));
}

void EscrowSorter::setAntiPinStatus(uchar antiPinStatus)
{
    if (antiPinStatus == m_antiPinStatus)
        return;
    // The exclusive or keeps the bits that differ, so only changes are logged: from 0x01 to 0x05
    // the result is 0x04, and just the "coin recognized" line appears.
    const uchar changed = antiPinStatus ^ m_antiPinStatus;
    const auto bitText = [&](int bit, const char *on, const char *off) {
        if (changed & (1 << bit))
            qCDebug(lcCash).noquote() << objectName() << ((antiPinStatus & (1 << bit)) ? on : off);
    };
    bitText(0, "Antipin status: enabled", "Antipin status: disabled");
    bitText(1, "Antipin status: automatic mode", "Antipin status: manual mode");
    bitText(2, "Antipin status: coin recognized", "Antipin status: no coin og gate");
    // Bit 3 going from 0 to 1 is one accepted coin. It has to be worked out before the old status
    // is overwritten, and a bit that stays set in later replies does not report the coin again.
    const bool accepted = (antiPinStatus & 0x08) && !(m_antiPinStatus & 0x08);
    m_antiPinStatus = antiPinStatus;
    if (accepted) {
        qCInfo(lcCash).noquote() << objectName() << "Antipin status: coin accepted";
        emit antiPinCoinAccepted();
    }
    emit antiPinStatusChanged(antiPinStatus);
}

void EscrowSorter::setAntiPinError(uchar antiPinError)
{
    if (antiPinError == m_antiPinError)
        return;
    if (antiPinError != 0)
        qCCritical(lcCash).noquote() << objectName() << "Antipin error " << int(antiPinError);
    else
        qCDebug(lcCash).noquote() << objectName() << "Antipin no error " << 0;
    m_antiPinError = antiPinError;
    emit antiPinErrorChanged(antiPinError);
}

void EscrowSorter::decodeCoinList(QByteArray data)
{
    // Byte 0 is the number of coins the device claims, byte 1 the number of entries, followed by
    // two bytes for each entry. Two entries therefore need at least 6 bytes.
    const int entries = sorterByte(data, 1);
    if (data.size() < 2 || data.size() < 2 + 2 * entries) {
        // A cut list would read as coins gone: it is not applied.
        qCCritical(lcCash).noquote() << objectName() << "Nepotpuna lista kovanica, nije primijenjena"
                                     << sorterHex(data);
        return;
    }
    m_lastCoinList = data;
    setPosition(entries);
    qCDebug(lcCash).noquote() << objectName() << " Coin List from position" << int(sorterByte(data, 0)) << ", amount "
                              << entries << sorterHex(data);
    PocketMap map;
    int count = 0;
    for (int j = 0; j < entries; ++j) {
        const uchar first = uchar(data.at(2 + 2 * j));
        const uchar second = uchar(data.at(3 + 2 * j));
        // A second byte of 0 marks an empty position. Entries run from the highest position down:
        // in 01 02 00 00 05 03 the first pair is position 2 and is skipped, the second is position
        // 1 and holds (5, 3), so the count is 1.
        if (second == 0)
            continue;
        map.insert(uchar(entries - j), Entry(first, second));
        ++count;
    }
    // A differing claim is only logged; the counted entries are what the books and the coin count
    // use.
    if (count != sorterByte(data, 0))
        qCCritical(lcCash).noquote() << objectName() << "Debilni protokol, kaze da ima" << int(sorterByte(data, 0))
                                     << "kovanica, a salje listu sa " << count << " kovanica";
    setCoinCount(uchar(count));
    // Must run before the comparison with occupied() below, because the booking sets that number
    // from this list.
    updatePocketMap(map);
    if (count > 0) {
        if (count >= m_escrow->capacity())
            emit full();
        emit coinListPopulated();
    } else {
        emit coinListEmpty();
    }
    if (m_coinCount != m_escrow->occupied())
        qCCritical(lcCash).noquote() << objectName() << "expected " << m_escrow->occupied() << " found "
                                     << int(m_coinCount);
    // Sent last, so the start-up and error steps waiting for it move on with the books already
    // updated. A cut list returns earlier without it, and the list is requested again.
    emit coinListReceived();
}

void EscrowSorter::emptyCoinList()
{
    // Two zero bytes are a complete list: no coins claimed and no entries. Everything still in the
    // pocket map is then booked as having left, according to the current eject type.
    decodeCoinList(QByteArray(2, '\0'));
}

void EscrowSorter::startFlush()
{
    emit flushRequired();
}

// Bookkeeping

void EscrowSorter::setChute(uchar chute, QString path)
{
    m_book.setChute(chute, path);
}

void EscrowSorter::setCoinAcceptor(QString path)
{
    // Returning on the same path keeps the connections below from being made twice, which would
    // run each slot twice per signal.
    if (path == m_coinAcceptorPath)
        return;
    auto *acceptor = ObjectModel::instance()->findAs<CoinAcceptor>(path, nullptr, QStringLiteral("CoinAcceptor"));
    // The path is not stored when nothing is found, so a later call with the same path looks
    // again.
    if (!acceptor)
        return;
    qCDebug(lcCash).noquote() << objectName() << "Povezujem Coin Acceptor" << acceptor->objectName();
    m_coinAcceptorPath = path;
    m_acceptor = acceptor;
    emit coinAcceptorChanged(path);
    // The current coin is linked both ways: a coin the acceptor detects arrives here, and clearing
    // it after the injection is passed back. The echo ends in setCurrentCoin(), which ignores an
    // equal value.
    connect(this, &EscrowSorter::currentCoinChanged, acceptor, QOverload<Banknote>::of(&CoinAcceptor::setCurrentCoin));
    connect(acceptor, &CoinAcceptor::currentCoinChanged, this, QOverload<Banknote>::of(&EscrowSorter::setCurrentCoin));
    setChildRecycler(acceptor);
    // The acceptor's steps are driven from here: its replies move the sorter on as the sorter's own do.
    connect(acceptor, &CCTalkDevice::received, this, &EscrowSorter::stepOnReply);
}

void EscrowSorter::setCurrentCoin(Banknote currentCoin)
{
    if (currentCoin == m_currentCoin)
        return;
    // Stored before the signal, because the linked acceptor may send the same coin straight back
    // and that echo must be recognised as no change.
    m_currentCoin = currentCoin;
    emit currentCoinChanged(currentCoin);
    if (currentCoin.intValue() <= 0) {
        qCDebug(lcCash).noquote() << objectName() << "Coin cleared";
        return;
    }
    qCInfo(lcCash).noquote() << objectName() << "Coin detected " << currentCoin.banknote();
    // The coin is booked into escrow when it is detected, before the device has it in the
    // magazine. The booking also precedes coinDetected, which starts the injection.
    moveBanknote(bsInput(), m_escrow, currentCoin, 1);
    // Logged before and after the signal; a change from true to false shows that the detection
    // moved the sorter out of the waiting step.
    const auto waiting = [this] { return active("Escrow.WaitCoin") ? "true" : "false"; };
    qCDebug(lcCash).noquote() << objectName() << "escrow_wait" << waiting();
    emit coinDetected();
    qCDebug(lcCash).noquote() << objectName() << "escrow_wait" << waiting();
}

int EscrowSorter::indexOfBanknote(Banknote banknote)
{
    // The acceptor's numbering comes first because pocketCoin() translates cash box entries back
    // through the acceptor; a different index would book another denomination.
    if (m_acceptor)
        return m_acceptor->indexOfBanknote(banknote);
    return CashRecycler::indexOfBanknote(banknote);
}

uchar EscrowSorter::findBestChute(Banknote coin)
{
    return m_book.findBestChute(coin);
}

Banknote EscrowSorter::pocketCoin(uchar pocket, uchar mode)
{
    return m_book.pocketCoin(pocket, mode);
}

BanknoteStock *EscrowSorter::pocketStock(uchar pocket, uchar mode)
{
    return m_book.pocketStock(pocket, mode);
}

void EscrowSorter::updatePocketMap(const PocketMap &map)
{
    m_book.update(map);
}

void EscrowSorter::confirmEscrowReservations()
{
    m_book.confirmReservations();
}

void EscrowSorter::cancelEscrowReservations()
{
    m_book.cancelReservations();
}

// Properties

void EscrowSorter::setCoinCount(uchar coinCount)
{
    // These signals are sent even when the count is unchanged, since the return steps move on by
    // them. Only coinCountChanged is held back for an equal count.
    if (coinCount == 0)
        emit coinListEmpty();
    else if (coinCount == m_escrow->capacity())
        emit full();
    else
        emit coinListPopulated();
    if (coinCount == m_coinCount)
        return;
    m_coinCount = coinCount;
    emit coinCountChanged(coinCount);
}

void EscrowSorter::setReady(bool value)
{
    setNotifying(this, m_ready, value, &EscrowSorter::readyChanged);
}

void EscrowSorter::setPosition(int value)
{
    setNotifying(this, m_position, value, &EscrowSorter::positionChanged);
}

// An empty value means no flush or eject is waiting to be booked; update() sets it back to that
// after each list.
void EscrowSorter::setEjectType(QString value)
{
    setNotifying(this, m_ejectType, value, &EscrowSorter::ejectTypeChanged);
}

void EscrowSorter::setAntiPinControl(uchar value)
{
    setNotifying(this, m_antiPinControl, value, &EscrowSorter::antiPinControlChanged);
}

void EscrowSorter::setAntiPinEnabled(bool value)
{
    setNotifying(this, m_antiPinEnabled, value, &EscrowSorter::antiPinEnabledChanged);
}
