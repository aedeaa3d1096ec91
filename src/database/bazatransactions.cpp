// The transactions of the database manager: counted per connection, with savepoints, and what a broken link or a
// deadlock on a MySQL server does to them.
#include "baza.h"
#include "database/databaselog.h"

#include "database/connectionstates.h"
#include "database/sqlquery.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <iterator>

namespace {

// The client library's codes for a link to the server that is gone.
bool isLostLink(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013") || code == QLatin1String("2055");
}

} // namespace

bool Baza::beginTransaction(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString name = db.connectionName();
    ConnectionStates::Transaction state = ConnectionStates::transaction(name);
    if (state.depth == 0) {
        ConnectionStates::clearCommitUnknown(name);
        reopenIfLost(db);
        bool begun = db.transaction();
        // A link that broke while idle shows only now; nothing of the transaction has run yet.
        if (!begun && noteError(db, db.lastError()) && reopenIfLost(db))
            begun = db.transaction();
        if (!begun) {
            qCCritical(lcDatabase) << objectName() << "Transakcija nije zapoceta" << name << db.lastError().text();
            return false;
        }
        state.failed = false;
    }
    ++state.depth;
    ConnectionStates::setTransaction(name, state);
    return true;
}

bool Baza::commitTransaction(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString name = db.connectionName();
    const ConnectionStates::Transaction state = ConnectionStates::leaveLevel(name, false);
    if (state.depth > 1)
        return !state.failed;
    if (state.depth == 0) {
        qCWarning(lcDatabase) << objectName() << "Nema otvorene transakcije za potvrdu" << name;
        return false;
    }
    if (state.failed) {
        db.rollback();
        qCWarning(lcDatabase) << objectName() << "Transakcija ponistena zbog greske unutar nje" << name;
        return false;
    }
    if (db.commit())
        return true;
    const QSqlError error = db.lastError();
    if (noteError(db, error)) {
        // The link broke after the commit was sent: the server may have committed before it noticed.
        ConnectionStates::noteCommitUnknown(name);
        qCWarning(lcDatabase) << objectName() << "Veza prekinuta pri potvrdi transakcije" << name << error.text();
        return false;
    }
    qCCritical(lcDatabase) << objectName() << "Transakcija nije potvrdjena, ponistavam" << name << error.text();
    db.rollback();
    return false;
}

bool Baza::isCommitUnknown(const QSqlDatabase &db)
{
    return ConnectionStates::isCommitUnknown(db.connectionName());
}

bool Baza::settleLostCommit(QSqlDatabase db)
{
    const QString name = db.connectionName();
    const qint64 session = ConnectionStates::takeCommitUnknown(name);
    reopenIfLost(db);
    if (!db.isOpen()) {
        qCCritical(lcDatabase) << objectName() << "Ishod potvrde transakcije nije poznat" << name;
        return false;
    }
    if (session == 0)
        return true;
    // The server ends the session only after it has finished the commit it was given.
    QElapsedTimer waited;
    waited.start();
    QSqlQuery query(db);
    for (;;) {
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?"));
        query.addBindValue(session);
        if (!query.exec() || !query.next()) {
            qCCritical(lcDatabase) << objectName() << "Ishod potvrde transakcije nije poznat" << name
                                   << query.lastError().text();
            return false;
        }
        if (query.value(0).toInt() == 0)
            return true;
        if (waited.elapsed() > 30000) {
            qCCritical(lcDatabase) << objectName() << "Server jos drzi prekinutu sesiju" << session;
            return false;
        }
        QThread::msleep(50);
    }
}

bool Baza::rollbackTransaction(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString name = db.connectionName();
    const ConnectionStates::Transaction state = ConnectionStates::leaveLevel(name, true);
    if (state.depth > 1)
        return true;
    if (state.depth == 0) {
        qCWarning(lcDatabase) << objectName() << "Nema otvorene transakcije za ponistavanje" << name;
        return false;
    }
    if (db.rollback())
        return true;
    qCCritical(lcDatabase) << objectName() << "Transakcija nije ponistena" << name << db.lastError().text();
    return false;
}

