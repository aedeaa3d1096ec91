/*
 * Logs the values of a named variable to the database, one row per run of equal values. setName()
 * must succeed first, as it finds or creates the variable's id; then setValue() or setIntValue()
 * inserts a row for a changed value and moves the date of the last row for a repeated one. Values
 * 5, 5, 7 thus leave two rows, the first dated at the second 5. m_lastRecordId and m_insertFailed
 * link one call to the next.
 */
#include "valuelogger.h"

#include "core/clock.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "fuel/fuellog.h"

#include <QDebug>
#include <QSqlError>
#include <QThread>

ValueLogger::ValueLogger(QObject *parent)
    : Object(parent)
{
}

// Looks the name up and inserts it when it is not there. Returns 0 on a database error, which the
// other methods read as no variable.
int ValueLogger::registerVariable(const QString &name)
{
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.prepare(QStringLiteral("SELECT id FROM variable WHERE name = :pName"))) {
        qCCritical(lcFuel) << objectName() << query.lastError().text();
        return 0;
    }
    query.bindValue(QStringLiteral(":pName"), name);
    if (!query.exec()) {
        qCCritical(lcFuel) << objectName() << query.lastError().text();
        return 0;
    }
    if (query.next())
        return query.value(0).toInt();
    qCWarning(lcFuel) << objectName() << "Variabla " << name << " nije pronadjena, unosim zapis";
    SqlQuery insert(Baza::instance()->threadConnection());
    if (!insert.prepare(QStringLiteral("INSERT INTO variable (name) VALUES (:pName)"))) {
        qCCritical(lcFuel) << objectName() << insert.lastError().text();
        return 0;
    }
    insert.bindValue(QStringLiteral(":pName"), name);
    if (!insert.exec()) {
        qCCritical(lcFuel) << objectName() << insert.lastError().text();
        return 0;
    }
    return insert.lastInsertId().toInt();
}

void ValueLogger::setName(QString name)
{
    if (name == m_name)
        return;
    // Assigned before the check: after a failure the id is 0 and insertRecord() refuses to write,
    // while m_name keeps the earlier name.
    m_variableId = registerVariable(name);
    if (m_variableId == 0) {
        qCCritical(lcFuel) << objectName() << "Greska registrovanja variable " << name;
        return;
    }
    m_name = name;
    emit nameChanged(name);
}

void ValueLogger::repeatValue()
{
    // After a failed insert m_lastRecordId still points at the row of an earlier value, so the
    // insert is tried again rather than that row's date moved.
    if (m_insertFailed)
        insertRecord();
    else
        updateRecord();
}

void ValueLogger::setValue(QVariant value)
{
    if (value == m_value) {
        repeatValue();
        return;
    }
    m_value = value;
    // Listeners hear of the value before its row is written, and also when the insert then fails.
    emit valueChanged(value);
    insertRecord();
}

void ValueLogger::setIntValue(int value)
{
    // The manager's thread, and SQLite, use the default connection: there is no connection of the thread to
    // open or close.
    const bool ownConnection
        = QThread::currentThread() != Baza::instance()->thread() && Baza::dbType != QLatin1String("QSQLITE");
    if (ownConnection)
        Baza::instance()->openThreadConnection();
    // Compared as integers, so a stored text "5" equals 5. Neither branch returns early, which
    // lets an opened connection reach its closing below.
    if (m_value.toInt() == value) {
        repeatValue();
    } else {
        m_value = value;
        emit valueChanged(m_value);
        insertRecord();
    }
    // The queries are local to the methods called above and are gone by now, as Qt requires before
    // a connection is removed.
    if (ownConnection)
        Baza::instance()->closeThreadConnection();
}

void ValueLogger::insertRecord()
{
    if (m_variableId == 0) {
        qCCritical(lcFuel) << objectName() << "Varijabla nije pravilno postavljena";
        return;
    }
    SqlQuery query(Baza::instance()->threadConnection());
    // Values are bound only once prepare() succeeds; a failure of either step ends in the same
    // branch, with its error in the query.
    const bool done = query.prepare(QStringLiteral("INSERT INTO variable_record (variable_id, record_date, `value`)  "
                                                   "Values( :pVarId, :pDate, :pValue)"))
        && [&] {
               query.bindValue(QStringLiteral(":pVarId"), m_variableId);
               query.bindValue(QStringLiteral(":pDate"), Clock::now());
               query.bindValue(QStringLiteral(":pValue"), m_value);
               return query.exec();
           }();
    if (!done) {
        m_insertFailed = true;
        qCCritical(lcFuel) << objectName() << "Greška unosa variable " << m_name << query.lastError().text();
        return;
    }
    m_insertFailed = false;
    // Kept for updateRecord(), which moves the date of this row while the value repeats.
    m_lastRecordId = query.lastInsertId().toLongLong();
}

// Changes the date alone. A failure is logged and nothing else, so the next repeat simply tries
// again.
void ValueLogger::updateRecord()
{
    SqlQuery query(Baza::instance()->threadConnection());
    const bool done
        = query.prepare(QStringLiteral("UPDATE variable_record SET record_date = :pDate WHERE id = :pId")) && [&] {
              query.bindValue(QStringLiteral(":pDate"), Clock::now());
              query.bindValue(QStringLiteral(":pId"), m_lastRecordId);
              return query.exec();
          }();
    if (!done)
        qCCritical(lcFuel) << objectName() << "Greška ažuriranja varijable " << m_name << query.lastError().text();
}
