/*
 * Drives an EBDS note recycler and books the notes it moves. Requests go through sendExtended,
 * which fills the one shared command and hands it to the protocol layer. commandComplete then
 * checks the acknowledge bit, picks a decoder by reply type and subtype, and frees the command for
 * the next poll. The decoders turn status bits into flags with their signals and move notes
 * between input, escrow, recyclers, cash box and lost stock. m_busy marks a request under way;
 * m_stackedNote and m_storedUnheard keep notes from being booked twice.
 */
#include "ebdsdevice.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "core/clock.h"
#include "io/command.h"
#include "io/commanddevice.h"

#include <QDebug>
#include <QMetaEnum>
#include <QMetaMethod>

namespace {

// Indexed by Flag, so the order has to follow the enum. setFlag appends "Changed(bool)" to a name
// and looks the signal up at run time: a spelling changed here without its signal still compiles
// but finds no signal.
const char *const flagNames[EBDSDevice::FlagCount] = { "isIdling",
                                                       "isAccepting",
                                                       "isEscrowed",
                                                       "isStacking",
                                                       "isStacked",
                                                       "isReturning",
                                                       "isReturned",
                                                       "isCheated",
                                                       "isRejected",
                                                       "isJammed",
                                                       "isStackerFull",
                                                       "isCashBoxPresent",
                                                       "isPaused",
                                                       "isCalibrating",
                                                       "isPoweringUp",
                                                       "isCommandInvalid",
                                                       "isFailure",
                                                       "isTransportOpen",
                                                       "isStalled",
                                                       "isFlashing",
                                                       "isPreStack",
                                                       "isDisabled",
                                                       "isBanknoteMoving",
                                                       "isBanknoteDispensed",
                                                       "isBanknoteRetreived",
                                                       "isUnknownBanknoteDetecet",
                                                       "isMissingReportReady",
                                                       "isEscrowReportReady",
                                                       "isEscrowEmpty",
                                                       "isEscrowFull" };

// Where each omnibus status bit lands, in the order the flags are announced.
struct OmnibusBit
{
    int byte;
    int bit;
    EBDSDevice::Flag flag;
};

// Bits without an entry are ignored, for example bits 3 to 5 of byte 2 and the whole of bytes 4
// and 5.
const OmnibusBit omnibusBits[] = {
    { 0, 0, EBDSDevice::IsIdling },         { 0, 1, EBDSDevice::IsAccepting },   { 0, 2, EBDSDevice::IsEscrowed },
    { 0, 3, EBDSDevice::IsStacking },       { 0, 4, EBDSDevice::IsStacked },     { 0, 5, EBDSDevice::IsReturning },
    { 0, 6, EBDSDevice::IsReturned },       { 1, 0, EBDSDevice::IsCheated },     { 1, 1, EBDSDevice::IsRejected },
    { 1, 2, EBDSDevice::IsJammed },         { 1, 3, EBDSDevice::IsStackerFull }, { 1, 4, EBDSDevice::IsCashBoxPresent },
    { 1, 5, EBDSDevice::IsPaused },         { 1, 6, EBDSDevice::IsCalibrating }, { 2, 0, EBDSDevice::IsPoweringUp },
    { 2, 1, EBDSDevice::IsCommandInvalid }, { 2, 2, EBDSDevice::IsFailure },     { 2, 6, EBDSDevice::IsTransportOpen },
    { 3, 0, EBDSDevice::IsStalled },        { 3, 1, EBDSDevice::IsFlashing },    { 3, 2, EBDSDevice::IsPreStack },
    { 3, 6, EBDSDevice::IsDisabled },
};

// Recycler status byte 1, bits 0 to 6; bit 5 is the inverse of isEscrowEmpty.
const EBDSDevice::Flag recyclerBits[] = {
    EBDSDevice::IsBanknoteDispensed,  EBDSDevice::IsBanknoteRetreived, EBDSDevice::IsUnknownBanknoteDetecet,
    EBDSDevice::IsMissingReportReady, EBDSDevice::IsEscrowReportReady, EBDSDevice::IsEscrowEmpty,
    EBDSDevice::IsEscrowFull,
};

// Length of the status block that leads the replies; what belongs to the single reply type starts
// at this offset.
constexpr int omnibusSize = 6;
constexpr char extendedType = 0x07;

// One note as the device describes it, read from its fixed positions.
struct NoteRecord
{
    // 0 stands for "no such note", which is also what a reply too short to hold the index gives.
    int index = 0;
    QString currency;
    QString series;
    // Base value times ten to the exponent; 0 when it does not describe a note.
    qint64 value = 0;