bool Baza::beginSavepoint(const QString &name, QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString connection = db.connectionName();
    const ConnectionStates::Transaction open = ConnectionStates::transaction(connection);
    if (open.depth == 0) {
        qCWarning(lcDatabase) << objectName() << "Nema otvorene transakcije za tacku povratka" << name;
        return false;
    }
    SqlQuery query(db);
    if (!query.exec(QStringLiteral("SAVEPOINT ") + name)) {
        qCCritical(lcDatabase) << objectName() << "Tacka povratka nije postavljena" << name << query.lastError().text();
        return false;
    }
    ConnectionStates::addSavepoint(connection, open.failed);
    return true;
}

bool Baza::endSavepoint(const QString &name, QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString connection = db.connectionName();
    bool failedBefore = false;
    bool failed = false;
    if (!ConnectionStates::popSavepoint(connection, &failedBefore, &failed)) {
        qCWarning(lcDatabase) << objectName() << "Nema tacke povratka" << name;
        return false;
    }
    SqlQuery query(db);
    if (!failed || failedBefore) {
        if (!query.exec(QStringLiteral("RELEASE SAVEPOINT ") + name))
            qCWarning(lcDatabase) << objectName() << "Tacka povratka nije oslobodjena" << name
                                  << query.lastError().text();
        return !failed;
    }
    if (isLost(db))
        return false;
    if (!query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name)
        || !query.exec(QStringLiteral("RELEASE SAVEPOINT ") + name)) {
        qCCritical(lcDatabase) << objectName() << "Povratak na tacku nije uspio" << name << query.lastError().text();
        return false;
    }
    qCWarning(lcDatabase) << objectName() << "Ponisteno do tacke povratka" << name;
    ConnectionStates::clearFailed(connection);
    return false;
}

bool Baza::noteError(const QSqlDatabase &db, const QSqlError &error)
{
    const QString name = db.connectionName();
    ConnectionStates::setStatementError(name, error);
    if (db.driverName() != QLatin1String("QMYSQL"))
        return false;
    if (error.nativeErrorCode() == QLatin1String("1213")) {
        // A deadlock: the server undid the transaction, and what follows would run without one.
        ConnectionStates::markFailed(name);
        return false;
    }
    if (!isLostLink(error))
        return false;
    // The server has rolled back what the transaction did: its outermost commit must fail.
    ConnectionStates::noteLost(name);
    return true;
}

QSqlError Baza::takeStatementError(const QSqlDatabase &db)
{
    return ConnectionStates::takeStatementError(db.connectionName());
}

bool Baza::isRefusal(const QSqlDatabase &db, const QSqlError &error)
{
    // Told by the code alone: the file driver files a failed step, a constraint's too, as a connection error.
    if (error.type() == QSqlError::NoError || isLost(db))
        return false;
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    if (!number)
        return false;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Constraint (also a trigger's abort) and datatype mismatch; the extended codes keep the primary in the low
        // byte.
        const int primary = code & 0xff;
        return primary == 19 || primary == 20;
    }
    if (db.driverName() == QLatin1String("QMYSQL")) {
        // Keys, foreign keys, NOT NULL, values out of range or of the wrong kind, a trigger's SIGNAL, CHECK.
        static const int refusals[]
            = { 1048, 1062, 1216, 1217, 1264, 1292, 1364, 1366, 1406, 1451, 1452, 1644, 3819, 4025 };
        return std::find(std::begin(refusals), std::end(refusals), code) != std::end(refusals);
    }
    return false;
}

bool Baza::isLost(const QSqlDatabase &db)
{
    return ConnectionStates::isLost(db.connectionName());
}

bool Baza::reopenIfLost(QSqlDatabase db)
{
    const QString name = db.connectionName();
    if (!ConnectionStates::takeLostIdle(name))
        return false;
    qCWarning(lcDatabase) << objectName() << "Veza sa serverom prekinuta, ponovo otvaram konekciju" << name;
    db.close();
    if (db.open()) {
        ConnectionStates::noteSession(db);
        return true;
    }
    qCCritical(lcDatabase) << objectName() << "Konekcija nije ponovo otvorena" << name << db.lastError().text();
    ConnectionStates::noteLost(name);
    return false;
}

int Baza::transactionDepth(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    return ConnectionStates::transaction(db.connectionName()).depth;
}
