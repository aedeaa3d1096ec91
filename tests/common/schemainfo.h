#pragma once

#include "database/baza.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// What the schema of the thread's connection declares for a table, in one form for SQLite and MySQL.
namespace SchemaInfo {

inline QString rule(const QString &text)
{
    // Both spell the default differently; neither acts.
    return text == QLatin1String("RESTRICT") || text == QLatin1String("NO ACTION") ? QString() : text;
}

// One line per foreign key, sorted: "name column -> table.column delete-rule update-rule" (rules empty for the
// default). SQLite keeps the names only in the table's text: a column declared with CONSTRAINT "name".
inline QStringList foreignKeys(const QString &table)
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    QSqlQuery query(db);
    QStringList keys;
    const auto line = [](const QString &name, const QString &column, const QString &target, const QString &to,
                         const QString &onDelete, const QString &onUpdate) {
        // With both rules empty, trimmed() cuts the spaces left at the end. An update rule alone
        // keeps two spaces before it, as in "fk a -> b.id  CASCADE", which tells it from a delete
        // rule alone.
        return QStringLiteral("%1 %2 -> %3.%4 %5 %6")
            .arg(name, column, target, to, rule(onDelete), rule(onUpdate))
            .trimmed();
    };
    if (db.driverName() == QLatin1String("QSQLITE")) {
        query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
        query.addBindValue(table);
        // On SQLite a missing table gives this one line; on MySQL it gives an empty list.
        if (!query.exec() || !query.next())
            return { QStringLiteral("no table ") + table };
        QMap<QString, QString> names;
        // From "card_id" INTEGER CONSTRAINT "fk_card" it captures card_id and fk_card. Stopping at
        // a comma or line break keeps a column without a constraint from taking the name of the
        // next one's.
        const QRegularExpression declared(QStringLiteral("\"(\\w+)\"[^,\\n]*CONSTRAINT \"(\\w+)\""));
        auto found = declared.globalMatch(query.value(0).toString());
        while (found.hasNext()) {
            const auto match = found.next();
            names.insert(match.captured(1), match.captured(2));
        }
        query.exec(QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(table));
        while (query.next()) {
            const QString column = query.value(QStringLiteral("from")).toString();
            // A key whose name the pattern did not find is listed with "?".
            keys.append(
                line(names.value(column, QStringLiteral("?")), column, query.value(QStringLiteral("table")).toString(),
                     query.value(QStringLiteral("to")).toString(), query.value(QStringLiteral("on_delete")).toString(),
                     query.value(QStringLiteral("on_update")).toString()));
        }
    } else {
        // KEY_COLUMN_USAGE also lists primary and unique keys; these reference no table, so the
        // last condition leaves them out. The join adds the delete and update rules, and
        // DATABASE() keeps out tables of the same name in other schemas.
        query.prepare(QStringLiteral(
            "SELECT k.CONSTRAINT_NAME, k.COLUMN_NAME, k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, "
            "r.DELETE_RULE, "
            "r.UPDATE_RULE FROM information_schema.KEY_COLUMN_USAGE k JOIN information_schema.REFERENTIAL_CONSTRAINTS "
            "r "
            "ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
            "WHERE k.TABLE_SCHEMA = DATABASE() AND k.TABLE_NAME = ? AND k.REFERENCED_TABLE_NAME IS NOT NULL"));
        query.addBindValue(table);
        query.exec();
        while (query.next())
            keys.append(line(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString(), query.value(4).toString(), query.value(5).toString()));
    }
    keys.sort();
    return keys;
}

// The columns that an index other than the primary key starts with, sorted, each once.
inline QStringList indexedColumns(const QString &table)
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    QSqlQuery query(db);
    QStringList columns;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // The names are collected first because the same query object then runs index_info, which
        // would end the walk through index_list.
        QStringList indexes;
        query.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table));
        while (query.next()) {
            if (query.value(QStringLiteral("origin")).toString() != QLatin1String("pk"))
                indexes.append(query.value(QStringLiteral("name")).toString());
        }
        for (const QString &index : qAsConst(indexes)) {
            query.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(index));
            // Only the first row is read, the leading column: an index on (a, b) gives a, and b is
            // not counted as indexed by it.
            if (query.next())
                columns.append(query.value(QStringLiteral("name")).toString());
        }
    } else {
        // SEQ_IN_INDEX counts from 1, so this picks the leading column, as the first index_info
        // row does for SQLite.
        query.prepare(
            QStringLiteral("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                           "AND TABLE_NAME = ? AND INDEX_NAME <> 'PRIMARY' AND SEQ_IN_INDEX = 1"));
        query.addBindValue(table);
        query.exec();
        while (query.next())
            columns.append(query.value(0).toString());
    }
    columns.sort();
    // Two indexes may start with the same column, which would otherwise be listed twice.
    columns.removeDuplicates();
    return columns;
}

} // namespace SchemaInfo