    // Leaves the series out, because stocks and the recycler index are looked up by value and
    // currency alone.
    Banknote banknote() const
    {
        Banknote note;
        note.value = QString::number(value);
        note.currency = currency;
        return note;
    }
    BanknoteExtended extended() const
    {
        BanknoteExtended note;
        note.value = QString::number(value);
        note.currency = currency;
        note.series = series;
        return note;
    }
    QString text() const { return extended().banknoteExtended(); }
};

// Offsets from at: 0 the index, 1 to 3 the currency, 4 to 6 the base value, 8 and 9 the exponent,
// 11 to 14 the series; 7 and 10 are not read. A base of 5 with exponent 2 gives 500. Parts beyond
// the end of the data come out short or empty, and text that is no number counts as 0.
NoteRecord readRecord(const QByteArray &rest, int at)
{
    NoteRecord record;
    record.index = at < rest.size() ? uchar(rest.at(at)) : 0;
    record.currency = QString::fromLatin1(rest.mid(at + 1, 3));
    qint64 value = rest.mid(at + 4, 3).trimmed().toLongLong();
    const int exponent = rest.mid(at + 8, 2).trimmed().toInt();
    // Beyond any note: a value that would overflow is no note.
    for (int i = 0; i < exponent && value != 0; ++i) {
        // The limit is tested after each step, so the product gets to ten times the limit at most,
        // far inside 64 bits.
        value *= 10;
        if (value > 1000000000000LL) {
            value = 0;
            break;
        }
    }
    record.value = value < 0 ? 0 : value;
    record.series = QString::fromLatin1(rest.mid(at + 11, 4));
    return record;
}

} // namespace

EBDSDevice::EBDSDevice(QObject *parent)
    : CashRecycler(parent)
    , m_commandDevice(new CommandDevice(this))
{
    // The four times start at now, so these actions are also refused during the first inhibitMs
    // after construction.
    const QDateTime now = Clock::now();
    returnTime = now;
    returnEscrowTime = now;
    storeEscrowTime = now;
    dispenseTime = now;
    m_commandDevice->setObjectName(QStringLiteral("CommandDevice"));
    is(QStringLiteral("CommandDevice"), m_commandDevice);
    connect(m_commandDevice->command, &Command::nameChanged, this, &CashRecycler::setCommandLabel);
    // EBDS finishes the command once it has put the reply into it; from here the reply reaches the
    // decoders.
    connect(m_commandDevice->command, &Command::finished, this, &EBDSDevice::commandComplete);
    // Reports after the start tell of notes that came in since.
    connect(m_initState, &QState::exited, this, [this] { m_storedUnheard.clear(); });
    // A start reads the device's tables afresh: what it paid before is in its recycler counts.
    connect(m_initState, &QState::entered, this, [this] { m_unreported.clear(); });
}

const char *EBDSDevice::flagName(Flag flag)
{
    return flag >= 0 && flag < FlagCount ? flagNames[flag] : "";
}

Command *EBDSDevice::command() const
{
    return m_commandDevice->command;
}

QByteArray EBDSDevice::omnibusBytes() const
{
    QByteArray bytes(3, 0);
    // While not accepting, the mask goes out as 0 whatever m_acceptingMask holds, so the stored
    // mask survives a pause.
    bytes[0] = char(m_accepting ? (m_acceptingMask & 0xFF) : 0);
    char escrow = char(m_escrowEnabled ? 0x1E : 0x0E);
    // Stack and Return travel in this byte with whichever request goes out next: with escrow
    // enabled, Stack makes 0x1E into 0x3E. The three escrow actions are not sent here but in the
    // extra byte of getExtendedStatus.
    if (m_hostAction == Stack)
        escrow |= 0x20;
    else if (m_hostAction == Return)
        escrow |= 0x40;
    bytes[1] = escrow;
    bytes[2] = char(m_powerUpPolicy == 'S' ? 0x14 : 0x10);
    return bytes;
}

void EBDSDevice::setFlag(Flag flag, bool value)
{
    if (flag < 0 || flag >= FlagCount)
        return;
    const char *name = flagNames[flag];
    if (flag == IsEscrowReportReady) {
        if (value)
            emit escrowReportReady();
        if (m_flags[flag] == value)
            return;
        m_flags[flag] = value;
        emit isEscrowReportReadyChanged(value);
        if (value) {
            emit escrowReportReady();
            qCDebug(lcCash).noquote() << objectName() << "Escrow Report ready";
        } else {
            qCDebug(lcCash).noquote() << objectName() << "Escrow Report cleared";
        }
        return;
    }
    if (m_flags[flag] == value)
        return;
    // Stored before the signal goes out, so that a slot reading the flag sees its new value.
    m_flags[flag] = value;
    const QMetaMethod signal
        = metaObject()->method(metaObject()->indexOfSignal(QByteArray(name).append("Changed(bool)").constData()));
    // The slots may run within this call and can send the next command; commandComplete allows for
    // that before it clears the command.
    signal.invoke(this, Qt::DirectConnection, Q_ARG(bool, value));
    switch (flag) {
    case IsReturned:
        if (value)
            qCDebug(lcCash).noquote() << objectName() << "isReturned" << currentBanknote.banknote();
        else
            qCDebug(lcCash).noquote() << objectName() << "isReturned stopped";
        return;
    case IsJammed:
        qCDebug(lcCash).noquote() << objectName() << (value ? "isJammed" : "isJammed stopped");
        if (value) {
            setLastError(QStringLiteral("Jammed!"));
            blockRecycler();
        }
        return;
    case IsEscrowFull:
        if (value)
            qCDebug(lcCash).noquote() << objectName() << "isEscrowFull";
        return;
    case IsMissingReportReady:
        // Only the rise of the bit is logged and raises error(); its fall passes without a
        // message.
        if (value) {
            qCCritical(lcCash).noquote() << objectName() << "isMissingReportReady";
            emit error();
        }
        return;
    case IsUnknownBanknoteDetecet:
        if (value) {
            qCCritical(lcCash).noquote() << objectName() << "isUnknownBanknoteDetecet";
            emit error();
        } else {
            qCDebug(lcCash).noquote() << objectName() << "isUnknownBanknoteDetecet stopped";
        }
        return;
    default:
        if (value)
            qCDebug(lcCash).noquote() << objectName() << name;
        else
            qCDebug(lcCash).noquote() << objectName() << QString::fromLatin1(name) + QStringLiteral(" stopped");
    }
}

