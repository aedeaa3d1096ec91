/*
 * Turns the rows of a table that match one integer column into a JSON array, one object per row
 * keyed by column name. jsonArrayWhere runs the query and, for each configured child table, has a
 * temporary TableJSON run the same method, nesting its array in the row. The table and child
 * tables have to be set before rows are asked for.
 */
#include "tablejson.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/sqlquery.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlRecord>

TableJSON::TableJSON(QObject *parent)
    : QObject(parent)
{
}

void TableJSON::setTable(QString table)
{
    if (table == m_table)
        return;
    m_table = table;
    emit tableChanged(m_table);
}

void TableJSON::setChildTables(QString childTables)
{
    if (childTables == m_childTables.join(QLatin1Char(',')))
        return;
    m_childTables = childTables.split(QLatin1Char(','));
    emit childTablesChanged(childTables);
}

QString TableJSON::table()
{
    return m_table;
}

QString TableJSON::childTables()
{
    return m_childTables.join(QLatin1Char(','));
}

QJsonArray TableJSON::jsonArrayWhere(QString field, int value)
{
    // An entry such as "item:rows" names the table "item" before its first colon.
    const QString table = m_table.section(QLatin1Char(':'), 0, 0);
    QJsonArray rows;
    // Both names come from configuration or a caller and stand in the statement as they are.
    if (!Baza::isPlainName(table) || !Baza::isPlainName(field)) {
        // A refused name, a failed query and a query without hits give the same empty array; the
        // first two are also logged.
        qCCritical(lcDatabase) << objectName() << "Ime tabele ili polja nije dozvoljeno" << table << field;
        return rows;
    }
    SqlQuery query;
    query.prepare(QStringLiteral("select * from %1 where %2 = ?").arg(table, field));
    query.addBindValue(value);
    if (!query.exec()) {
        qCCritical(lcDatabase) << objectName() << query.lastError().text();
        return rows;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        QJsonObject row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), QJsonValue::fromVariant(record.value(i)));
        for (const QString &child : m_childTables) {
            // This object gets no child tables of its own, so the nesting ends after one level.
            TableJSON children;
            children.setObjectName(objectName());
            children.setTable(child.section(QLatin1Char(':'), 0, 0));
            // "item:rows" is stored under "rows", plain "item" under "item".
            const QString key = child.contains(QLatin1Char(':')) ? child.section(QLatin1Char(':'), -1) : child;
            row.insert(key, children.jsonArrayWhere(table + QStringLiteral("_id"), value));
        }
        rows.append(row);
    }
    return rows;
}

QString TableJSON::recordToJSON(int id)
{
    // The text is an array even for a single record: "[{...}]", or "[]" when no row has the id.
    const QByteArray json = QJsonDocument(jsonArrayWhere(QStringLiteral("id"), id)).toJson(QJsonDocument::Compact);
    qCDebug(lcDatabase) << objectName() << "Kreiran json dokument: " << json;
    return QString::fromUtf8(json);
}
