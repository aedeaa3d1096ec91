#include "sqlquery.h"
#include "database/databaselog.h"

#include "database/baza.h"

#include <QDebug>
#include <QThread>

SqlQuery::SqlQuery(const QString &query, QSqlDatabase db)
    : QSqlQuery(query, db)
{
    checkConnection(db, "Invalid Database Connection 1 ");
}

SqlQuery::SqlQuery(QSqlDatabase db)
    : QSqlQuery(db)
{
    checkConnection(db, "Invalid Database Connection 2 ");
}

bool SqlQuery::exec(const QString &query)
{
    return QSqlQuery::exec(query);
}

bool SqlQuery::exec()
{
    return QSqlQuery::exec();
}

void SqlQuery::checkConnection(const QSqlDatabase &db, const char *label)
{
    // Without a connection Qt takes the default one, which belongs to the manager's thread.
    if (db.isValid() || QThread::currentThread() == Baza::instance()->thread())
        return;
    qCCritical(lcDatabase) << label << db << QThread::currentThread();
}
