/*
 * Sends a coin changer its MDB requests and turns the replies into stock bookings and signals.
 * Each request passes through send(), which refills the single Command object; its finished signal
 * leads to commandComplete() and, except for a dispense, on to checkResponse(), which picks a
 * decoder by the first byte of the request. The setup has to be decoded before tube statuses and
 * poll events, because both look their coins up in the index that decodeSetup() fills. The
 * decoders share the tube counts, the last poll reply and the marks of a dispense still to be
 * verified. As there is only one Command, a new request must wait until the previous one has
 * finished.
 */
#include "mdbdevice.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "core/money.h"
#include "io/command.h"
#include "io/commanddevice.h"

#include <QDebug>

#include <algorithm>
#include <iterator>

namespace {

// Pads to eight digits so that every bit keeps its place in the log: 5 gives 00000101.
QString binary(uchar byte)
{
    return QStringLiteral("%1").arg(byte, 8, 2, QLatin1Char('0'));
}

} // namespace

MDBDevice::MDBDevice(QObject *parent)
    : CashRecycler(parent)
    , m_commandDevice(new CommandDevice(this))
{
    m_commandDevice->setObjectName(QStringLiteral("CommandDevice"));
    is(QStringLiteral("CommandDevice"), m_commandDevice);
    is(QStringLiteral("Command"), m_commandDevice->command);
    connect(m_commandDevice->command, &Command::finished, this, &MDBDevice::commandComplete);
    connect(m_commandDevice->command, &Command::nameChanged, this, &CashRecycler::setCommandLabel);
    // The array has no initialiser of its own, so tubeCount() would otherwise return indeterminate
    // values. Zero would not do, because it is the real count of an empty tube.
    std::fill(std::begin(m_tubeCounts), std::end(m_tubeCounts), -1);
}

Command *MDBDevice::command() const
{
    return m_commandDevice->command;
}

// The 'g' format drops trailing zeros, so 50 cents give "0.5 EUR" and 200 give "2 EUR".
// decodeSetup() looks up the recycler stock by this text, so a change of format also changes which
// stocks are found.
QString MDBDevice::coinText(int credit) const
{
    return QString::number(Money::fromCents(credit).toDouble(), 'g', 6) + QLatin1Char(' ') + m_currency;
}

void MDBDevice::setCurrency(QString currency)
{
    if (currency == m_currency)
        return;
    m_currency = currency;
    emit currencyChanged(currency);
}

// Overwrites the shared Command, so a call while a request is still under way would destroy that
// request. The fields are set only after clear(), and the hand-over to the layer comes last, when
// the request is complete.
void MDBDevice::send(const QString &name, const QByteArray &body, int retries)
{
    Command *cmd = m_commandDevice->command;
    cmd->clear();
    cmd->setName(name);
    cmd->requestBody = body;
    cmd->maxRetries = retries;
    cmd->timeout = commandTimeoutMs;
    // Marked before the hand-off to the layer's thread, so that the flow sends nothing else meanwhile.
    if (m_commandDevice->processorObject)
        cmd->setState(Command::Queued);
    m_commandDevice->sendCommand();
}

// QByteArray(1, 0x08) is a length and a fill value: a single byte 0x08. checkResponse() later
// recognises the reply by this byte, so a code changed here must be changed there too.
void MDBDevice::setReset()
{
    send(tr("Reset"), QByteArray(1, 0x08));
}

void MDBDevice::getSetup()
{
    send(tr("Get Device Setup"), QByteArray(1, 0x09));
}

void MDBDevice::getTubeStatus()
{
    send(tr("Get Tube Status"), QByteArray(1, 0x0A));
}

void MDBDevice::getEvents()
{
    send(tr("Poll (GetEvents)"), QByteArray(1, 0x0B));
}

// The command byte is followed by four mask bytes. In MDB the first two enable coin types for
// acceptance and the last two for manual dispensing, one bit per type, so all ones enable types 0
// to 15 for both.
void MDBDevice::setCoinTypeAll()
{
    send(tr("Set Coin Type *"), QByteArray::fromHex("0cffffffff"));
}

void MDBDevice::setCoinTypeNone()
{
    send(tr("Set Coin Type 0"), QByteArray::fromHex("0c00000000"));
}

