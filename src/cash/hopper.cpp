/*
 * Drives a ccTalk coin hopper: a state machine tests it, enables payout, enters the pin, fetches a
 * cypher key and dispenses the coins reserved in its stock. nextCommand sends the request that the
 * active sub-state calls for, and proccessAck decodes the reply and emits the signal that moves
 * the machine on. Before coins leave, their count and the hopper's event counter go into the
 * database as a marker, so that a payout cut off by a restart can still be booked from the status
 * read during Init. That marker has to be read before the status is asked for.
 */
#include "hopper.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "core/notifyingset.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "io/command.h"
#include "registry/objectmodel.h"

#include <QAbstractTransition>
#include <QDebug>
#include <QRandomGenerator>
#include <QSqlError>
#include <QState>

namespace {

// Empty data reads as 0. Where a missing byte must not pass for a zero, the caller checks the size
// first, as the status and dispense-count replies do.
uchar headByte(const QByteArray &data)
{
    return data.isEmpty() ? 0 : uchar(data.at(0));
}

// One dispense request carries its count in a single byte.
const int maxDispenseCount = 255;

// With an empty value this deletes whatever is stored for the subject under that name; with a
// value it deletes just the matching text, so a marker with other contents survives. It opens no
// transaction and so joins the one the caller has open on db.
bool deleteMarker(QSqlDatabase &db, int subject, const QString &name, const QString &value)
{
    SqlQuery query(db);
    QString text = QStringLiteral("DELETE FROM subject_property WHERE subject_id = :subject AND name = :name");
    if (!value.isEmpty())
        text += QStringLiteral(" AND value = :value");
    if (!query.prepare(text))
        return false;
    query.bindValue(QStringLiteral(":subject"), subject);
    query.bindValue(QStringLiteral(":name"), name);
    // Bound under the same condition that put the placeholder into the text; the two tests have to
    // stay alike.
    if (!value.isEmpty())
        query.bindValue(QStringLiteral(":value"), value);
    return query.exec();
}

// A payout of 12 coins with the counter at 7 gives "12 7". readMarker splits this text at the
// space and deleteMarker compares it whole, so a change of format has to reach both.
QString markerValue(int count, uchar counter)
{
    return QStringLiteral("%1 %2").arg(count).arg(int(counter));
}

} // namespace

// Creates the stock, adds the hopper's sub-states to the Init and Return states of the base, and
// wires the signals that lead from one to the next.
Hopper::Hopper(QObject *parent)
    : CCTalkDevice(parent)
    , m_stock(new BanknoteStock(this))
{
    m_stock->role = 4;
    m_stock->setCapacity(100);
    is(QStringLiteral("BanknoteStock"), m_stock);
    m_stocks.append(m_stock);
    connect(this, &QObject::objectNameChanged, m_stock, &QObject::setObjectName);

    // nextCommand finds the active sub-state by these labels, so a label changed here has to
    // change there too.
    QState *getStatus = addState(m_initState, QStringLiteral("Init->GetStatus"));
    QState *initTest = addState(m_initState, QStringLiteral("Init->Test"));
    QState *reset = addState(m_initState, QStringLiteral("Init->Reset"));
    QState *testAfterReset = addState(m_initState, QStringLiteral("Init->TestAfterReset"));
    QState *returnTest = addState(m_returnState, QStringLiteral("Return->Test"));
    QState *enable = addState(m_returnState, QStringLiteral("Return->EnablePayout"));
    QState *enterPinState = addState(m_returnState, QStringLiteral("Return->EnterPin"));
    QState *cypher = addState(m_returnState, QStringLiteral("Return->GetCypherKey"));
    QState *dispensing = addState(m_returnState, QStringLiteral("Return->Dispense"));
    QState *afterDispense = addState(m_returnState, QStringLiteral("Return->Status(AfterDispense)"));
    // Entering Return starts with a test, so payout is enabled only after the hopper has reported
    // itself ready.
    m_returnState->setInitialState(returnTest);

    // The chain goes on here instead of ending Init.
    QAbstractTransition *ending = m_readingSoftwareVersion->transitions().first();
    // first() needs a transition that the base constructor has already added. removeTransition
    // gives up ownership of it, hence the delete.
    m_readingSoftwareVersion->removeTransition(ending);
    delete ending;
    m_readingSoftwareVersion->addTransition(this, &CCTalkDevice::softwareVersionReceived, getStatus);
    // dispenseFinished comes only with a status that has no coins left, so Init stays here and
    // keeps asking while the hopper is still paying out.
    getStatus->addTransition(this, &Hopper::dispenseFinished, initTest);
    initTest->addTransition(this, &Hopper::ready, m_initFinalState);
    initTest->addTransition(this, &Hopper::tryReset, reset);
    // The reset reply alone does not end Init: the hopper is tested again first.
    reset->addTransition(this, &CCTalkDevice::resetAck, testAfterReset);
    testAfterReset->addTransition(this, &Hopper::ready, m_initFinalState);
    returnTest->addTransition(this, &Hopper::ready, enable);
    // This target lies in Init, so a test that asks for a reset takes the machine out of Return.
    returnTest->addTransition(this, &Hopper::tryReset, reset);
    enable->addTransition(this, &Hopper::payoutEnabledReceived, enterPinState);
    enterPinState->addTransition(this, &Hopper::pinEnteredReceived, cypher);
    cypher->addTransition(this, &Hopper::cypherKeyReceived, dispensing);
    dispensing->addTransition(this, &Hopper::dispenseReceived, afterDispense);
    dispensing->addTransition(this, &Hopper::dispenseCancelled, returnTest);
    // Success leads back to the test and not to an end state, so coins still reserved are paid in
    // another round. A failure has no transition here; decodeStatus blocks the hopper for it.
    afterDispense->addTransition(this, &Hopper::dispenseSuccess, returnTest);
}

