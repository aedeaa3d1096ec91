/*
 * Decides on entries and exits and keeps their records in the document table. An entry by ticket
 * runs in two steps: createRecord() takes a place, inserts a row and holds it as pending, then
 * onTicketCompleted() dates it and grants, or cancelRecord() drops it. An exit by ticket goes
 * through completeRecordId() to completeRecord(), which judges the dates and frees the place.
 * Cards go through cardAccessRequest() to userAccessRequest(), which keeps separate 'access' rows
 * and leaves the place counter alone. Verdicts leave as accessGranted or accessDenied.
 */
#include "parkingaccesscontrol.h"
#include "parking/cardowner.h"
#include "parking/parkinglog.h"

#include "core/clock.h"
#include "database/record.h"
#include "database/sqlquery.h"
#include "io/stock.h"
#include "registry/objectmodel.h"

#include <QSqlError>
#include <QSqlField>
#include <QStringList>
#include <QVariant>

namespace {

// Used to look up the columns; the SQL texts name the table themselves, so a rename has to touch
// both.
const QString documentTable = QStringLiteral("document");

// Writes the row whole to the document of its id: one UPDATE by id of every column the table has, each value
// bound. Empty on success, else the database's error.
QString writeParkingRow(const QSqlRecord &row)
{
    const QStringList columns = Record::fields(documentTable);
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < row.count(); ++i) {
        const QString name = row.fieldName(i);
        // The id belongs in the WHERE clause, and a field the table lacks would make the whole
        // UPDATE fail.
        if (name == QLatin1String("id") || !columns.contains(name))
            continue;
        // A column name cannot be bound, so it goes into the SQL text; the check above limits it
        // to the table's own columns.
        assignments.append(QStringLiteral("`%1` = ?").arg(name));
        values.append(row.value(i));
    }
    // With nothing to set, the statement would be invalid SQL; the text returned makes callers
    // treat it as a failure.
    if (assignments.isEmpty())
        return QStringLiteral("nema kolona za upis");
    SqlQuery query;
    if (!query.prepare(
            QStringLiteral("UPDATE document SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", ")))))
        return query.lastError().text();
    // Placeholders are positional, so values are bound in the order of the assignments and the id
    // last. A row with status and due_date gives "SET `status` = ?, `due_date` = ? WHERE id = ?"
    // and three bound values.
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    query.addBindValue(row.value(QStringLiteral("id")));
    if (!query.exec())
        return query.lastError().text();
    return QString();
}

// Sets a field of the row, adding it when the row lacks it.
void setField(QSqlRecord &row, const QString &name, const QVariant &value)
{
    // QSqlRecord ignores setValue() for a name it does not hold, so the value would be lost
    // without this.
    if (!row.contains(name))
        row.append(QSqlField(name, value.type()));
    row.setValue(name, value);
}

} // namespace

ParkingAccessControl::ParkingAccessControl(QObject *parent)
    : QObject(parent)
{
}

ParkingAccessControl::~ParkingAccessControl() = default;

// Zero switches off the entry half of userAccessRequest(): no zone check and no new access row.
void ParkingAccessControl::setEnterArea(int enterArea)
{
    if (m_enterArea == enterArea)
        return;
    m_enterArea = enterArea;
    emit enterAreaChanged(enterArea);
}

// Zero switches off the pairing of exits in userAccessRequest(); completeRecordId() compares a
// ticket's area with it whatever its value.
void ParkingAccessControl::setLeaveArea(int leaveArea)
{
    if (m_leaveArea == leaveArea)
        return;
    m_leaveArea = leaveArea;
    emit leaveAreaChanged(leaveArea);
}

// An unknown name leaves both the old counter and the old lot in place. The counter is fetched
// before the names are compared, so setting the same lot again refreshes the pointer.
void ParkingAccessControl::setLot(QString lot)
{
    auto *counter = ObjectModel::instance()->findAs<Stock>(lot);
    if (!counter)
        return;
    m_placeCounter = counter;
    if (m_lot == lot)
        return;
    m_lot = lot;
    emit lotChanged(lot);
}

// While set, createRecord() and completeRecordId() refuse requests.
void ParkingAccessControl::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

// The free time in seconds, within which an unpaid ticket still opens the exit.
void ParkingAccessControl::setParkTime(int parkTime)
{
    if (m_parkTime == parkTime)
        return;
    m_parkTime = parkTime;
    emit parkTimeChanged(parkTime);
}

// Undoes one occupy(1), both for entries that fail and for vehicles that leave. Without a lot
// there is no counter and nothing happens.
void ParkingAccessControl::givePlaceBack()
{
    if (m_placeCounter)
        m_placeCounter->vacate(1);
}

// Handles one entry at a time: a second request is refused until onTicketCompleted() or
// cancelRecord() clears the pending row. Success gives no verdict yet, only recordCreated.
void ParkingAccessControl::createRecord()
{
    qCDebug(lcParking) << objectName() << "Zahtjeva se nova ulaznica";
    if (m_busy) {
        qCCritical(lcParking) << objectName() << " zauzet, zahtjev odbijen";
        emit accessDenied();
        return;
    }
    if (!m_pending.isEmpty()) {
        qCWarning(lcParking) << objectName() << " zauzet, u toku je ulaz "
                             << m_pending.value(QStringLiteral("id")).toLongLong();
        emit accessDenied();
        return;
    }
    if (m_placeCounter) {
        if (m_placeCounter->vacant() <= 0) {
            qCWarning(lcParking) << objectName() << " zauzet, nema slobodnih mjesta";
            emit accessDenied();
            return;
        }
        // Taken before the insert, so each failure from here on has to call givePlaceBack() or the
        // lot would slowly appear full.
        m_placeCounter->occupy(1);
    }
    SqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO document (type, issue_date, customer_id, supplier_id, status, "
                                  "description) VALUES ('parking', NOW(), NULL, :pS, 'open', :pD)"));
    // The entry area is stored as supplier_id, which completeRecordId() later checks against the
    // exit's area.
    insert.bindValue(QStringLiteral(":pS"), m_enterArea);
    insert.bindValue(QStringLiteral(":pD"), objectName());
    if (!insert.exec()) {
        qCCritical(lcParking) << objectName() << " greška registrovanja ulaza " << insert.lastError().text();
        givePlaceBack();
        emit accessDenied();
        return;
    }
    // The row is read back because the database sets its id and issue_date, and the receivers of
    // recordCreated get it whole.
    const QVariant id = insert.lastInsertId();
    SqlQuery select;
    select.prepare(QStringLiteral("SELECT * FROM document WHERE id = :pId"));
    select.bindValue(QStringLiteral(":pId"), id);
    if (!select.exec()) {
        qCCritical(lcParking) << objectName() << " greška ucitavanja ulaza nakon upisa " << select.lastError().text();
        givePlaceBack();
        emit accessDenied();
        return;
    }
    if (!select.next()) {
        qCCritical(lcParking) << objectName() << " greška ucitavanja ulaza nakon upisa id = " << id.toLongLong();
        givePlaceBack();
        emit accessDenied();
        return;
    }
    const QSqlRecord row = select.record();
    qCWarning(lcParking) << objectName() << " Ulaz " << row.value(QStringLiteral("id")).toLongLong();
    // Set before the signal: a printer that confirms at once finds it.
    m_pending = row;
    emit recordCreated(row);
}

// Finishes the pending entry by writing its receipt_date. The place stays occupied on success and
// is given back when the write fails.
void ParkingAccessControl::onTicketCompleted()
{
    if (m_pending.isEmpty()) {
        // A confirmation no entry asked for must not open the barrier.
        qCWarning(lcParking) << objectName() << " potvrda ulaznice bez ulaza, zanemarena";
        return;
    }
    QSqlRecord row = m_pending;
    // Cleared first, so an entry asked for by a slot of the verdict is served.
    m_pending = QSqlRecord();
    setField(row, QStringLiteral("receipt_date"), Clock::now());
    const QString error = writeParkingRow(row);
    if (error.isEmpty()) {
        qCDebug(lcParking) << objectName() << " upisan datum ulaznice " << row.value(QStringLiteral("id")).toLongLong();
        emit accessGranted();
        return;
    }
    qCCritical(lcParking) << objectName() << " greška upisa datuma ulaznice " << error;
    givePlaceBack();
    emit accessDenied();
}

// Marks the pending row 'failed' and frees its place, even when the update fails. It emits no
// verdict.
void ParkingAccessControl::cancelRecord()
{
    if (m_pending.isEmpty()) {
        qCWarning(lcParking) << objectName() << " ponistavanje ulaznice bez ulaza, zanemareno";
        return;
    }
    const QVariant id = m_pending.value(QStringLiteral("id")).toLongLong();
    m_pending = QSqlRecord();
    SqlQuery update;
    update.prepare(QStringLiteral("UPDATE document SET status = 'failed' WHERE id = :pId"));
    update.bindValue(QStringLiteral(":pId"), id);
    if (!update.exec())
        qCCritical(lcParking) << objectName() << " greška ponistavanja ulaza " << update.lastError().text();
    givePlaceBack();
}

// Loads the ticket and checks that it was issued for this exit's area before completeRecord()
// judges its dates.
void ParkingAccessControl::completeRecordId(int id)
{
    if (m_busy) {
        qCCritical(lcParking) << objectName() << " zauzet, zahtjev odbijen";
        emit accessDenied();
        return;
    }
    SqlQuery select;
    select.prepare(QStringLiteral("SELECT * FROM document WHERE id = :pId"));
    select.bindValue(QStringLiteral(":pId"), id);
    if (!select.exec()) {
        qCCritical(lcParking) << objectName() << " nije pronadjena ulaznica broj " << id << select.lastError().text();
        emit accessDenied();
        return;
    }
    if (!select.next()) {
        qCCritical(lcParking) << objectName() << " nije pronadjena ulaznica broj " << id;
        emit accessDenied();
        return;
    }
    const QSqlRecord row = select.record();
    if (row.value(QStringLiteral("supplier_id")).toInt() != m_leaveArea) {
        qCCritical(lcParking) << objectName() << " ulaznica broj " << id << " ne vazi u zoni " << m_leaveArea;
        emit accessDenied();
        return;
    }
    completeRecord(row);
}

// A null due_date means the free time decides; otherwise due_date does. Refusals return early and
// leave the row and the place counter untouched.
void ParkingAccessControl::completeRecord(QSqlRecord record)
{
    const QDateTime now = Clock::now();
    const qlonglong id = record.value(QStringLiteral("id")).toLongLong();
    const QVariant due = record.value(QStringLiteral("due_date"));
    const QString type = record.value(QStringLiteral("type")).toString();
    // Only a parking ticket opens the exit: unpaid it is still 'parking', paid at the desk an 'invoice'. Any
    // other row of the area (an access record, a sale) is no ticket, whatever its dates say.
    const bool unpaidTicket = due.isNull() && type == QLatin1String("parking");
    const bool paidTicket = !due.isNull() && (type == QLatin1String("parking") || type == QLatin1String("invoice"));
    if (!unpaidTicket && !paidTicket) {
        qCCritical(lcParking) << objectName() << " dokument broj " << id << " nije parking ulaznica " << type;
        emit accessDenied();
        return;
    }
    if (unpaidTicket) {
        const QDateTime issued = record.value(QStringLiteral("issue_date")).toDateTime();
        // No entry time is no free time: it would read as 0 s old.
        if (!issued.isValid()) {
            qCCritical(lcParking) << objectName() << " ulaznica broj " << id << " nema vrijeme ulaza";
            emit accessDenied();
            return;
        }
        // The limit itself still passes: with 600 s, a ticket issued at 10:00:00 is accepted at
        // 10:10:00 and refused at 10:10:01.
        if (issued.secsTo(now) > m_parkTime) {
            qCCritical(lcParking) << objectName() << " ulaznica broj" << issued << id << " nije aktivirana ";
            emit accessDenied();
            return;
        }
        qCInfo(lcParking) << objectName() << " dozvoljen prolaz za ulaznicu broj" << id << ", besplatno vrijeme "
                          << m_parkTime;
    } else {
        const QDateTime dueDate = due.toDateTime();
        if (dueDate < now) {
            const QString dueText = dueDate.toString(Qt::TextDate);
            // Both cases are refused; the five seconds only choose the log level. A pass sets
            // due_date to the current time, so a ticket used at 12:00:00 and read again at
            // 12:00:03 gives a warning, at 12:00:06 a critical entry.
            if (dueDate.addSecs(5) < Clock::now())
                qCCritical(lcParking) << objectName() << " ulaznica broj " << id << " je istekla " << dueText;
            else
                qCWarning(lcParking) << objectName() << " ulaznica broj " << id << " upravo iskoriscena " << dueText;
            emit accessDenied();
            return;
        }
    }
    // The verdict goes out before the database write, so a failed write is logged but does not
    // hold the vehicle back.
    emit accessGranted();
    givePlaceBack();
    setField(record, QStringLiteral("status"), QStringLiteral("ok"));
    // Ends the ticket's validity at this pass. A ticket that left within the free time now has a
    // due_date as well, so its next reading takes the other branch.
    setField(record, QStringLiteral("due_date"), Clock::now());
    const QString error = writeParkingRow(record);
    if (error.isEmpty())
        qCDebug(lcParking) << objectName() << " uparen ulaz " << id;
    else
        qCCritical(lcParking) << objectName() << " greška izmjene zapisa " << error;
}

void ParkingAccessControl::cardAccessRequest(QString card)
{
    const std::optional<QSqlRecord> owner = cardOwner(*this, card);
    if (!owner) {
        emit accessDenied();
        return;
    }
    userAccessRequest(*owner);
}

// Grants or refuses first, then does the bookkeeping: an exit closes the user's latest access row,
// an entry adds a new one. With both areas set, one request does both.
void ParkingAccessControl::userAccessRequest(QSqlRecord user)
{
    const QVariant userId = user.value(QStringLiteral("id"));
    const QString name = user.value(QStringLiteral("name")).toString();
    if (m_enterArea != 0) {
        SqlQuery right;
        right.prepare(
            QStringLiteral("SELECT s.* FROM `subject` s LEFT JOIN `subject_property` p ON s.id = "
                           "p.subject_id WHERE p.name = 'zona' AND p.value = :pValue AND p.subject_id = :pId"));
        // The property's value is compared as text, hence the conversion of the number.
        right.bindValue(QStringLiteral(":pValue"), QString::number(m_enterArea));
        right.bindValue(QStringLiteral(":pId"), userId);
        if (!right.exec()) {
            qCCritical(lcParking) << objectName() << " greška pretrage prava za korisnika " << name
                                  << right.lastError().text();
            emit accessDenied();
            return;
        }
        if (!right.next()) {
            qCCritical(lcParking) << objectName() << "Korisnik " << name << " nema pravo pristupa zoni" << m_enterArea;
            emit accessDenied();
            return;
        }
    }
    // From here on errors are only logged; the grant is not withdrawn.
    emit accessGranted();
    qCWarning(lcParking) << objectName() << "Korisniku " << name << " dozvoljen prolaz";

    QSqlRecord last;
    SqlQuery select;
    select.prepare(
        QStringLiteral("SELECT * FROM document WHERE customer_id = :pC AND type = 'access' ORDER BY id DESC LIMIT 1"));
    select.bindValue(QStringLiteral(":pC"), userId);
    if (!select.exec())
        qCCritical(lcParking) << objectName() << " greška pretrage poslednjeg zapisa za korisnika " << name
                              << select.lastError().text();
    else if (select.next())
        last = select.record();

    if (m_leaveArea != 0) {
        if (last.isEmpty()) {
            qCCritical(lcParking) << objectName() << "Ne postoji odgovarajuci ulaz koji treba upariti";
        } else if (last.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
            const QDateTime now = Clock::now();
            // The change is made in the local row too, so with both areas set the entry check
            // below sees 'ok' and does not report a repeated entry.
            setField(last, QStringLiteral("status"), QStringLiteral("ok"));
            setField(last, QStringLiteral("payment_date"), now);
            setField(last, QStringLiteral("due_date"), now);
            const QString error = writeParkingRow(last);
            if (error.isEmpty())
                qCDebug(lcParking) << objectName() << " uparen izlaz" << last.value(QStringLiteral("id")).toLongLong();
            else
                qCCritical(lcParking) << objectName() << " greška izmjene zapisa " << error;
        } else {
            qCWarning(lcParking) << objectName() << " Korisnik " << name << " ponovljen izlaz";
        }
    }

    if (m_enterArea != 0) {
        // A row that is not 'ok' is an entry without its exit. It is reported, and the new entry
        // is recorded all the same.
        if (!last.isEmpty() && last.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
            qCWarning(lcParking) << objectName() << " Korisnik " << name << " ponovljen ulaz";
        SqlQuery insert;
        // The row stays 'pending' until an exit by the same user sets it to 'ok'.
        insert.prepare(QStringLiteral("INSERT INTO document (type, issue_date, receipt_date, customer_id, supplier_id, "
                                      "status)values('access', NOW(), NOW(), :pC, :pS, 'pending')"));
        insert.bindValue(QStringLiteral(":pC"), userId);
        insert.bindValue(QStringLiteral(":pS"), m_enterArea);
        if (!insert.exec())
            qCCritical(lcParking) << objectName() << " greška registrovanja ulaza " << insert.lastError().text();
    }
}
