#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Table and column names checked against the database's own lists before they stand in a statement, written
// with the driver's escaping; values written as the driver's literals.
namespace SqlNames {

// True for a plain table of the calling thread's connection (exact, case-sensitive name).
bool isTable(const QString &table);
// True for a column of the table on the connection (exact, case-sensitive name).
bool isColumn(const QSqlDatabase &db, const QString &table, const QString &column);
QString table(const QSqlDatabase &db, const QString &name);
QString field(const QSqlDatabase &db, const QString &name);
// A text value as the driver writes it in a statement (quotes escaped).
QString text(const QSqlDatabase &db, const QString &value);

} // namespace SqlNames