void EBDSDevice::setAccepting(bool accepting)
{
    if (accepting == m_accepting)
        return;
    m_accepting = accepting;
    emit acceptingChanged(accepting);
}

void EBDSDevice::setAcceptingMask(int acceptingMask)
{
    if (acceptingMask == m_acceptingMask)
        return;
    m_acceptingMask = acceptingMask;
    emit acceptingMaskChanged(acceptingMask);
}

void EBDSDevice::setEscrowEnabled(bool escrowEnabled)
{
    if (escrowEnabled == m_escrowEnabled)
        return;
    m_escrowEnabled = escrowEnabled;
    emit escrowEnabledChanged(escrowEnabled);
}

void EBDSDevice::setPowerUpPolicy(char powerUpPolicy)
{
    if (powerUpPolicy == m_powerUpPolicy)
        return;
    m_powerUpPolicy = powerUpPolicy;
    emit powerUpPolicyChanged(powerUpPolicy);
}

void EBDSDevice::setHostAction(EBDSDevice::HostAction hostAction)
{
    if (hostAction == m_hostAction)
        return;
    qCDebug(lcCash).noquote() << objectName() << "Host action"
                              << QMetaEnum::fromType<HostAction>().valueToKey(hostAction);
    // Stays pending until an acknowledged reply clears it in commandComplete. After a refused
    // request the action is therefore still there for the next one.
    m_hostAction = hostAction;
    emit hostActionChanged(hostAction);
}

void EBDSDevice::setBanknoteMovingCode(uchar banknoteMovingCode)
{
    if (banknoteMovingCode == m_banknoteMovingCode)
        return;
    if (banknoteMovingCode == 0) {
        qCDebug(lcCash).noquote() << objectName() << " Banknote moved";
    } else {
        static const struct
        {
            uchar bit;
            const char *text;
        } moves[] = { { 0x08, " from escrow to recycler" },
                      { 0x10, " from recycler to cashbox" },
                      { 0x20, " from recycler to customer" },
                      { 0x40, " from escrow to escrow storage" } };
        for (const auto &move : moves) {
            // Every bit that is set gives its own log line: 0x18 reports a move to the recycler
            // and one to the cash box.
            if (banknoteMovingCode & move.bit)
                qCDebug(lcCash).noquote() << objectName() << "Moving " << currentBanknote.banknote() << move.text
                                          << QString::number(banknoteMovingCode & 0x78, 16);
        }
    }
    m_banknoteMovingCode = banknoteMovingCode;
    emit banknoteMovingCodeChanged(banknoteMovingCode);
}

void EBDSDevice::setActionTimeout(int actionTimeout)
{
    if (actionTimeout == m_actionTimeout)
        return;
    m_actionTimeout = actionTimeout;
    emit actionTimeoutChanged(actionTimeout);
}

void EBDSDevice::setActionTime(QDateTime actionTime)
{
    if (actionTime == m_actionTime)
        return;
    m_actionTime = actionTime;
    emit actionTimeChanged(actionTime);
}

bool EBDSDevice::inhibited(QDateTime &last, const char *inhibitText)
{
    const QDateTime now = Clock::now();
    // A refused call leaves last as it was, so the wait runs from the last call that passed and
    // repeated tries do not lengthen it. A gap of exactly inhibitMs is still refused.
    if (last.isValid() && last.msecsTo(now) <= inhibitMs) {
        qCDebug(lcCash).noquote() << objectName() << inhibitText;
        return true;
    }
    // Passing the test already starts the next wait, so a caller has to go on with its action once
    // it gets false.
    last = now;
    return false;
}

void EBDSDevice::stackBanknote()
{
    setHostAction(Stack);
}

void EBDSDevice::returnBanknote()
{
    if (inhibited(returnTime, "Return banknote inhibit 5 sec"))
        return;
    setHostAction(Return);
    qCDebug(lcCash).noquote() << objectName() << "Command Return Banknote";
}

void EBDSDevice::stackToEscrow()
{
    setHostAction(StackToEscrow);
}

void EBDSDevice::returnEscrow()
{
    if (inhibited(returnEscrowTime, "ReturnEscrow inhibit 5 sec"))
        return;
    setHostAction(ReturnEscrow);
    qCDebug(lcCash).noquote() << objectName() << "Command ReturnEscrow";
}

