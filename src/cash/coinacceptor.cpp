/*
 * Runs a ccTalk coin acceptor from start-up through coin intake. The constructor lengthens the
 * inherited Init chain by the coin table, the master inhibit and the mask; nextCommand then sends
 * one request for whichever state is active. proccessAck reads a reply by the header of its own
 * request, stores what it carries and emits the signal that moves the chain on. Event polls end in
 * decodeEvents, which counts the new events and passes their pairs to processEvent. Counter and
 * event list belong together: an empty list marks the first poll.
 */
#include "coinacceptor.h"

#include "cash/cashlog.h"
#include "io/command.h"

#include <QAbstractTransition>
#include <QDebug>
#include <QState>

namespace {

QString dataHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

// An empty array reads as 0, so an answer without data counts as "disabled" where the master
// inhibit is read.
uchar leadByte(const QByteArray &data)
{
    return data.isEmpty() ? 0 : uchar(data.at(0));
}

// Place of a coin position in the mask text: byte 1 holds positions 8..1, byte 2 positions 16..9.
int coinMaskIndex(int position)
{
    // Position 1 lands at index 7 and 8 at index 0; 9 lands at index 15 and 16 at index 8. Within
    // each half the lowest position is the rightmost character.
    return position <= 8 ? 8 - position : 24 - position;
}

int foldPosition(int position)
{
    // Positions past 16 start over: 17 becomes 1 and 32 becomes 16, while 1 to 16 pass unchanged.
    return position > 16 ? (position - 1) % 16 + 1 : position;
}

} // namespace

CoinAcceptor::CoinAcceptor(QObject *parent)
    : CCTalkDevice(parent)
    , m_coinTable(new QState(m_initState))
    , m_masterInhibit(new QState(m_initState))
    , m_writeMask(new QState(m_initState))
    , m_readMask(new QState(m_initState))
{
    m_coinTable->setObjectName(QStringLiteral("CoinTable"));
    m_masterInhibit->setObjectName(QStringLiteral("MasterInhibit"));
    m_writeMask->setObjectName(QStringLiteral("WriteMask"));
    m_readMask->setObjectName(QStringLiteral("ReadMask"));
    // The chain goes on here instead of ending Init.
    QAbstractTransition *ending = m_readingSoftwareVersion->transitions().first();
    // Removing a transition takes it out of the state's ownership, so it has to be deleted here.
    // Left in, it would compete with the new transition out of the same state.
    m_readingSoftwareVersion->removeTransition(ending);
    delete ending;
    m_readingSoftwareVersion->addTransition(this, &CCTalkDevice::softwareVersionReceived, m_coinTable);
    m_coinTable->addTransition(this, &CoinAcceptor::coinMapReceived, m_masterInhibit);
    m_masterInhibit->addTransition(this, &CoinAcceptor::enabledReceived, m_writeMask);
    m_writeMask->addTransition(this, &CoinAcceptor::maskSet, m_readMask);
    m_readMask->addTransition(this, &CoinAcceptor::maskReceived, m_initFinalState);
}

QString CoinAcceptor::definedMask() const
{
    QString mask(16, QLatin1Char('0'));
    for (int position = 1; position <= 16; ++position) {
        if (m_noteIndex.contains(position))
            mask[coinMaskIndex(position)] = QLatin1Char('1');
    }
    return mask;
}

QByteArray CoinAcceptor::maskBytes(const QString &mask)
{
    bool ok = false;
    // "0000000100000011" gives the bytes 0x01 and 0x03: the first eight characters make the first
    // byte. Empty text fails to parse and gives two zero bytes.
    const uint bits = mask.toUInt(&ok, 2);
    const uint value = ok ? bits : 0;
    QByteArray bytes;
    bytes.append(char((value >> 8) & 0xff));
    bytes.append(char(value & 0xff));
    return bytes;
}

// The way back from maskBytes: eight digits for each byte, in the order received. The cast to
// uchar stops sign extension, which would turn a byte such as 0x80 into 32 digits.
QString CoinAcceptor::maskText(const QByteArray &bytes)
{
    QString text;
    for (const char byte : bytes)
        text += QStringLiteral("%1").arg(uint(uchar(byte)), 8, 2, QLatin1Char('0'));
    return text;
}

// Ends a round that needs no request: the emptied command counts as finished and the state machine
// may move on.
void CoinAcceptor::goIdle()
{
    m_command->clear();
    m_command->setState(Command::Finished);
    setCanChangeState(true);
}

void CoinAcceptor::nextCommand()
{
    if (m_escrowState->active())
        nextEscrowCommand();
    else if (m_returnState->active())
        nextReturnCommand();
    else if (m_initState->active())
        nextInitCommand();
}