// The parent state owns the new state; m_states only keeps it for lookup by label.
QState *Hopper::addState(QState *parent, const QString &label)
{
    auto *state = new QState(parent);
    state->setObjectName(label);
    m_states.append({ label, state });
    return state;
}

QState *Hopper::subState(const QString &label) const
{
    for (const auto &entry : m_states) {
        if (entry.first == label)
            return entry.second;
    }
    return nullptr;
}

// Ends a pass that has nothing to send: the command is emptied and marked finished, and a change
// of state is allowed again.
void Hopper::goIdle()
{
    m_command->clear();
    m_command->setState(Command::Finished);
    setCanChangeState(true);
}

// Sends at most one request per pass. Sub-states change only through signals, so a pass that gets
// no usable answer leaves the same sub-state active and the request is repeated.
void Hopper::nextCommand()
{
    checkState();
    const auto active = [this](const char *label) {
        QState *state = subState(QString::fromLatin1(label));
        return state && state->active();
    };
    if (m_errorState->active()) {
        setPhaseLabel(QStringLiteral("Error->Wait"));
        m_command->clear();
        m_command->setState(Command::Finished);
        // The active flag makes this a single report: it is cleared below, so later passes through
        // Error stay quiet until the flag is set again, as the Return branch does.
        if (m_stock->active()) {
            qCCritical(lcCash).noquote() << objectName() << "Blokiran, nije vratio " << m_stock->reservedItem() << " x "
                                         << m_stock->defaultBanknote().banknote();
            m_stock->setActive(false);
            emit errorReport(objectName() + QStringLiteral(" blokiran "), CashRecycler::lastError());
        }
    } else if (m_initState->active()) {
        if (active("Init->GetStatus")) {
            setPhaseLabel(QStringLiteral("Init->GetStatus"));
            // The status may end a payout on record: it is asked once the record is read.
            if (!m_markerRead && !readMarker())
                return;
            // Reached only once the marker has been read. A failed read ends the pass without a
            // request, and the next pass tries the read again.
            getStatus();
        } else if (active("Init->Test")) {
            setPhaseLabel(QStringLiteral("Init->Test"));
            test();
        } else if (active("Init->Reset")) {
            setPhaseLabel(QStringLiteral("Init->Reset"));
            setReset();
        } else if (active("Init->TestAfterReset")) {
            setPhaseLabel(QStringLiteral("Init->TestAfterReset"));
            test();
        } else {
            // None of the hopper's own sub-states is active while the base still works through its
            // part of Init, so the base picks the request.
            setPhaseLabel(QStringLiteral("Init->GetBaseInit"));
            CCTalkDevice::nextCommand();
        }
    } else if (m_returnState->active()) {
        // Arms the report in the Error branch.
        m_stock->setActive(true);
        if (active("Return->Test")) {
            // Without a reservation nothing is sent, and the hopper waits here with payout not yet
            // enabled for this round.
            if (m_stock->reservedItem() == 0) {
                setPhaseLabel(QStringLiteral("Return->Test(WaitReserved)"));
                goIdle();
            } else {
                setPhaseLabel(QStringLiteral("Return->Test"));
                test();
            }
        } else if (active("Return->EnablePayout")) {
            setPhaseLabel(QStringLiteral("Return->EnablePayout"));
            // Set before the request goes out, because the handler of the reply reads this flag to
            // learn which way payout was switched. Left false, payoutEnabledReceived would not
            // come and the chain would stop here.
            setPayoutEnabled(true);
            enablePayout();
        } else if (active("Return->EnterPin")) {
            setPhaseLabel(QStringLiteral("Return->EnterPin"));
            enterPin();
        } else if (active("Return->GetCypherKey")) {
            setPhaseLabel(QStringLiteral("Return->GetCypherKey"));
            getCypherKey();
        } else if (active("Return->Dispense")) {
            // With 300 coins reserved this pass asks for 255. decodeStatus takes the paid coins
            // off the reservation, and the next round through the test asks for the other 45.
            setPhaseLabel(QStringLiteral("Return->Dispense"));
            // More than one request can carry: the rest goes in the next pass.
            const int count = qMin(m_stock->reservedItem(), maxDispenseCount);
            if (count <= 0) {
                // The reservation went since the test: a dispense of none would never end in a status.
                qCWarning(lcCash).noquote()
                    << objectName() << "Rezervacija nestala prije isplate, nista se ne isplacuje";
                goIdle();
                // Takes the machine back to the test, where it waits for a new reservation.
                emit dispenseCancelled();
                return;
            }
            // Coins go out only once the payout is on record.
            if (!writeMoves() || !storeMarker(count)) {
                // No request has gone out and Dispense stays active, so the next pass tries the
                // database again.
                qCCritical(lcCash).noquote() << objectName() << "Isplata ceka bazu, oznaka isplate nije sacuvana";
                return;
            }
            // A remaining count above 0 tells decodeStatus that a payout is under way; it has to
            // be set before the first status arrives, or the paid coins would not be recognised as
            // this payout.
            setRemaining(count);
            setLastPaid(0);
            setLastUnpaid(0);
            // Makes the next dispense-count reply be compared with m_lastPaid instead of only
            // being logged.
            m_dispenseCheck = true;
            dispense(uchar(count));
        } else if (active("Return->Status(AfterDispense)")) {
            // Repeated until the status shows no coins left, since only then does decodeStatus
            // emit a signal that leaves this sub-state.
            setPhaseLabel(QStringLiteral("Return->Status(AfterDispense)"));
            getStatus();
        }
    } else if (m_escrowState->active()) {
        setPhaseLabel(QStringLiteral("Escrow->Wait"));
        goIdle();
    } else {
        setPhaseLabel(QStringLiteral("Return->NoState"));
    }
}

