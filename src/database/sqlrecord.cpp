/*
 * Keeps one table row as a QSqlRecord, with the table name and the row's id beside the fields. An
 * id of 0 stands for a row not stored yet: save() then inserts, and with any other id it updates.
 * A successful load(int) or insert() sets the id, so a new record that was saved once is updated
 * by the next save(). Names are tested before they go into statement text, and error texts of
 * failed writes pass through SqlScript::masked() with the record's secret values.
 */
#include "sqlrecord.h"
#include "database/databaselog.h"

#include "core/secret.h"
#include "database/baza.h"
#include "database/record.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlTableModel>
#include <QStringList>

QSqlDriver *driver()
{
    // The driver belongs to the connection: a caller must not delete it, nor use it on another
    // thread.
    return Baza::instance()->threadConnection().driver();
}

SqlRecord::SqlRecord(const QString &table)
    : m_table(table)
{
}

SqlRecord::SqlRecord(const QString &table, int id)
    : m_table(table)
{
    // The result is not passed on: when the row cannot be read, id() is 0 afterwards.
    load(id);
}

SqlRecord::SqlRecord(const QSqlTableModel &model)
    : QSqlRecord(model.record())
    , m_table(model.tableName())
{
    // Only the model's columns are wanted: every value becomes null and the id stays 0, so save()
    // inserts a new row.
    clearValues();
}

// The table name and the field names stand in statements; only plain names are let through.
bool SqlRecord::checkNames() const
{
    // Collects every refused name first, so that one log line shows them all.
    QStringList refused;
    if (!Baza::isPlainName(m_table))
        refused.append(m_table);
    for (int i = 0; i < count(); ++i) {
        if (!Baza::isPlainName(fieldName(i)))
            refused.append(fieldName(i));
    }
    if (!refused.isEmpty())
        qCCritical(lcDatabase) << "SqlRecord"
                               << "Ime tabele ili polja nije dozvoljeno" << refused;
    return refused.isEmpty();
}

// A refused table name, a failed statement and a missing row all end the same way: the id becomes
// 0 and the result is false. The fields are cleared only once a row has been read, so after a
// failure the earlier ones are still there.
bool SqlRecord::load(int id)
{
    SqlQuery query;
    if (!Baza::isPlainName(m_table))
        qCCritical(lcDatabase) << "SqlRecord"
                               << "Ime tabele nije dozvoljeno" << m_table;
    else if (query.exec(QStringLiteral("select * from ") + m_table + QStringLiteral(" where id = ")
                        + QString::number(id))
             && query.next()) {
        // append() adds a field even when one of that name exists, so the old fields must go first
        // or a second load would double them.
        clear();
        const QSqlRecord row = query.record();
        for (int i = 0; i < row.count(); ++i)
            append(row.field(i));
        if (row.contains(QStringLiteral("id")))
            m_id = row.value(QStringLiteral("id")).toInt();
        m_loaded = true;
        return true;
    }
    m_id = 0;
    m_loaded = false;
    qCWarning(lcDatabase) << "Unable to load record " << m_table << id << query.lastError();
    return false;
}

void SqlRecord::load(const QSqlRecord &record)
{
    clear();
    for (int i = 0; i < record.count(); ++i)
        append(record.field(i));
    if (record.contains(QStringLiteral("id")))
        m_id = value(QStringLiteral("id")).toInt();
    m_loaded = true;
}

bool SqlRecord::loadFirst()
{
    return false;
}

SqlRecord &SqlRecord::where(const SqlWhere &where)
{
    m_where = where;
    return *this;
}

bool SqlRecord::setField(const QString &name, const QVariant &value)
{
    if (contains(name)) {
        setValue(name, value);
        return true;
    }
    // An unknown name becomes a new field with the type of the value. update() leaves it out if
    // the table has no such column, but insert() writes every field.
    QSqlField field(name, value.type());
    field.setValue(value);
    append(field);
    return true;
}

bool SqlRecord::save()
{
    if (!checkNames())
        return false;
    return m_id != 0 ? update() : insert();
}