// Sends at most one request per call. A step is left only through the signal its decoded reply
// emits, so without a reply the next call asks the same thing again.
void CoinAcceptor::nextInitCommand()
{
    checkState();
    if (isBusy())
        return;
    if (m_masterInhibit->active()) {
        getEnabled();
    } else if (m_readMask->active()) {
        getEnabledMask();
    } else if (m_writeMask->active()) {
        // An empty mask means nobody has chosen one, so the positions with a defined coin are
        // enabled. A mask set beforehand is sent as it is.
        if (m_enabledMask.isEmpty())
            setEnabledMask(definedMask());
        setEnabledMask();
    } else if (m_coinTable->active()) {
        // The lowest position without an id, so that ids stored beforehand do not hold up the walk; with a full
        // table the ordinary rule asks one position again.
        int position = 0;
        for (int p = 1; p <= 16 && position == 0; ++p) {
            if (!m_coinIds.contains(p))
                position = p;
        }
        // With 16 ids held, position stays 0 and getCoin asks for 17, folded to 1. The reply to it
        // then passes the size test in proccessAck and ends the state.
        getCoin(uchar(position));
    } else {
        CCTalkDevice::nextCommand();
    }
}

void CoinAcceptor::nextReturnCommand()
{
    checkState();
    if (isBusy())
        return;
    if (m_enabled) {
        // The field has to change first, because the request below is built from it. The next call
        // then finds it false and goes idle.
        setEnabled(false);
        setEnabled();
    } else {
        goIdle();
    }
}

// Without a coin the acceptor is enabled first, then polled for as long as Escrow is the target
// state. Once a coin of positive value is held, it is disabled before going idle, so intake stays
// shut until the current coin is reset.
void CoinAcceptor::nextEscrowCommand()
{
    checkState();
    if (isBusy())
        return;
    if (m_currentCoin.intValue() <= 0) {
        if (!m_enabled) {
            setEnabled(true);
            setEnabled();
        } else if (targetState() == Escrow) {
            getEvents();
        } else {
            goIdle();
        }
    } else if (m_enabled) {
        setEnabled(false);
        setEnabled();
    } else {
        goIdle();
    }
}

void CoinAcceptor::getCoin(uchar id)
{
    // An id of 0 means the position after the number of ids held: with 5 ids stored, position 6 is
    // asked for.
    const int position = foldPosition(id == 0 ? m_coinIds.size() + 1 : id);
    request(QStringLiteral("Get coin %1").arg(position), 184, QByteArray(1, char(position)));
}

void CoinAcceptor::setCoin(uchar id, QString code)
{
    m_coinIds.insert(id, code);
}

// Writes a stored id into the device. The id must be in the table already, read from the device or
// set with the two-argument overload; otherwise nothing is sent.
void CoinAcceptor::setCoin(uchar id)
{
    const auto found = m_coinIds.constFind(id);
    if (found == m_coinIds.cend()) {
        qCCritical(lcCash).noquote() << objectName() << "Nije projadjena kovanica sa indeksom" << int(id);
        return;
    }
    request(QStringLiteral("Set coin%1").arg(id), 185, QByteArray(1, char(id)) + found->toUtf8());
}

void CoinAcceptor::getEnabled()
{
    request(QStringLiteral("Get enabled"), 227);
}

void CoinAcceptor::setEnabled()
{
    const QByteArray data(1, char(m_enabled ? 1 : 0));
    request(QStringLiteral("Set enabled ") + dataHex(data), 228, data);
}

void CoinAcceptor::getEvents()
{
    request(QStringLiteral("Get events"), 229);
}

void CoinAcceptor::getEnabledMask()
{
    request(QStringLiteral("Get enabled mask"), 230);
}

void CoinAcceptor::setEnabledMask()
{
    const QByteArray data = maskBytes(m_enabledMask);
    request(QStringLiteral("set enabled mask") + dataHex(data), 231, data);
}

void CoinAcceptor::selfCheck()
{
    request(QStringLiteral("Self check"), 232);
}