// Dispatches on the header of the request that was answered, not on anything in the reply. Headers
// the hopper does not know go to the base.
void Hopper::proccessAck()
{
    const uchar header = headByte(m_command->requestHeader);
    const QByteArray data = m_command->responseBody;
    switch (header) {
    case 160:
        setCypherKey(data);
        qCDebug(lcCash).noquote() << objectName() << "cypher key received";
        emit cypherKeyReceived();
        break;
    case 163:
        decodeTest(data);
        break;
    case 164:
        // The reply does not say whether payout was enabled or disabled, so the flag set before
        // the request decides.
        if (m_payoutEnabled) {
            qCDebug(lcCash).noquote() << objectName() << "payout enabled";
            emit payoutEnabledReceived();
        } else {
            qCDebug(lcCash).noquote() << objectName() << "payout disabled";
        }
        break;
    case 166:
        if (data.size() < 4) {
            // A cut status must not end a payout: the next tick asks again.
            qCCritical(lcCash).noquote() << objectName() << "Nepotpun status, ocekivano 4 bajta, stiglo" << data.size();
            break;
        }
        decodeStatus(data);
        break;
    case 167:
        qCDebug(lcCash).noquote() << objectName() << "Dispense coins ACK, event" << int(headByte(data));
        // The marker keeps the counter from before the request, so this update does not disturb
        // the comparison made after a restart.
        setEventCounter(headByte(data));
        emit dispenseReceived();
        break;
    case 168: {
        if (data.size() < 3) {
            qCCritical(lcCash).noquote() << objectName() << "Nepotpun brojac isplate, ocekivano 3 bajta, stiglo"
                                         << data.size();
            break;
        }
        // Three bytes, lowest first: 16, 1, 0 gives 16 + 256 = 272.
        const uint count = uint(uchar(data.at(0))) + 256u * uchar(data.at(1)) + 65536u * uchar(data.at(2));
        if (m_dispenseCheck) {
            m_dispenseCheck = false;
            // Signed 64-bit, so that a total below the previous one shows as a negative difference
            // instead of wrapping. With 1000 before, 1012 now and 12 last paid, the count is
            // confirmed.
            const qint64 difference = qint64(count) - qint64(m_dispenseCount);
            if (difference == m_lastPaid)
                qCDebug(lcCash).noquote()
                    << objectName() << QStringLiteral("Dispense %1, count confirmed").arg(m_lastPaid);
            else
                qCCritical(lcCash).noquote() << objectName()
                                             << QStringLiteral("Dispense count shows %1 dispensed, but lastPaid is %2")
                                                    .arg(difference)
                                                    .arg(m_lastPaid);
        } else {
            qCDebug(lcCash).noquote() << objectName() << "Dispense total:" << count;
        }
        // Stored after the comparison: set earlier, it would make the difference 0.
        setDispenseCount(count);
        emit dispenseCountReceived();
        break;
    }
    case 171:
        qCDebug(lcCash).noquote() << objectName() << "Coin type:" << QString::fromLatin1(data.toHex());
        break;
    case 172:
        qCWarning(lcCash).noquote() << objectName() << "EMERGENCY STOP";
        break;
    case 217:
        decodeHighLow(data);
        break;
    case 218:
        qCWarning(lcCash).noquote() << objectName() << "Pin entered";
        emit pinEnteredReceived();
        break;
    case 219:
        qCWarning(lcCash).noquote() << objectName() << "Pin is set";
        break;
    default:
        CCTalkDevice::proccessAck();
        break;
    }
}

