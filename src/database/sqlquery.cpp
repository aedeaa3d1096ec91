#include "sqlquery.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/sqlitefunctions.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

namespace {

// The connection Qt runs the query on; the default one is asked for only on the thread it belongs to.
QSqlDatabase connectionOf(const QSqlDatabase &db)
{
    if (db.isValid() || QThread::currentThread() != Baza::instance()->thread())
        return db;
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

// SQLite keeps a date-time as the text it is given and compares it as text: every one is written in the form its
// own NOW() and the schema's datetime columns use, never Qt's ISO form with its 'T' and milliseconds.
void writeDatesAsText(QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite)
        return;
    const int count = query.boundValues().size();
    for (int i = 0; i < count; ++i) {
        const QVariant value = query.boundValue(i);
        if (value.userType() != QMetaType::QDateTime)
            continue;
        const QDateTime moment = value.toDateTime();
        query.bindValue(i,
                        moment.isValid() ? QVariant(moment.toLocalTime().toString(SqlQuery::dateTimeFormat))
                                         : QVariant(QVariant::String));
    }
}

} // namespace

const QString SqlQuery::dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

SqlQuery::SqlQuery(const QString &query, QSqlDatabase db)
    : QSqlQuery(QString(), db)
    , m_db(connectionOf(db))
{
    checkConnection(db, "Invalid Database Connection 1 ");
    SqliteFunctions::install(m_db);
    if (!query.isEmpty())
        exec(query);
}

SqlQuery::SqlQuery(QSqlDatabase db)
    : QSqlQuery(db)
    , m_db(connectionOf(db))
{
    checkConnection(db, "Invalid Database Connection 2 ");
    SqliteFunctions::install(m_db);
}

bool SqlQuery::exec(const QString &query)
{
    Baza *baza = Baza::instance();
    baza->reopenIfLost(m_db);
    if (QSqlQuery::exec(query))
        return true;
    // "Gone away" means the statement never reached the server: outside a transaction it is sent again once.
    const QSqlError error = lastError();
    if (baza->noteError(m_db, error) && error.nativeErrorCode() == QLatin1String("2006") && baza->reopenIfLost(m_db))
        return QSqlQuery::exec(query);
    return false;
}

bool SqlQuery::exec()
{
    writeDatesAsText(*this);
    if (QSqlQuery::exec())
        return true;
    Baza::instance()->noteError(m_db, lastError());
    return false;
}

bool SqlQuery::prepare(const QString &query)
{
    Baza *baza = Baza::instance();
    baza->reopenIfLost(m_db);
    if (QSqlQuery::prepare(query))
        return true;
    baza->noteError(m_db, lastError());
    return false;
}

void SqlQuery::checkConnection(const QSqlDatabase &db, const char *label)
{
    // Without a connection Qt takes the default one, which belongs to the manager's thread.
    if (db.isValid() || QThread::currentThread() == Baza::instance()->thread())
        return;
    qCCritical(lcDatabase) << label << db << QThread::currentThread();
}
