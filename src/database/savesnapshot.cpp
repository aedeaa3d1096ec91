/*
 * Finds out, after a commit whose answer was lost, whether the save reached the database.
 * committedAfterAll is the way in: it asks Baza whether the commit is in doubt, has it settled,
 * and then lets isStored read rows back on the same connection. isStored compares the copies in
 * m_records with the records as they now stand in memory, so it has to run before restore() writes
 * the copies back. A read that fails counts as not stored.
 */
#include "savesnapshot.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/sqlquery.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>

#include <cmath>

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A date stands for its midnight, so a held date 2024-03-05 equals a stored 2024-03-05 00:00:00.
// Text such as 2024-03-05 10:20:30 is parsed with a T in place of the space; text that is no date
// gives an invalid moment, and sameValue goes on to its later comparisons.
QDateTime moment(const QVariant &value)
{
    if (value.userType() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.userType() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QString text = value.toString();
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// A value the record holds against the one the database gives back: numbers as numbers, times to the second
// (a server rounds fractions of seconds), the rest as text.
bool sameValue(const QVariant &held, const QVariant &stored)
{
    // Null equals only null. Without this step a null and an empty text would both read as empty
    // text in the last comparison and count as equal.
    if (held.isNull() || stored.isNull())
        return held.isNull() == stored.isNull();
    const int type = held.userType();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate || stored.userType() == QMetaType::QDateTime) {
        const QDateTime a = moment(held);
        const QDateTime b = moment(stored);
        if (a.isValid() && b.isValid())
            return std::llabs(a.secsTo(b)) <= 1;
    }
    // One numeric side is enough, so a held 2.5 equals a stored text 2.50, and true equals 1. When
    // either side does not convert, the texts decide.
    if (isNumber(held) || isNumber(stored)) {
        bool heldOk = false;
        bool storedOk = false;
        const double a = held.toDouble(&heldOk);
        const double b = stored.toDouble(&storedOk);
        if (heldOk && storedOk)
            return std::fabs(a - b) < 1e-6;
    }
    return held.toString() == stored.toString();
}

// Gives -1 when the count could not be read, so that callers can tell a failed query from a row
// that is not there (0).
int rowsWithId(QSqlDatabase db, const QString &table, int id)
{
    SqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?")
                      .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName)));
    query.addBindValue(id);
    if (!query.exec() || !query.next()) {
        qCCritical(lcDatabase) << "SaveSnapshot" << table << id << query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

} // namespace

bool SaveSnapshot::isStored(QSqlDatabase db) const
{
    // A copy, because this const method adds the records the save inserted to the rows given by
    // addInserted.
    QList<QPair<QString, int>> inserted = m_inserted;
    struct Change
    {
        QString table;
        int id;
        QString column;
        QVariant value;
    };
    QList<Change> changed;
    for (const auto &entry : qAsConst(m_records)) {
        const Record *record = entry.first;
        const Record &before = entry.second;
        // Without an id or a place in the database there is no row to look for.
        if (record->id() == 0 || record->dbState() == Record::NotInDatabase)
            continue;
        // Not in the database when copied but there now: the save inserted it. Its id alone is
        // looked up, its columns are not compared.
        if (before.dbState() == Record::NotInDatabase) {
            inserted.append({ record->tableName(), record->id() });
            continue;
        }
        // Reverts a copy, since restore() still needs the entry as it was taken.
        Record old = before;
        old.revert();
        const QStringList columns = Record::fields(record->tableName());
        const QMap<QString, int> places = Record::decimalPlaces(record->tableName());
        for (const QString &key : record->keys()) {
            // The id finds the row and is not compared; keys that are no column of the table
            // cannot be selected.
            if (key == QLatin1String("id") || !columns.contains(key))
                continue;
            QVariant now = record->value(key);
            if (sameValue(now, old.value(key)))
                continue;
            // Compared as the column stores it.
            const auto fixed = places.constFind(key);
            // A value of 1.2342 in a column of two places is stored as 1.23; unrounded, the
            // difference of 0.0042 would exceed the 1e-6 that sameValue allows.
            if (fixed != places.constEnd())
                now = Record::roundedToPlaces(now, fixed.value());
            changed.append({ record->tableName(), record->id(), key, now });
        }
    }

    // One transaction: its rows are all there or none is.
    if (!inserted.isEmpty()) {
        // The first count other than 0 decides: counts 0, 1 give true, counts 0, -1 give false,
        // and zeros throughout end in false below.
        for (const auto &row : qAsConst(inserted)) {
            const int found = rowsWithId(db, row.first, row.second);
            if (found != 0)
                return found > 0;
        }
        return false;
    }
    // The first deleted row speaks for the others of its transaction. A failed read gives -1,
    // which is not 0, so it does not pass for a deleted row.
    if (!m_deleted.isEmpty())
        return rowsWithId(db, m_deleted.first().first, m_deleted.first().second) == 0;
    for (const Change &change : qAsConst(changed)) {
        const QString table = db.driver()->escapeIdentifier(change.table, QSqlDriver::TableName);
        SqlQuery query(db);
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                          .arg(db.driver()->escapeIdentifier(change.column, QSqlDriver::FieldName), table));
        query.addBindValue(change.id);
        if (!query.exec()) {
            qCCritical(lcDatabase) << "SaveSnapshot" << change.table << change.id << query.lastError().text();
            return false;
        }
        // A row that is gone counts like a differing value: the change is not there.
        if (!query.next() || !sameValue(change.value, query.value(0)))
            return false;
    }
    return true;
}

bool SaveSnapshot::committedAfterAll(QSqlDatabase db) const
{
    Baza *baza = Baza::instance();
    if (!baza->isCommitUnknown(db))
        return false;
    // The rows are read only after the settling succeeded; otherwise the result is false, as
    // nothing can be told.
    if (!baza->settleLostCommit(db))
        return false;
    const bool stored = isStored(db);
    if (stored)
        qCWarning(lcDatabase) << "SaveSnapshot" << db.connectionName() << "Potvrda izgubljena, a zapisi su sacuvani";
    else
        qCWarning(lcDatabase) << "SaveSnapshot" << db.connectionName() << "Potvrda izgubljena, zapisi nisu sacuvani";
    return stored;
}