// A count above the limit is cut, not split: a request for 20 coins sends 15, and the caller has
// to ask for the other 5 itself.
void MDBDevice::setDispense(uchar type, uchar count)
{
    if (count > maxDispense) {
        qCWarning(lcCash).noquote() << objectName() << "Protokol ogranicava dispense na " << maxDispense;
        count = maxDispense;
    }
    QByteArray body(1, 0x0D);
    // The type takes the low four bits and the count the high four: type 2 with count 3 gives 2 +
    // 48 = 50, or 0x32. The type must be 0 to 15, since a larger one would carry into the count.
    // The cut to 15 above keeps the count within its four bits.
    body.append(char((type + 16 * count) & 0xFF));
    // Never written twice: a dispense whose reply was lost or damaged may have paid, and written again it
    // would pay once more. What it paid is learned from the tubes (the flow's verification), never from a
    // retry, which the layer gives every other command.
    send(tr("Dispense coin"), body, 0);
}

// Dispenses are dealt with before the test for an empty reply, so that dispenseExecuted() is
// emitted whatever the outcome. For the other commands an empty reply is only logged, and no
// signal tells the flow about it.
void MDBDevice::commandComplete()
{
    Command *cmd = m_commandDevice->command;
    if (!cmd->requestBody.isEmpty() && cmd->requestBody.at(0) == 0x0D) {
        // A dispense is done with whatever came back: refused, unanswered or damaged, it may still have paid,
        // so the flow goes on to find out from the changer, and the dispense is not sent again.
        if (cmd->responseHeader.startsWith('\0')) {
            // A leading zero byte is the confirmation. An empty header does not start with zero,
            // so an unanswered dispense takes the other branch.
            qCDebug(lcCash).noquote() << objectName() << "Dispensing started";
        } else {
            qCWarning(lcCash).noquote() << objectName() << "Dispense bez potvrde" << cmd->responseHeader.toHex(' ')
                                        << "- isplata se provjerava po tubama";
        }
        // Cleared before the signal, because a directly connected slot may send the next command
        // through the same object, and clearing afterwards would wipe it.
        if (cmd->state() == Command::Finished)
            cmd->clear();
        emit dispenseExecuted();
        return;
    }
    if (!cmd->responseHeader.isEmpty())
        checkResponse();
    else
        qCCritical(lcCash).noquote() << objectName() << cmd->name() << "Response is empty";
    // The handlers may have sent the next command already.
    if (cmd->state() == Command::Finished)
        cmd->clear();
}

// The reply is interpreted by the request still held in the Command, so this must run before that
// is cleared or refilled. A header that does not begin with zero is dropped without a signal.
void MDBDevice::checkResponse()
{
    Command *cmd = m_commandDevice->command;
    if (cmd->responseHeader.isEmpty() || cmd->responseHeader.at(0) != 0 || cmd->requestBody.isEmpty())
        return;
    switch (cmd->requestBody.at(0)) {
    case 0x08:
        // The changer forgets what it had to report.
        m_lastEvents.clear();
        qCWarning(lcCash).noquote() << objectName() << "Device reset executed";
        emit resetExecuted();
        break;
    case 0x09:
        decodeSetup();
        break;
    case 0x0A:
        decodeTubeStatus();
        break;
    case 0x0B:
        decodeEvents();
        break;
    case 0x0C:
        qCInfo(lcCash).noquote() << objectName() << "Coin type set on device";
        emit coinTypeExecuted();
        break;
    case 0x0D:
        qCDebug(lcCash).noquote() << objectName() << "Dispensing started";
        emit dispenseExecuted();
        break;
    default:
        break;
    }
}