// Follows a payout by the hopper's own counters. While coins are left it only records progress; at
// 0 it books what was paid, settles the marker and reports success or failure. The same path
// serves a payout started in this run and one found on record at startup.
void Hopper::decodeStatus(QByteArray data)
{
    if (data.size() < 4)
        return;
    const int counter = uchar(data.at(0));
    const int left = uchar(data.at(1));
    const int paid = uchar(data.at(2));
    const int unpaid = uchar(data.at(3));
    setLastPaid(paid);
    setLastUnpaid(unpaid);
    setEventCounter(uchar(counter));
    if (left != 0) {
        if (left != m_remaining) {
            qCDebug(lcCash).noquote() << objectName() << "Dispensing in progress"
                                      << "Event Counter:" << counter << "Remaing coins: " << left << "Last Paid" << paid
                                      << "Last Unpaid" << unpaid;
        }
        // This also picks up a payout already running at startup: m_remaining becomes non-zero
        // during Init, and the final status then books it like one started here.
        setRemaining(left);
        return;
    }
    qCDebug(lcCash).noquote() << objectName() << "Dispensing in finished"
                              << "Event Counter:" << counter << "Remaing coins: " << 0 << "Last Paid" << paid
                              << "Last Unpaid" << unpaid;
    // Emitted for an idle hopper as well, because Init waits for it before going on to the test.
    emit dispenseFinished();
    // m_remaining is 0 unless this run has followed a payout, which leaves an idle hopper or a
    // payout known only from the marker.
    if (m_remaining == 0) {
        if (m_markerCount == 0)
            return;
        // A payout on record that nobody saw end: the hopper's counters tell whether it was made.
        if (uchar(counter) == m_markerCounter) {
            // With a marker of "12 7" and the counter still at 7, the hopper never took the
            // request: no coins left it, so nothing is booked.
            qCWarning(lcCash).noquote()
                << objectName() << QStringLiteral("Isplata %1 kovanica nije stigla do uredjaja").arg(m_markerCount);
            clearMarker();
            return;
        }
        // The counter has moved on from the marker, so the hopper did take the request, and the
        // paid and unpaid figures of this status belong to it. The booking below goes on as usual.
        qCWarning(lcCash).noquote() << objectName()
                                    << QStringLiteral(
                                           "Isplata %1 kovanica zavrsena dok program nije radio, isplaceno %2, "
                                           "neisplaceno %3")
                                           .arg(m_markerCount)
                                           .arg(paid)
                                           .arg(unpaid);
    }
    // Cleared before the booking, as m_markerCount is below, so that a repeated status with no
    // coins left returns early and does not book the same coins twice.
    setRemaining(0);
    const Banknote coin = m_stock->defaultBanknote();
    if (paid != 0) {
        m_returnedMap.addBanknote(coin, paid);
        m_stock->cancelReservedItem(paid);
        if (m_markerCount != 0) {
            // The record of the payout goes with its booking.
            const int subject = m_stock->dbStock().toInt();
            const QString name = markerName();
            // Built before m_markerCount is zeroed. The lambda captures copies, so it does not
            // depend on what the hopper's fields hold when it runs.
            const QString value = markerValue(m_markerCount, m_markerCounter);
            m_markerCount = 0;
            moveBanknote(m_stock, bsInput(), coin, paid,
                         [subject, name, value](QSqlDatabase &db) { return deleteMarker(db, subject, name, value); });
        } else {
            moveBanknote(m_stock, bsInput(), coin, paid);
        }
    } else if (m_markerCount != 0) {
        // Nothing was paid, so there is no booking to carry the deletion and the marker is removed
        // on its own.
        clearMarker();
    }
    if (unpaid != 0) {
        // For 12 coins asked and 9 paid, the 9 are booked above and the 3 unpaid lead here. The
        // text is set before blocking because the Error branch of nextCommand reports lastError().
        CashRecycler::setLastError(QStringLiteral("Failed to dispense %1 coins, paid %2, unpaid %3, remaining %4")
                                       .arg(paid + unpaid)
                                       .arg(paid)
                                       .arg(unpaid)
                                       .arg(0));
        emit dispenseFailed();
        blockRecycler();
    } else {
        emit dispenseSuccess();
    }
}