void CoinAcceptor::proccessAck()
{
    const uchar header = leadByte(m_command->requestHeader);
    const QByteArray sent = m_command->requestBody;
    const QByteArray data = m_command->responseBody;
    switch (header) {
    case 184: {
        // The position is taken from the request, since only the id text is read from the reply.
        // That text ends at the first zero byte, if it has one.
        const int position = leadByte(sent);
        const int end = data.indexOf('\0');
        const QString id = QString::fromLatin1(end < 0 ? data : data.left(end));
        qCDebug(lcCash).noquote() << objectName() << "Ucitana kovanica id:" << position << dataHex(data);
        m_coinIds.insert(position, id);
        // Ids stored beforehand count too, and a repeated position replaces its entry, so 16 means
        // the table is full. Outside the coin table state a reply just updates the id.
        if (m_coinIds.size() >= 16 && m_coinTable->active())
            emit coinMapReceived();
        break;
    }
    case 185:
        qCWarning(lcCash).noquote() << objectName() << "Programirana kovanica id:" << int(leadByte(sent))
                                    << QString::fromUtf8(sent.mid(1));
        break;
    case 227:
        // Brings the field in line with the device without sending anything.
        setEnabled(leadByte(data) != 0);
        emit enabledReceived();
        break;
    case 228:
        qCDebug(lcCash).noquote() << objectName()
                                  << (leadByte(sent) != 0 ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
        break;
    case 229:
        decodeEvents(data);
        break;
    case 230:
        setEnabledMask(maskText(data));
        emit maskReceived();
        break;
    case 231:
        emit maskSet();
        break;
    default:
        // The base class deals with the other headers; the command's state is left to it.
        CCTalkDevice::proccessAck();
        return;
    }
    m_command->setState(Command::Finished);
}

void CoinAcceptor::decodeEvents(QByteArray data)
{
    if (data.isEmpty()) {
        // Without its counter the reply says nothing; the next poll asks again.
        qCCritical(lcCash).noquote() << objectName() << "Odgovor bez brojaca dogadjaja";
        return;
    }
    const uchar counter = uchar(data.at(0));
    const QByteArray list = data.mid(1);
    // There is nothing to compare with yet: list and counter become the baseline, and the pairs
    // already in the list are not booked as coins.
    if (m_eventList.isEmpty()) {
        setEventCounter(counter);
        setEventList(list);
        qCDebug(lcCash).noquote() << objectName() << "Ucitana pocetna lista dogadjaja sa uredjaja";
        return;
    }
    // An unchanged counter means no new event, which also ends an error reported before.
    if (counter == m_eventCounter) {
        setLastError(QString());
        return;
    }
    setEventList(list);
    // A counter that falls to 0 is taken as a restart of the device: the pairs in the list are not
    // processed, and counting goes on from 0.
    if (counter == 0) {
        qCCritical(lcCash).noquote() << objectName() << "NEOCEKIVANI RESET";
    } else {
        // The counter runs 1..255 and skips 0 when it wraps.
        int events = (int(counter) - int(m_eventCounter) + 256) % 256;
        // From 254 to 2 the difference is 4; less one for the skipped 0 it is 3, the events 255, 1
        // and 2.
        if (counter < m_eventCounter)
            --events;
        const int pairs = list.size() / 2;
        // The list holds a limited number of pairs: 7 new events against 5 pairs mean 2 are lost.
        // The cut also keeps the loop below inside the list.
        if (events > pairs) {
            qCCritical(lcCash).noquote() << objectName() << "Izgubljeno dogadjaja:" << events - pairs;
            events = pairs;
        }
        if (events != 1)
            qCWarning(lcCash).noquote() << objectName() << "Vise dogadjaja u nizu:" << events;
        // The newest pair comes first: the oldest new event is the last one kept.
        for (int i = events - 1; i >= 0; --i)
            processEvent(uchar(list.at(2 * i)), uchar(list.at(2 * i + 1)));
    }
    // Stored only now, as the old value was needed to count the events.
    setEventCounter(counter);
}

// With a above 0 the pair is a credit: a is the coin's position, b the sorter path. With a at 0, b
// is an error code.
void CoinAcceptor::processEvent(uchar a, uchar b)
{
    if (a != 0) {
        const Banknote coin = noteAt(a);
        qCInfo(lcCash).noquote() << objectName()
                                 << "Banknote detected: " << coin.value + QLatin1Char(' ') + coin.currency << " Coin"
                                 << m_coinIds.value(a) << " sorter path: " << int(b);
        // A coin of positive value makes nextEscrowCommand shut the intake on its next call.
        setCurrentCoin(coin);
        setLastError(QString());
        return;
    }
    setLastError(QStringLiteral("Error ") + QString::number(b) + acceptorError(b) + QStringLiteral("Rejected: ")
                 + (isCoinRejected(b) ? QStringLiteral("true") : QStringLiteral("false")));
}

void CoinAcceptor::setLastError(QString lastError)
{
    if (lastError == m_lastError)
        return;
    if (!lastError.isEmpty()) {
        qCCritical(lcCash).noquote() << objectName() << lastError;
    } else {
        // The field still holds the old text here, so the log can name the error that has ended.
        qCWarning(lcCash).noquote() << objectName() << "ERROR STOP:" << m_lastError << "Kovanica nepoznata, izbacujem";
        emit coinDetected(Banknote());
    }
    m_lastError = lastError;
    emit lastErrorChanged(lastError);
}

void CoinAcceptor::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // This setter and those below store the value before they announce it, so a slot that reads
    // the property sees the new one. Setting the same value again announces nothing.
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void CoinAcceptor::setEnabledMask(QString enabledMask)
{
    if (enabledMask == m_enabledMask)
        return;
    m_enabledMask = enabledMask;
    emit enabledMaskChanged(enabledMask);
}

void CoinAcceptor::setEventCounter(uchar eventCounter)
{
    if (eventCounter == m_eventCounter)
        return;
    m_eventCounter = eventCounter;
    emit eventCounterChanged(eventCounter);
}

void CoinAcceptor::setEventList(QByteArray eventList)
{
    if (eventList == m_eventList)
        return;
    m_eventList = eventList;
    emit eventListChanged(eventList);
}

void CoinAcceptor::setCurrentCoin(Banknote currentCoin)
{
    if (currentCoin == m_currentCoin)
        return;
    m_currentCoin = currentCoin;
    emit currentCoinChanged(currentCoin);
}

void CoinAcceptor::setCurrentCoin(QString currentCoin)
{
    setCurrentCoin(Banknote(currentCoin));
}