void EBDSDevice::storeEscrow()
{
    if (inhibited(storeEscrowTime, "StoreEscrow inhibit 5 sec"))
        return;
    setHostAction(StoreEscrow);
    qCDebug(lcCash).noquote() << objectName() << "Command StoreEscrow";
}

void EBDSDevice::clearHostAction()
{
    setHostAction(NoAction);
}

// Refills the one command object, so it may be called only while no request is under way; clear()
// would wipe the one in flight. The name serves the log and the command label.
void EBDSDevice::sendExtended(const QString &name, char subtype, const QByteArray &extra)
{
    Command *cmd = m_commandDevice->command;
    cmd->clear();
    cmd->setName(name);
    // Type 7 in the high half, the device bits from bit 1, the toggle lowest: with device bits 1
    // and the toggle set, 0x73. The device's answer is checked against this toggle.
    cmd->requestHeader.append(char((extendedType << 4) + (deviceBits << 1) + (ackToggle ? 1 : 0)));
    cmd->requestHeader.append(subtype);
    // The extra bytes have to stay last: the note and stock decoders read the index that was asked
    // for from the end of this body.
    cmd->requestBody = omnibusBytes() + extra;
    cmd->maxRetries = commandRetries;
    cmd->timeout = commandTimeoutMs;
    logCommandDiff(cmd);
    writeCommand();
}

void EBDSDevice::getBanknoteExtended(uchar index)
{
    sendExtended(QStringLiteral("Read extended banknote") + QString::number(index), 0x02, QByteArray(1, char(index)));
}

void EBDSDevice::getBanknoteStock(uchar index)
{
    sendExtended(QStringLiteral("Read banknote stock"), 0x13, QByteArray(1, char(index)));
}

void EBDSDevice::getStatus()
{
    // Same subtype as getExtendedStatus, but the extra byte is fixed at 0, so a pending escrow
    // action is not sent with it.
    sendExtended(QStringLiteral("Get status"), 0x15, QByteArray(1, 0));
}

void EBDSDevice::getExtendedStatus()
{
    // The extra byte carries the escrow action: 0x02 to stack, 0x04 to store, 0x08 to return.
    // Stack and Return take the default branch, as omnibusBytes has them already.
    switch (m_hostAction) {
    case StackToEscrow:
        sendExtended(QStringLiteral("Get extended status Stack To Escrow"), 0x15, QByteArray(1, 0x02));
        break;
    case StoreEscrow:
        sendExtended(QStringLiteral("Get extended status Store Escrow"), 0x15, QByteArray(1, 0x04));
        break;
    case ReturnEscrow:
        sendExtended(QStringLiteral("Get extended status Return escrow"), 0x15, QByteArray(1, 0x08));
        break;
    default:
        sendExtended(QStringLiteral("Get extended status NoCommand"), 0x15, QByteArray(1, 0));
    }
}

void EBDSDevice::getEscrowReport(int count)
{
    sendExtended(QStringLiteral("Read escrow report: ") + QString::number(count), 0x20, QByteArray(1, char(count)));
}

void EBDSDevice::dispenseRecycler(uchar index, uchar count)
{
    if (inhibited(dispenseTime, "Dispense Recycler inhibit 5 sec")) {
        // The refused dispense is replaced by a status request, so the call still sends something
        // and the exchange with the device goes on.
        getExtendedStatus();
        return;
    }
    qCDebug(lcCash).noquote() << objectName() << "Command DispenseRecycler Banknote";
    // From now on the device may pay them, whether or not its answer is heard.
    for (auto it = recyclerIndexMap.constBegin(); it != recyclerIndexMap.constEnd(); ++it) {
        if (it.value() == index)
            m_unreported[it.key()] += count;
    }
    QByteArray extra;
    extra.append(char(index));
    extra.append(char(count));
    sendExtended(QStringLiteral("Dispense Recycler: %1 count %2").arg(index).arg(count), 0x16, extra);
}

void EBDSDevice::writeCommand()
{
    // Holds the state machine while a request is out; nextCommand lets it go again.
    setCanChangeState(false);
    if (!m_commandDevice->processorObject) {
        qCCritical(lcCash).noquote() << objectName() << "Nije dodijeljen procesor za komande, ne moze se poslati";
        return;
    }
    // Marked before the hand-off: the layer takes it in its own thread.
    m_busy = true;
    m_commandDevice->command->setState(Command::Queued);
    m_commandDevice->sendCommand();
}

void EBDSDevice::poll()
{
    // Both tests are needed: m_busy covers the time from the hand-off until the reply is taken up,
    // the Init state shows that the command is free to be filled.
    if (!m_busy && m_commandDevice->command->state() == Command::Init)
        nextCommand();
}

// Sends nothing itself; it only lets the state machine change its state.
void EBDSDevice::nextCommand()
{
    setCanChangeState(true);
}