// A coin with an intValue of 50 gives "hopperPayout50", so markers for different coins under one
// subject stay apart. The coin has to be set before the marker is read or written.
QString Hopper::markerName() const
{
    return QStringLiteral("hopperPayout%1").arg(m_stock->defaultBanknote().intValue());
}

// Returns true only when the payout may go ahead: the marker is committed, the same one is already
// stored, or the stock has no database subject and there is nothing to record.
bool Hopper::storeMarker(int count)
{
    const QString subject = m_stock->dbStock();
    if (subject.isEmpty())
        return true;
    // The counter as the hopper last told it: a payout that reached the hopper moves it on.
    if (m_markerCount == count && m_markerCounter == m_eventCounter)
        return true;
    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    if (!baza->beginTransaction(db))
        return false;
    SqlQuery query(db);
    // Delete and insert share one transaction, so a single marker is left under this name, and a
    // failure keeps the previous one.
    bool stored = deleteMarker(db, subject.toInt(), markerName(), QString())
        && query.prepare(QStringLiteral("INSERT INTO subject_property (subject_id, name, value) "
                                        "VALUES (:subject, :name, :value)"));
    if (stored) {
        query.bindValue(QStringLiteral(":subject"), subject.toInt());
        query.bindValue(QStringLiteral(":name"), markerName());
        query.bindValue(QStringLiteral(":value"), markerValue(count, m_eventCounter));
        stored = query.exec();
    }
    if (!stored) {
        baza->rollbackTransaction(db);
        return false;
    }
    if (!baza->commitTransaction(db))
        return false;
    // Updated only after the commit, so that these fields never claim a marker the database did
    // not take.
    m_markerCount = count;
    m_markerCounter = m_eventCounter;
    return true;
}

