/*
 * Reads a table row into the members of a JSON object: load() by id runs the query and passes the
 * row to the other overload.
 */
#include "jsonrecord.h"

#include "database/record.h"
#include "database/sqlquery.h"

JsonRecord::JsonRecord(const QString &table)
    : m_table(table)
{
}

JsonRecord::~JsonRecord() = default;

void JsonRecord::load(int id)
{
    SqlQuery query;
    query.exec(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ID = ") + QString::number(id));
    // When no row is found, the members stay as they were.
    if (query.next())
        load(query.record());
}

void JsonRecord::load(const QSqlRecord &record)
{
    for (int i = 0; i < record.count(); ++i)
        insert(record.fieldName(i), Record::jsonValue(record.value(i)));
}

int JsonRecord::id() const
{
    return value(QStringLiteral("id")).toInt();
}