void EBDSDevice::logCommandDiff(Command *cmd)
{
    // Only the body is compared, so a poll that repeats itself is logged once, and a header that
    // differs just in its toggle bit gives no new line.
    if (!cmd || cmd->requestBody == lastRequestBody)
        return;
    lastRequestBody = cmd->requestBody;
    qCDebug(lcCash).noquote() << objectName()
                              << cmd->name() + QStringLiteral(" -> ") + QString::fromLatin1(cmd->request().toHex(' '))
            + QStringLiteral(" <- ") + QString::fromLatin1(cmd->response().toHex(' '));
}

// True once for each change of the current note: the call remembers the note, so asking again
// gives false. An empty detector counts as a change too, and a second note of the same kind is
// seen as new only if a call came in between while the detector was empty.
bool EBDSDevice::banknoteActionRequired()
{
    if (currentBanknote == lastBanknote)
        return false;
    lastBanknote = currentBanknote;
    return true;
}

void EBDSDevice::commandComplete()
{
    Command *cmd = m_commandDevice->command;
    // Copies, because a slot run by a decoder may already refill this same command.
    const QByteArray header = cmd->responseHeader;
    const QByteArray body = cmd->responseBody;
    m_busy = false;
    // EBDS leaves the header empty for a reply type it does not know. Toggle, NAK count and host
    // action stay as they were, so the next request repeats them.
    if (header.isEmpty()) {
        qCCritical(lcCash).noquote() << objectName() << "nije obradjen odgovor" << header.toHex(' ') << "data"
                                     << body.toHex(' ');
        cmd->clear();
        return;
    }
    const char ctl = header.at(0);
    // A reply with the toggle bit of the request means the device took it. The host action has
    // then been delivered, and the next request gets the other bit.
    if (bool(ctl & 0x01) == ackToggle) {
        nakCount = 0;
        clearHostAction();
        ackToggle = !ackToggle;
    } else {
        // Up to five refusals in a row keep the toggle, so the request counts as the same one.
        // From the sixth on it flips each time until a reply matches, which brings host and device
        // back in step.
        ++nakCount;
        if (nakCount <= 5) {
            qCCritical(lcCash).noquote() << "Stigao NAK odgovor " << nakCount << " za komandu " << cmd->name();
        } else {
            qCCritical(lcCash).noquote() << "Stigalo previse NAK odgovora zaredom, mijenjam toggle flag ";
            ackToggle = !ackToggle;
        }
        // The device did not take the request and repeats what it said before: decoded again, it would book
        // its notes twice. The next poll asks again.
        cmd->clear();
        return;
    }
    // Signed shift of the high half: the types 2 and 7 handled below stay positive, and a control
    // byte from 0x80 up gives a negative type that ends in the last branch.
    const int type = qint8(ctl) >> 4;
    const char subtype = header.size() > 1 ? header.at(1) : 0;
    if (type == 2) {
        decodeOmnibusData(body);
        // A plain status reply has no recycler bytes. Two zero bytes decoded in their place mean
        // no movement, the recycler flags down and the escrow empty.
        decodeRecyclerStatus(QByteArray(2, 0));
        currentBanknote.value = QStringLiteral("0");
        emit ready();
    } else if (type == 7 && subtype == 0x02) {
        decodeBanknoteExtended(body);
    } else if (type == 7 && subtype == 0x13) {
        decodeBanknoteStock(body);
    } else if (type == 7 && subtype == 0x15) {
        decodeOmnibusExtended(body);
    } else if (type == 7 && subtype == 0x20) {
        decodeEscrowReport(body);
    } else {
        qCCritical(lcCash).noquote() << objectName() << "nije obradjen odgovor" << header.toHex(' ') << "data"
                                     << body.toHex(' ');
    }
    // Once the flag is down, the next stacking counts as a new event, even for a note of the same
    // kind.
    if (!isStacked())
        m_stackedNote = Banknote();
    // The reply may have been handled by a slot that sent the next command already.
    if (!m_busy)
        cmd->clear();
}

void EBDSDevice::decodeOmnibusData(QByteArray data)
{
    // The size has to fit exactly; otherwise no flag is touched, and the last known status stays.
    if (data.size() != omnibusSize) {
        qCCritical(lcCash).noquote() << objectName() << "invalid omnibus data size" << data.toHex(' ');
        return;
    }
    // Flags that fall are handled before those that rise. When the device goes from accepting to
    // escrowed, slots see isAccepting end before isEscrowed begins and do not meet both at once.
    for (const OmnibusBit &bit : omnibusBits) {
        if (!(uchar(data.at(bit.byte)) & (1 << bit.bit)))
            setFlag(bit.flag, false);
    }
    for (const OmnibusBit &bit : omnibusBits) {
        if (uchar(data.at(bit.byte)) & (1 << bit.bit))
            setFlag(bit.flag, true);
    }
}