// Returns false only when the query could not run, and m_markerRead then stays false so that it is
// tried again. A missing or malformed marker counts as read.
bool Hopper::readMarker()
{
    const QString subject = m_stock->dbStock();
    if (subject.isEmpty()) {
        m_markerRead = true;
        return true;
    }
    SqlQuery query(Baza::instance()->threadConnection());
    // The newest row comes first, and only that one is looked at.
    if (!query.prepare(QStringLiteral("SELECT value FROM subject_property WHERE subject_id = :subject AND name = :name "
                                      "ORDER BY id DESC"))) {
        return false;
    }
    query.bindValue(QStringLiteral(":subject"), subject.toInt());
    query.bindValue(QStringLiteral(":name"), markerName());
    if (!query.exec()) {
        qCCritical(lcCash).noquote() << objectName() << "Oznaka isplate nije procitana" << query.lastError().text();
        return false;
    }
    m_markerRead = true;
    if (!query.next())
        return true;
    // "12 7" gives count 12 and counter 7. value() returns an empty string for a missing part,
    // whose conversion fails, so "12" is refused, and so are "0 7" and "12 300".
    const QStringList parts = query.value(0).toString().split(QLatin1Char(' '));
    bool countRead = false;
    bool counterRead = false;
    const int count = parts.value(0).toInt(&countRead);
    const int counter = parts.value(1).toInt(&counterRead);
    if (parts.size() != 2 || !countRead || !counterRead || count <= 0 || counter < 0 || counter > 255) {
        qCCritical(lcCash).noquote() << objectName() << "Neispravna oznaka isplate" << query.value(0).toString();
        return true;
    }
    m_markerCount = count;
    m_markerCounter = uchar(counter);
    qCWarning(lcCash).noquote() << objectName()
                                << QStringLiteral("Nedovrsena isplata %1 kovanica, brojac %2").arg(count).arg(counter);
    return true;
}

// The count in memory is cleared first, whatever the database does. A row that could not be
// deleted is replaced when storeMarker next writes under this name.
void Hopper::clearMarker()
{
    const QString subject = m_stock->dbStock();
    m_markerCount = 0;
    if (subject.isEmpty())
        return;
    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    if (!baza->beginTransaction(db))
        return;
    if (!deleteMarker(db, subject.toInt(), markerName(), QString())) {
        baza->rollbackTransaction(db);
        return;
    }
    if (!baza->commitTransaction(db))
        qCCritical(lcCash).noquote() << objectName() << "Oznaka isplate nije obrisana";
}