// Seven fixed bytes are followed by one credit byte per coin type, so 8 bytes is the shortest
// reply that declares a coin. A shorter one changes nothing and emits no signal.
void MDBDevice::decodeSetup()
{
    const QByteArray data = m_commandDevice->command->responseBody;
    if (data.size() < 8) {
        qCCritical(lcCash).noquote() << objectName()
                                     << QStringLiteral("Insufficient data (%1) in response SETUP ").arg(data.size());
        return;
    }
    qCDebug(lcCash).noquote() << objectName() << " Setup info:"
                              << "Feature Level: " << int(uchar(data.at(0)))
                              << "Country/Currency Code: " << data.mid(1, 2).toHex()
                              << "Scaling Factor: " << int(uchar(data.at(3)))
                              << "Decimal places: " << int(uchar(data.at(4)))
                              << "Coin type routing: " << binary(uchar(data.at(5))) << binary(uchar(data.at(6)));
    // The position of a credit byte is its coin type: a reply of 10 bytes gives types 0, 1 and 2
    // from bytes 7, 8 and 9. The same number comes back in the low four bits of poll events.
    for (int j = 0; j <= data.size() - 8; ++j) {
        const int credit = uchar(data.at(7 + j));
        qCDebug(lcCash).noquote() << objectName() << QStringLiteral("Coin type credit: %1 %2").arg(j).arg(credit);
        const QString text = coinText(credit);
        setBanknoteIndex(BanknoteExtended(text + QStringLiteral(" AAA")), j);
        if (BanknoteStock *stock = recyclerStock(Banknote(text))) {
            qCDebug(lcCash).noquote() << objectName()
                                      << QStringLiteral("%1 //TODO pronadjen stock %2").arg(text, stock->objectName());
            stock->setActive(true);
        } else {
            // The coin type stays bound even without a stock; a tube status or a deposit for it
            // will then report the missing stock.
            qCWarning(lcCash).noquote() << objectName() << QStringLiteral("%1 Nema stock").arg(text);
        }
    }
    emit setupReceived();
}

// Two bytes of tube full flags come first, then one count per coin type. The flags are only
// logged.
void MDBDevice::decodeTubeStatus()
{
    const QByteArray data = m_commandDevice->command->responseBody;
    if (data.size() < 2) {
        qCCritical(lcCash).noquote()
            << objectName() << QStringLiteral("Insufficient data (%1) in response TUBE STATUS ").arg(data.size());
        return;
    }
    qCDebug(lcCash).noquote() << objectName()
                              << QStringLiteral(" Tube Status:\nTube Full Status: %1 %2")
                                     .arg(binary(uchar(data.at(0))), binary(uchar(data.at(1))));
    // One count per coin type the changer can have; bytes past them name no tube (and read as coin type j mod 256
    // would overwrite a real tube's count).
    const int tubes = qMin(data.size() - 2, coinTypes);
    // A short reply updates only the tubes it covers: 5 bytes give counts for types 0 to 2, and
    // the others keep their earlier values.
    for (int j = 0; j < tubes; ++j) {
        const int n = uchar(data.at(2 + j));
        // The count is kept even for the tube under verification, whose stock is left alone: there
        // the difference may be the payout itself and must not be booked as lost. With no such
        // tube the mark is -1, which matches no type.
        m_tubeCounts[j] = n;
        if (j != m_unverifiedTube)
            reconcileTube(j, n);
    }
    // Set before the signal, so that directly connected slots already see the stocks as checked.
    m_tubesFresh = true;
    emit tubeStatusReceived();
}

void MDBDevice::reconcileTube(int type, int n)
{
    const Banknote coin = banknoteAtIndex(uchar(type));
    BanknoteStock *stock = coin.intValue() > 0 ? recyclerStock(coin) : nullptr;
    if (!stock) {
        // Coins in a tube without a stock cannot be booked anywhere, hence the higher log level;
        // an empty tube without one is harmless.
        if (n != 0)
            qCCritical(lcCash).noquote() << objectName()
                                         << QStringLiteral("Recycler stock not found, coint count = %1").arg(n);
        else
            qCDebug(lcCash).noquote() << objectName() << "Recycler stock not found, coint count = 0";
        return;
    }
    // Going over the capacity only gives a warning; the comparison and the booking below still go
    // ahead.
    if (n > stock->capacity())
        qCWarning(lcCash).noquote() << objectName()
                                    << QStringLiteral("%1 Treba povecati kapacitet da moze da prihvati %2, umjesto %3")
                                           .arg(stock->objectName())
                                           .arg(n)
                                           .arg(stock->capacity());
    const int held = stock->occupied();
    if (n == held) {
        qCDebug(lcCash).noquote() << objectName()
                                  << QStringLiteral("Coin type: %1 Banknote stock verified %2 coin count = %3")
                                         .arg(type)
                                         .arg(stock->objectName())
                                         .arg(n);
        return;
    }
    qCCritical(lcCash).noquote() << stock->objectName()
                                 << QStringLiteral("Content changed, expected %1 found in device %2").arg(held).arg(n);
    // The device's count wins: the difference comes from or goes to the lost stock.
    BanknoteStock *lost = lostStockNow();
    // A missing lost stock does not stop the booking: moveBanknote() is given null for that side.
    if (!lost)
        qCWarning(lcCash).noquote() << objectName() << "Nije podesen lostStock, razlika se knjizi bez skladista";
    // The amount passed is always positive and the order of the stocks gives the direction: with
    // 40 held, a count of 43 moves 3 in from the lost stock, and a count of 38 moves 2 out to it.
    if (n > held)
        moveBanknote(lost, stock, coin, n - held);
    else
        moveBanknote(stock, lost, coin, held - n);
}

