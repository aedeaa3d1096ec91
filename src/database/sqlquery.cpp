#include "sqlquery.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/sqlitefunctions.h"

#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QRegularExpression>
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
QVariant storedForm(const QVariant &value)
{
    const QDateTime moment = value.toDateTime();
    return moment.isValid() ? QVariant(moment.toLocalTime().toString(SqlQuery::dateTimeFormat))
                            : QVariant(QVariant::String);
}

void writeDatesAsText(QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite)
        return;
    const QMap<QString, QVariant> bound = query.boundValues();
    bool dated = false;
    for (const QVariant &value : bound)
        dated = dated || value.userType() == QMetaType::QDateTime;
    if (!dated)
        return;
    // Values bound by name are set again by name (a name may stand at several places); positional ones by place,
    // where Qt names them itself and the names are not in the statement.
    const QString statement = query.lastQuery();
    bool named = true;
    for (auto it = bound.constBegin(); it != bound.constEnd() && named; ++it)
        named = statement.contains(
            QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("(?![A-Za-z0-9_])")));
    if (named) {
        for (auto it = bound.constBegin(); it != bound.constEnd(); ++it)
            if (it.value().userType() == QMetaType::QDateTime)
                query.bindValue(it.key(), storedForm(it.value()));
        return;
    }
    for (int i = 0; i < bound.size(); ++i) {
        const QVariant value = query.boundValue(i);
        if (value.userType() == QMetaType::QDateTime)
            query.bindValue(i, storedForm(value));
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