void EBDSDevice::decodeRecyclerStatus(QByteArray data)
{
    if (data.isEmpty())
        return;
    // Bits 3 to 6 hold the movement code; the others are masked off, so an unrelated bit does not
    // look like a moving note.
    const uchar moving = uchar(data.at(0)) & 0x78;
    setFlag(IsBanknoteMoving, moving != 0);
    setBanknoteMovingCode(moving);
    // With a single byte only the movement is updated, and the seven recycler flags keep their
    // values.
    if (data.size() < 2)
        return;
    const uchar bits = uchar(data.at(1));
    // Falling bits first here as well. For bit 5 the sense is turned round: when it is clear,
    // isEscrowEmpty becomes true, and when it is set, false.
    for (int bit = 0; bit < 7; ++bit) {
        if (!(bits & (1 << bit)))
            setFlag(recyclerBits[bit], recyclerBits[bit] == IsEscrowEmpty);
    }
    for (int bit = 0; bit < 7; ++bit) {
        if (bits & (1 << bit))
            setFlag(recyclerBits[bit], recyclerBits[bit] != IsEscrowEmpty);
    }
}

namespace {

// A reply too short for the single bytes its decoder reads is no reply: it is logged and books nothing.
bool tooShort(const QString &name, const char *what, const QByteArray &data, int restNeeded)
{
    // restNeeded counts the bytes after the status block and has to cover the highest one that a
    // decoder reads with at(): the note decoder reads offset 15 and therefore asks for 16. Text
    // fields need no such cover, as readRecord copes with missing bytes.
    if (data.size() >= omnibusSize + restNeeded)
        return false;
    qCCritical(lcCash).noquote() << name << "prekratak odgovor" << what << data.toHex(' ');
    return true;
}

} // namespace

void EBDSDevice::decodeBanknoteExtended(QByteArray data)
{
    if (tooShort(objectName(), "(banknote)", data, 16))
        return;
    decodeOmnibusData(data.left(omnibusSize));
    const QByteArray rest = data.mid(omnibusSize);
    const NoteRecord record = readRecord(rest, 0);
    const uchar classification = uchar(rest.at(15));
    // The mask leaves out bit 2, so 0x00 and 0x04 pass without a message. Other values are only
    // logged; the note still goes into the index.
    if (classification & 0xFB)
        qCCritical(lcCash).noquote() << objectName() << "banknote not genuine" << classification;
    // The last byte of the request is the index asked for. A reply that names another index
    // belongs to another question and must not be stored under this one.
    const QByteArray request = m_commandDevice->command->requestBody;
    if (record.index == 0) {
        emit banknoteIndexNotFound();
        qCCritical(lcCash).noquote() << objectName() << "Banknote index not found";
    } else if (!request.isEmpty() && record.index == uchar(request.back())) {
        setBanknoteIndex(record.extended(), record.index);
    } else {
        qCCritical(lcCash).noquote() << objectName() << "Debilni protokol 2, udredjaj odgovara na drugo pitanje";
    }
}

void EBDSDevice::decodeBanknoteStock(QByteArray data)
{
    if (tooShort(objectName(), "(banknote stock)", data, 5))
        return;
    decodeOmnibusData(data.left(omnibusSize));
    const QByteArray rest = data.mid(omnibusSize);
    // After the status block come a flag byte, a byte used only for the log, the count, the
    // capacity and then the note record.
    const int count = uchar(rest.at(2));
    const int capacity = uchar(rest.at(3));
    const NoteRecord record = readRecord(rest, 4);
    const QString bytes = QString::fromLatin1(rest.left(2).toHex(' '));
    if (record.index == 0) {
        emit banknoteStockNotFound();
        return;
    }
    const QByteArray request = m_commandDevice->command->requestBody;
    if (request.isEmpty() || record.index != uchar(request.back())) {
        qCCritical(lcCash).noquote() << objectName() << "Debilni protokol, udredjaj odgovara na drugo pitanje";
        return;
    }
    const Banknote note = record.banknote();
    // Filled for notes that are merely accepted, too. dispenseRecycler uses this map to find which
    // note an index stands for.
    recyclerIndexMap.insert(note, record.index);
    if (note.intValue() < 1) {
        qCCritical(lcCash).noquote() << objectName() << "invalid banknote" << note.banknote();
        return;
    }
    // With bit 0 clear the device accepts the note but does not recycle it, so there is no count
    // to compare with a stock.
    if (!(uchar(rest.at(0)) & 0x01)) {
        qCDebug(lcCash).noquote() << objectName() << "BanknoteStock (accept)" << note.banknote() << bytes;
        return;
    }
    BanknoteStock *stock = recyclerStock(note);
    if (!stock) {
        qCCritical(lcCash).noquote() << objectName() << "BanknoteStock (recycler) NOT DEFINED" << note.banknote()
                                     << bytes;
        return;
    }
    qCDebug(lcCash).noquote() << objectName() << "BanknoteStock (recycler)" << note.banknote() << bytes;
    stock->setActive(true);
    if (stock->capacity() != capacity) {
        qCWarning(lcCash).noquote() << stock->objectName() << "Capacity changed " << capacity;
        stock->setCapacity(capacity);
    }
    // The device's count wins: notes are moved until the stock agrees with it, and each move has
    // another stock at its other end, so no note appears or vanishes in the books.
    const int held = stock->occupied();
    if (held != count) {
        qCCritical(lcCash).noquote() << stock->objectName() << "Content changed, expected " << held
                                     << " found in device " << count;
        if (count > held) {
            // A note the device stored while nobody heard its report is still booked in escrow: it comes from
            // there, and only what escrow does not hold from the lost stock.
            const int more = count - held;
            // With 3 booked, 6 in the device and 2 in escrow, more is 3: 2 come from escrow and 1
            // from the lost stock. The lower bound turns a negative escrow count into 0.
            const int unheard = m_escrowStock ? qBound(0, m_escrowStock->count(note), more) : 0;
            if (unheard > 0) {
                moveBanknote(m_escrowStock, stock, note, unheard);
                // Remembered so that an escrow report that arrives later does not book the same
                // notes into the recycler again.
                m_storedUnheard[note] += unheard;
            }
            if (more > unheard)
                moveBanknote(lostStockNow(), stock, note, more - unheard);
        } else {
            moveBanknote(stock, lostStockNow(), note, held - count);
        }
    }
}