// Turns up to three status bytes into log text, flags and the signal that decides how Init or
// Return goes on.
void Hopper::decodeTest(QByteArray data)
{
    // Indexed by byte and then by bit, lowest bit first: a first byte of 0x82 has bits 1 and 7 set
    // and yields the second and eighth texts of the first row.
    static const char *const texts[3][8] = {
        { "\r\nMaximum current exceeded", "\r\nPayout timeout hopper empty, reseting ",
          "\r\nMotor reversed to clear jam", "\r\nOpto fraud attempt (path blocked during idle)",
          "\r\nOpto fraud attempt (short circuit during idle)", "\r\nOpto blocked permanently during payout",
          "\r\nPower-up detected", "\r\nPayout disabled" },
        { "\r\nOpto fraud attempt (short circuit during payout)", "\r\nSingle coin payout mode",
          "\r\nUse other hopper for change", "\r\nOpto fraud attempt (finger slider mismatch)",
          "\r\nMotor reverse limit reached", "\r\nInductive coil faiult", "\r\nNV memory checksum error",
          "\r\nPIN number mechanism" },
        { "\r\nPower down during payout", "\r\nUnknown coin type paid", "\r\nPIN number incorrect",
          "\r\nIncorrect cypher key", "\r\nEncription enabled", "\r\n?0x20b3", "\r\n?0x40b3", "\r\n?0x80b3" },
    };
    QString report;
    for (int reg = 0; reg < 3 && reg < data.size(); ++reg) {
        const uchar bits = uchar(data.at(reg));
        for (int bit = 0; bit < 8; ++bit) {
            if (bits & (1 << bit))
                report += QString::fromLatin1(texts[reg][bit]);
        }
    }
    const uchar first = headByte(data);
    // Bit 1 means the hopper ran empty during payout, so coins the stock still counts are not
    // there. They are booked to the lost stock; a count of 0 leaves nothing to move.
    if (first & 0x02) {
        const Banknote coin = m_stock->defaultBanknote();
        const int count = m_stock->count(coin);
        if (count > 0) {
            qCCritical(lcCash).noquote() << objectName() << " nestelo " << count << " novcanica " << coin.banknote();
            moveBanknote(m_stock, lostStockNow(), coin, count);
        }
    }
    // The bit reports payout as disabled, hence the negation.
    setPayoutEnabled(!(first & 0x80));
    if (data.size() >= 2)
        setPinEnabled(uchar(data.at(1)) & 0x80);
    // The mask leaves out bit 7, since disabled payout is normal before Return->EnablePayout: 0x80
    // needs no reset, 0x40 does. The later bytes do not count towards a reset.
    setResetRequired(first & 0x7f);
    qCDebug(lcCash).noquote() << objectName()
                              << QStringLiteral("Status: ") + QString::fromLatin1(data.toHex()) + report;
    if (!m_resetRequired) {
        emit ready();
    } else if (m_resetMarker) {
        blockRecycler();
        m_resetMarker = false;
    } else {
        m_resetMarker = true;
        emit tryReset();
    }
}

// Both bits of a pair must be set for an alert: 0x13 warns of the low level only, because 0x20 is
// missing for the high one.
void Hopper::decodeHighLow(QByteArray data)
{
    const uchar bits = headByte(data);
    if ((bits & 0x11) == 0x11)
        qCWarning(lcCash).noquote() << objectName() << "LOW LEVEL ALERT";
    if ((bits & 0x22) == 0x22)
        qCWarning(lcCash).noquote() << objectName() << "HIGH LEVEL ALERT";
}

// The reply fills m_cypherKey, which goes out with the dispense request; the state chain fetches
// it anew for each one.
void Hopper::getCypherKey()
{
    request(QStringLiteral("Get cypher key"), 160);
}

void Hopper::test()
{
    request(QStringLiteral("Test Hopper"), 163);
}

// Shares its header with disablePayout and differs only in the data byte, 165 here and 90 there.
void Hopper::enablePayout()
{
    request(QStringLiteral("Enable payout"), 164, QByteArray(1, char(165)));
}

void Hopper::disablePayout()
{
    request(QStringLiteral("Disable payout"), 164, QByteArray(1, char(90)));
}

void Hopper::getStatus()
{
    request(QStringLiteral("Get status"), 166);
}

// The key comes first and the count last, so an eight-byte key makes nine bytes of data. The count
// has to be at least 1, which nextCommand checks.
void Hopper::dispense(uchar count)
{
    request(QStringLiteral("dispense %1").arg(count), 167, m_cypherKey + QByteArray(1, char(count)));
}

void Hopper::getDispenseCount()
{
    request(QStringLiteral("Get dispense count"), 168);
}

void Hopper::getCoinType()
{
    request(QStringLiteral("Get coin type"), 171);
}

void Hopper::emergencyStop()
{
    request(QStringLiteral("Emergency stop"), 172);
}

void Hopper::getHighLow()
{
    request(QStringLiteral("Get high low status"), 217);
}

void Hopper::enterPin()
{
    request(QStringLiteral("Enter pin"), 218, m_pin);
}

// Sends the stored pin to the hopper as its new one, whereas the overload with an argument only
// stores a value and enterPin presents it.
void Hopper::setPin()
{
    if (m_pin.size() != 4) {
        qCCritical(lcCash).noquote() << objectName() << "pin mora imati 4 karaktera";
        return;
    }
    request(QStringLiteral("Set pin"), 219, m_pin);
}

void Hopper::disablePin()
{
    // Stored first, because setPin() without an argument sends whatever m_pin holds.
    setPin(QByteArray(4, '\0'));
    setPin();
}

