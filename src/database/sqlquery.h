#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The query every statement runs through; reports a query made without a connection off the manager's thread,
// and reopens a connection whose server link broke before its next statement outside a transaction.
class SqlQuery : public QSqlQuery
{
public:
    explicit SqlQuery(const QString &query = QString(), QSqlDatabase db = QSqlDatabase());
    explicit SqlQuery(QSqlDatabase db);

    bool exec(const QString &query);
    bool exec();
    bool prepare(const QString &query);

    // How a date-time is stored where the database keeps it as text.
    static const QString dateTimeFormat;

private:
    static void checkConnection(const QSqlDatabase &db, const char *label);

    QSqlDatabase m_db;
};