BanknoteStock *EBDSDevice::lastStockOf(const Banknote &banknote, bool recyclerOnly) const
{
    // The search runs to the end, so of several stocks with this denomination the last one wins.
    // Callers have to expect null when there is none.
    BanknoteStock *found = nullptr;
    for (BanknoteStock *stock : stocks()) {
        if (recyclerOnly && !(stock->role & 4))
            continue;
        if (stock->defaultBanknote() == banknote)
            found = stock;
    }
    return found;
}

void EBDSDevice::decodeOmnibusExtended(QByteArray data)
{
    if (tooShort(objectName(), "(status)", data, 2))
        return;
    const QByteArray rest = data.mid(omnibusSize);
    // The record follows the two recycler status bytes, hence offset 2.
    const NoteRecord record = readRecord(rest, 2);
    BanknoteExtended note;
    // A value of 0 leaves the note as it was constructed, which counts as an empty detector below.
    if (record.value != 0) {
        note = record.extended();
        if (note.intValue() < 1) {
            qCCritical(lcCash).noquote() << objectName() << "Invalid banknote" << rest.mid(3, 8).toHex(' ');
            note.value = QStringLiteral("0");
        }
    }
    if (Banknote(note) != currentBanknote) {
        if (note.intValue() > 0)
            qCInfo(lcCash).noquote() << objectName() << "Detected banknote" << note.banknote();
        else
            qCInfo(lcCash).noquote() << objectName() << "Detector empty";
        currentBanknote.value = note.value;
        currentBanknote.currency = note.currency;
    }
    // Decoded after the note has been set, because the log lines of setFlag, and slots it runs,
    // read currentBanknote and would otherwise name the note before.
    decodeOmnibusData(data.left(omnibusSize));
    decodeRecyclerStatus(rest.left(2));
    // Without a note there is nothing to book; the flags are up to date all the same.
    if (currentBanknote.intValue() < 1)
        return;
    const Banknote banknote = currentBanknote;
    // One stacking is one event, however many replies still report it: the note is booked once, when the flag
    // comes up or names another note.
    if (isStacked() && !(m_stackedNote == banknote)) {
        qCInfo(lcCash).noquote() << objectName() << "Stacked banknote to escrow" << banknote.banknote();
        m_stackedNote = banknote;
        moveBanknote(bsInput(), m_escrowStock, banknote, 1);
    }
    if (isBanknoteDispensed()) {
        BanknoteStock *stock = lastStockOf(banknote, true);
        // A dispensed note is booked only against a reservation in its recycler. Without one the
        // stocks and the returned value stay unchanged and the report is just logged.
        if (stock && stock->reservedItem() > 0) {
            qCInfo(lcCash).noquote() << objectName() << "Dispensed banknote" << banknote.banknote();
            // Only counts above 0 are lowered, so a note that was never asked for through
            // dispenseRecycler does not drive its count below 0.
            if (m_unreported.value(banknote) > 0)
                --m_unreported[banknote];
            m_returnedMap.addBanknote(banknote, 1);
            // One reservation ends with each note that leaves, which keeps the reserved count in
            // step with the content.
            stock->cancelReservedItem(1);
            moveBanknote(stock, bsInput(), banknote, 1);
            // Announced after the map and both stocks are booked, so slots see the complete
            // result.
            emit returnedValueChanged(returnedValue());
        } else {
            qCCritical(lcCash).noquote() << objectName() << banknote.banknote() << "Dispensed from unknown recycler";
        }
    } else if (isReturned()) {
        qCInfo(lcCash).noquote() << objectName() << "Returned banknote" << banknote.banknote();
    }
}

// Brings n notes to the destination whatever escrow holds: with 5 to move and 3 in escrow, 3 come
// from there and 2 from the lost stock. The destination then agrees with the device, and the
// shortage shows up as a log line and in the lost stock. A missing escrow stock counts as holding
// 0.
void EBDSDevice::moveFromEscrow(BanknoteStock *destination, const Banknote &banknote, int n, const QString &shortage)
{
    const int available = m_escrowStock ? m_escrowStock->count(banknote) : 0;
    if (available < n) {
        qCCritical(lcCash).noquote() << objectName() << shortage + QString::number(available);
        if (available > 0)
            moveBanknote(m_escrowStock, destination, banknote, available);
        moveBanknote(lostStockNow(), destination, banknote, n - available);
    } else {
        moveBanknote(m_escrowStock, destination, banknote, n);
    }
}