// Sorts codes by consequence: some are only logged, 11 also emits resetReceived(), and faults
// block the recycler. Nothing here stops decodeEvents(), which goes on with the rest of the reply.
void MDBDevice::statusEvent(int code)
{
    // Indexed by the code itself, so the order must not change. Entry 0 is a placeholder that is
    // not read, as code 0 falls to the default case.
    static const char *const texts[] = { nullptr,
                                         "Escrow request lever activated",
                                         "Changer payout busy",
                                         "No credit ERROR",
                                         "Defective Tube Sensor",
                                         "Double arival, unable to validate",
                                         "Acceptor unplugged",
                                         "Tube is jammed",
                                         "ROM CSUM ERROR",
                                         "Coin Routing Error",
                                         "Changer busy",
                                         "Changer was Reset",
                                         "Coin Jam",
                                         "Possible Credited Coin Removal" };
    switch (code) {
    case 1:
        qCInfo(lcCash).noquote() << objectName() << texts[code];
        return;
    case 2:
    case 5:
        qCWarning(lcCash).noquote() << objectName() << texts[code];
        return;
    case 10:
        qCDebug(lcCash).noquote() << objectName() << texts[code];
        return;
    case 11:
        qCWarning(lcCash).noquote() << objectName() << texts[code];
        // This is a reset the changer reports in a poll, as distinct from resetExecuted(), which
        // confirms one requested by setReset().
        emit resetReceived();
        return;
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
        setLastError(QString::fromLatin1(texts[code]));
        blockRecycler();
        return;
    default:
        // Code 0 and codes from 14 up to 63 end here. They set the last error but do not block the
        // recycler.
        setLastError(QStringLiteral("//TODO SLUGS Nepoznat dogadjaj %1").arg(code));
    }
}

// Walks the events by their length. A manual dispense must be skipped as two bytes, or its count
// could pass for a deposit: in 92 41 the 41 is a number of coins, although its bit 0x40 is set.
bool MDBDevice::hasCoin(const QByteArray &data)
{
    for (int i = 0; i < data.size();) {
        const uchar first = uchar(data.at(i));
        if (first & 0x80) {
            i += 2;
        } else if (first & 0x40) {
            return true;
        } else {
            i += 1;
        }
    }
    return false;
}

// Checks the whole reply before any of it is booked. Status codes are not judged here, and a
// two-byte event cut off at the end passes too; decodeEvents() handles both.
bool MDBDevice::readableEvents(const QByteArray &data)
{
    if (data.size() > maxPollReply)
        return false;
    for (int i = 0; i < data.size();) {
        const uchar first = uchar(data.at(i));
        if (first & 0xC0) {
            // A coin of a type the setup did not declare is none the changer has.
            if (banknoteAtIndex(first & 0x0F).intValue() <= 0)
                return false;
            i += 2;
        } else {
            i += 1;
        }
    }
    return true;
}