bool SqlRecord::update()
{
    QSqlTableModel model(nullptr, QSqlDatabase());
    model.setTable(m_table);
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    // With id 12 the filter is "id=12", which leaves that row as row 0, the one setRecord()
    // changes below.
    model.setFilter(QStringLiteral("id=") + QString::number(m_id));
    model.select();
    // Qt refuses the whole record when one field is no column; only the columns are written.
    QSqlRecord columns;
    for (int i = 0; i < count(); ++i) {
        if (model.record().contains(fieldName(i)))
            columns.append(field(i));
    }
    if (!model.setRecord(0, columns)) {
        // No row of that id: nothing is written, and the caller is told so.
        qCCritical(lcDatabase).noquote() << m_table << "unable to set record" << logJson();
        return false;
    }
    // Under OnManualSubmit nothing has reached the database until this call.
    const bool saved = model.submitAll();
    if (!saved)
        qCCritical(lcDatabase) << "unable to save record " << m_table
                               << SqlScript::masked(model.lastError().text(), secretValues());
    return saved;
}

bool SqlRecord::insert()
{
    SqlQuery query;
    const QSqlDriver *sqlDriver = query.driver();
    QStringList names;
    QStringList marks;
    // Names and marks grow together, and the values are bound below in the same field order.
    // Fields name and code give two quoted names and "?, ?".
    for (int i = 0; i < count(); ++i) {
        names.append(sqlDriver->escapeIdentifier(fieldName(i), QSqlDriver::FieldName));
        marks.append(QStringLiteral("?"));
    }
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)")
                      .arg(sqlDriver->escapeIdentifier(m_table, QSqlDriver::TableName),
                           names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (int i = 0; i < count(); ++i)
        query.addBindValue(value(i), QSql::In);
    if (!query.exec()) {
        qCCritical(lcDatabase) << "unable to save record " << m_table
                               << SqlScript::masked(query.lastError().text(), secretValues());
        return false;
    }
    QVariant newId;
    if (Baza::instance()->threadConnection().driverName() != QLatin1String("QPSQL")) {
        newId = query.lastInsertId();
    } else {
        // For table item this asks for the sequence item_id_seq. CURRVAL gives the value last
        // drawn in this session, so it must run after the INSERT and on the same connection.
        const QString sequence
            = sqlDriver->escapeIdentifier(m_table + QStringLiteral("_id_seq"), QSqlDriver::FieldName);
        if (!query.exec(QStringLiteral("SELECT CURRVAL('") + sequence + QStringLiteral("')")) || !query.next())
            return false;
        newId = query.value(0);
    }
    // From here on save() takes the update path; the id field is set too because del() reads the
    // id from there.
    m_id = newId.toInt();
    setField(QStringLiteral("id"), m_id);
    return true;
}

bool SqlRecord::del()
{
    if (!Baza::isPlainName(m_table)) {
        qCCritical(lcDatabase) << "SqlRecord"
                               << "Ime tabele nije dozvoljeno" << m_table;
        return false;
    }
    SqlQuery query;
    // Takes the id from the id field, not from m_id; a record without that field looks for id 0.
    // The result tells that the statement ran, not that a row was deleted, and the record keeps
    // its fields and id.
    return query.exec(QStringLiteral("DELETE FROM %1 WHERE id = %2")
                          .arg(query.driver()->escapeIdentifier(m_table, QSqlDriver::TableName))
                          .arg(value(QStringLiteral("id")).toInt()));
}

QString SqlRecord::logJson() const
{
    QJsonObject object;
    for (int i = 0; i < count(); ++i) {
        const QVariant current = value(i);
        // A null secret is not masked, as it has no text to hide.
        if (isSecretName(fieldName(i)) && !current.isNull())
            object.insert(fieldName(i), maskedSecret(current.toString()));
        else
            object.insert(fieldName(i), Record::jsonValue(current));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QStringList SqlRecord::secretValues() const
{
    QStringList secrets;
    for (int i = 0; i < count(); ++i) {
        // A null secret comes out as an empty string, which SqlScript::masked() skips.
        if (isSecretName(fieldName(i)))
            secrets.append(value(i).toString());
    }
    return secrets;
}