void EBDSDevice::decodeEscrowReport(QByteArray data)
{
    if (tooShort(objectName(), "(escrow report)", data, 3))
        return;
    decodeOmnibusData(data.left(omnibusSize));
    const QByteArray rest = data.mid(omnibusSize);
    const int reportIndex = uchar(rest.at(0));
    const bool last = rest.at(1) != 0;
    const int status = uchar(rest.at(2));
    // Three bytes lead, then six per entry: 15 bytes make 2 entries. An incomplete entry at the
    // end is not counted.
    const int entries = ((rest.size() - 3) / 6) & 0xFF;
    qCDebug(lcCash).noquote() << objectName() << "Escrow Report received index:" << reportIndex << "status:" << status
                              << "banknote count" << entries << "is last:" << last;
    for (int i = 0; i < entries; ++i) {
        const QByteArray entry = rest.mid(3 + 6 * i, 6);
        const int index = uchar(entry.at(0));
        const int atEscrow = uchar(entry.at(1));
        const int toCassette = uchar(entry.at(2));
        const int toRecycler = uchar(entry.at(3));
        const int missing = uchar(entry.at(4));
        const int returned = uchar(entry.at(5));
        const Banknote note = banknoteAtIndex(uchar(index));
        const QString text = note.banknote();
        qCDebug(lcCash).noquote() << objectName() << "Escrow Report - banknote " << index
                                  << m_noteIndex.value(index).banknoteExtended() << ", at Escrow" << atEscrow
                                  << ", to Cassete" << toCassette << ", to Recycler" << toRecycler << ", is Missing"
                                  << missing << ", is Returned" << returned;
        // As long as notes of this entry are in escrow, none of its other counts is booked. The
        // remaining entries and the closing steps still run.
        if (atEscrow > 0) {
            qCWarning(lcCash).noquote() << objectName() << "Banknotes still in escrow, skiping report";
            continue;
        }
        if (toCassette > 0)
            moveFromEscrow(
                m_cashBoxStock, note, toCassette,
                QStringLiteral(" Error moving %1 banknotes %2 to CashBox, available ").arg(toCassette).arg(text));
        // Those the recycler table of this start has booked already.
        const int booked = qMin(toRecycler, m_storedUnheard.value(note));
        if (booked > 0)
            m_storedUnheard[note] -= booked;
        if (toRecycler > booked) {
            const int stored = toRecycler - booked;
            // Looks through stocks of any role, unlike the dispense, which accepts recyclers only.
            BanknoteStock *destination = lastStockOf(note, false);
            if (!destination) {
                qCCritical(lcCash).noquote()
                    << objectName() << "Error moving to recycler" << text << "recycler not found, using unknown";
                // The notes have left escrow in any case; the lost stock takes them so that they
                // stay in the books.
                destination = lostStockNow();
            }
            moveFromEscrow(destination, note, stored,
                           QStringLiteral("Error moving %1 banknotes %2to Recycler, available ").arg(stored).arg(text));
        }
        if (missing > 0) {
            // Read before the move changes it. If escrow held enough, the loss is logged below; if
            // not, moveFromEscrow has already logged the shortage.
            const int available = m_escrowStock ? m_escrowStock->count(note) : 0;
            moveFromEscrow(lostStockNow(), note, missing,
                           QStringLiteral("Error marking lost %1 banknotes %2, available ").arg(missing).arg(text));
            if (available >= missing)
                qCCritical(lcCash).noquote() << objectName() << "Lost " << missing << " banknotes " << text;
            emit error();
        }
        if (returned > 0)
            moveFromEscrow(
                bsInput(), note, returned,
                QStringLiteral("Error moving %1 banknotes %2to customer, available ").arg(returned).arg(text));
        // Emitted for each settled entry, not once per report; a skipped entry emits nothing.
        emit escrowStored();
    }
    // A report may be spread over several replies, so its end is announced only with the one
    // marked as last.
    if (last)
        emit escrowReportReceived();
    // Lowered as soon as the reply is decoded, without waiting for the device to drop its bit.
    setIsEscrowReportReady(false);
}

// More than a question: a true answer comes from a successful reserveSpace(1), so it should be
// asked once per note. A recycler of this denomination without room is logged and the search goes
// on to the next; entries without a stock are passed over.
bool EBDSDevice::banknoteIsRecycable(Banknote banknote)
{
    for (auto it = recyclerStockMap.constBegin(); it != recyclerStockMap.constEnd(); ++it) {
        BanknoteStock *stock = it.value();
        if (!stock || stock->defaultBanknote() != banknote)
            continue;
        if (stock->reserveSpace(1))
            return true;
        qCInfo(lcCash).noquote() << objectName() << banknote.banknote() << "is recycable, space left"
                                 << stock->availableSpace();
    }
    qCCritical(lcCash).noquote() << objectName() << banknote.banknote() << "is not recycable";
    return false;
}