void Hopper::manualAddCoin(int count)
{
    qCDebug(lcCash).noquote() << objectName() << QStringLiteral("Manual add %1 coin(s) ").arg(count);
    moveBanknote(nullptr, m_stock, m_stock->defaultBanknote(), count);
}

// Books only the difference: with 40 held and 25 given, the move is of -15 coins.
void Hopper::manualSetCoinCount(int count)
{
    const Banknote coin = m_stock->defaultBanknote();
    const int held = m_stock->count(coin);
    qCDebug(lcCash).noquote()
        << objectName() << QStringLiteral("Manual changed coin count from %1  to %2 coin(s) ").arg(held).arg(count);
    moveBanknote(nullptr, m_stock, coin, count - held);
}

void Hopper::demo()
{
    // The upper bound is exclusive, so the count is 0 to 9.
    m_stock->setDefaultBanknoteCount(int(QRandomGenerator::global()->bounded(10)));
    CashRecycler::demo();
}

// The stock's default banknote follows from this, and with it the coin used in bookings and in the
// name of the payout marker.
void Hopper::setBanknote(QString banknote)
{
    if (banknote == m_banknote)
        return;
    m_banknote = banknote;
    m_stock->setBanknote(banknote);
    qCDebug(lcCash).noquote() << objectName() << "Banknote set:" << m_stock->banknote();
    emit banknoteChanged(banknote);
}

// Stores the pin without sending it. "31323334" becomes the four bytes 1234; any length other than
// eight is kept as given, and setPin() refuses to send it unless it is four.
void Hopper::setPin(QByteArray pin)
{
    // Eight characters are the four bytes written in hexadecimal.
    if (pin.size() == 8)
        pin = QByteArray::fromHex(pin);
    if (pin == m_pin)
        return;
    m_pin = pin;
    emit pinChanged(pin);
}

// Sixteen characters are read as hexadecimal for eight bytes, so a key may come from text as well
// as raw from the hopper's reply.
void Hopper::setCypherKey(QByteArray cypherKey)
{
    if (cypherKey.size() == 16)
        cypherKey = QByteArray::fromHex(cypherKey);
    if (cypherKey.size() != 8)
        qCCritical(lcCash).noquote() << objectName() << "cypher key size is: " << cypherKey.size()
                                     << " it should be 8chars (or 16 chars if hex)";
    if (cypherKey == m_cypherKey)
        return;
    m_cypherKey = cypherKey;
    emit cypherKeyChanged(cypherKey);
}

void Hopper::setEventCounter(uchar value)
{
    setNotifying(this, m_eventCounter, value, &Hopper::eventCounterChanged);
}

// This total is the base against which the next dispense-count reply is measured.
void Hopper::setDispenseCount(uint value)
{
    setNotifying(this, m_dispenseCount, value, &Hopper::dispenseCountChanged);
}

void Hopper::setPinEnabled(bool value)
{
    setNotifying(this, m_pinEnabled, value, &Hopper::pinEnabledChanged);
}

void Hopper::setPinRequired(bool value)
{
    setNotifying(this, m_pinRequired, value, &Hopper::pinRequiredChanged);
}

// decodeTest reads the flag back right after setting it, so the new value has to be in place when
// this returns.
void Hopper::setResetRequired(bool value)
{
    setNotifying(this, m_resetRequired, value, &Hopper::resetRequiredChanged);
}

// Changes the flag only; the hopper itself is switched by enablePayout and disablePayout.
void Hopper::setPayoutEnabled(bool value)
{
    setNotifying(this, m_payoutEnabled, value, &Hopper::payoutEnabledChanged);
}

void Hopper::setLastPaid(int value)
{
    setNotifying(this, m_lastPaid, value, &Hopper::lastPaidChanged);
}

void Hopper::setLastUnpaid(int value)
{
    setNotifying(this, m_lastUnpaid, value, &Hopper::lastUnpaidChanged);
}

// More than a display value: decodeStatus books a finished payout depending on whether this is 0.
void Hopper::setRemaining(int value)
{
    setNotifying(this, m_remaining, value, &Hopper::remainingChanged);
}
