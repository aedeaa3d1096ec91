#include "sqlnames.h"

#include "database/baza.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

namespace SqlNames {

// Only plain names: the MySQL driver's escaping does not double a backquote inside a name.
bool isTable(const QString &table)
{
    return Baza::isPlainName(table) && Baza::instance()->threadConnection().tables(QSql::Tables).contains(table);
}

bool isColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (!Baza::isPlainName(table) || !Baza::isPlainName(column))
        return false;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i) == column)
            return true;
    }
    return false;
}

QString table(const QSqlDatabase &db, const QString &name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

QString field(const QSqlDatabase &db, const QString &name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

QString text(const QSqlDatabase &db, const QString &value)
{
    QSqlField field(QString(), QVariant::String);
    // A null text would be written as NULL.
    field.setValue(value.isNull() ? QString::fromLatin1("") : value);
    return db.driver()->formatValue(field);
}

} // namespace SqlNames