// Filters a reply in turn as empty, unreadable or repeated before it books anything. ready() is
// emitted only for an empty reply, when the changer has nothing to report.
void MDBDevice::decodeEvents()
{
    const QByteArray data = m_commandDevice->command->responseBody;
    const int size = data.size() & 0xFF;
    if (size == 0) {
        // After an empty reply the same bytes count as a new event, so they must no longer match
        // the stored ones.
        m_lastEvents.clear();
        emit ready();
        return;
    }
    if (!readableEvents(data)) {
        // Not what a changer says to a poll: most likely the reply to another command the poll became on the
        // line. Nothing in it is booked.
        qCCritical(lcCash).noquote() << objectName() << "Neispravan odgovor na poll, ne knjizi se" << data.toHex(' ');
        // The stored events stay as they are, so a second copy arriving after this reply is still
        // recognised.
        return;
    }
    if (data == m_lastEvents && hasCoin(data)) {
        // Right after an acknowledge that may have been lost, the same coins with the same tube counts are
        // the changer's second copy: a new coin would have changed its tube's count. (A status repeated, as
        // "payout busy" is poll after poll, books nothing.)
        qCWarning(lcCash).noquote() << objectName() << "Ponovljen dogadjaj" << data.toHex(' ')
                                    << "- potvrda nije stigla do uredjaja, ne knjizi se ponovo";
        return;
    }
    m_lastEvents = data;
    static const char *const routes[] = { "CASH BOX", "TUBES", "NOT USED", "REJECTED" };
    int i = 0;
    while (i < size) {
        const uchar first = uchar(data.at(i));
        if (first & 0x80) {
            // In A3 0C the first byte gives 2 coins of type 3 and the second 12 remaining. This is
            // only logged; the stock follows when a tube status reaches reconcileTube().
            if (i + 1 < size)
                qCInfo(lcCash).noquote() << objectName()
                                         << QStringLiteral("Dispensed manually %1 coins of type %2, remaining %3")
                                                .arg((first >> 4) & 0x07)
                                                .arg(first & 0x0F)
                                                .arg(uchar(data.at(i + 1)));
            else
                qCCritical(lcCash).noquote() << objectName() << "Insufficient data in response: dispensed manually";
            i += 2;
        } else if (first & 0x40) {
            // Without its second byte the deposit is not booked, and the recycler is blocked.
            // Events earlier in the same reply have already been handled.
            if (i + 1 >= size) {
                setLastError(QStringLiteral("Insufficient data in response deposited"));
                blockRecycler();
                return;
            }
            // For 52 07 the low four bits give type 2, the next two bits route 1, the tubes, and
            // the second byte a total of 7 coins.
            const Banknote coin = banknoteAtIndex(first & 0x0F);
            const int route = (first >> 4) & 0x03;
            BanknoteStock *target = nullptr;
            if (route == 0) {
                target = m_cashBoxStock;
            } else if (route == 1) {
                // With 20 coins before a dispense and 19 after it, one deposit counted here shows
                // that 2 were paid, not 1.
                if ((first & 0x0F) == m_unverifiedTube)
                    ++m_unverifiedDeposits;
                target = recyclerStock(coin);
                if (!target) {
                    // The walk does not stop here: the coin still reaches the escrow stock and the
                    // move below, which then has a null target.
                    setLastError(QStringLiteral("Recycler stock not found for %1").arg(coin.banknote()));
                    blockRecycler();
                }
            } else if (route == 3) {
                // For a rejected coin the source and the target of the move below are the same
                // stock.
                target = bsInput();
            }
            qCInfo(lcCash).noquote() << objectName()
                                     << QStringLiteral("Deposited %1 to route %2, total coins %3")
                                            .arg(coin.banknote(), QString::fromLatin1(routes[route]))
                                            .arg(uchar(data.at(i + 1)));
            // Only coins the machine keeps, in the cash box or the tubes, are added to the escrow
            // stock. Both routes also mark the tube check as out of date until the next tube
            // status.
            if (route == 0 || route == 1) {
                m_tubesFresh = false;
                if (m_escrowStock) {
                    m_escrowStock->addBanknote(coin, 1);
                    m_escrowStock->saveStock();
                } else {
                    qCCritical(lcCash).noquote() << objectName() << "Nije podesen escrowStock, novcic nije brojan";
                }
            }
            moveBanknote(bsInput(), target, coin, 1);
            i += 2;
        } else {
            // Both high bits are clear here, so the whole byte is the code: 0B is passed on as 11.
            statusEvent(first);
            i += 1;
        }
    }
}
