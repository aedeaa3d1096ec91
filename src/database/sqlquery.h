#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The query every statement runs through; reports a query made without a connection off the manager's thread.
class SqlQuery : public QSqlQuery
{
public:
    explicit SqlQuery(const QString &query = QString(), QSqlDatabase db = QSqlDatabase());
    explicit SqlQuery(QSqlDatabase db);

    bool exec(const QString &query);
    bool exec();

private:
    static void checkConnection(const QSqlDatabase &db, const char *label);
};
