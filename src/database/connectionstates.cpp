/*
 * Keeps notes on database connections in one process-wide Book, under a single mutex, and hands
 * out copies, so nothing a caller reads stays tied to the book. Two calls in a row are not atomic
 * together, which is why leaveLevel(), popSavepoint() and takeLostIdle() each read and change the
 * state under one lock. The mutex is not recursive: a function here must not call another one
 * while it holds the lock.
 */
#include "connectionstates.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

struct Book
{
    QMutex mutex;
    QHash<QString, ConnectionStates::Transaction> transactions;
    QSet<QString> watchedThreads;
    // Connections whose server link broke; each is reopened before its next statement outside a transaction.
    QSet<QString> lost;
    // Connections whose last commit lost its link, with the server's id of the session that sent it.
    QHash<QString, qint64> commitUnknown;
    // The server's id of each MySQL connection's session.
    QHash<QString, qint64> sessions;
    QHash<QString, QSqlError> statementErrors;
};

Book &book()
{
    // A function-local static is built on the first call, and C++ makes that safe when several
    // threads arrive at once.
    static Book states;
    return states;
}

} // namespace

ConnectionStates::Transaction ConnectionStates::transaction(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    // An unknown name gives a default Transaction (depth 0, not failed) and adds no entry.
    return book().transactions.value(name);
}

void ConnectionStates::setTransaction(const QString &name, const Transaction &transaction)
{
    QMutexLocker lock(&book().mutex);
    // Replaces the whole entry, its savepoints included.
    book().transactions.insert(name, transaction);
}

ConnectionStates::Transaction ConnectionStates::leaveLevel(const QString &name, bool failing)
{
    QMutexLocker lock(&book().mutex);
    const Transaction state = book().transactions.value(name);
    // Leaving depth 2 with failing set keeps the entry at depth 1 and failed, and returns the
    // state with depth 2. Leaving depth 1 removes the entry, so its failed mark survives only in
    // the returned copy.
    if (state.depth > 1) {
        Transaction &open = book().transactions[name];
        --open.depth;
        open.failed = open.failed || failing;
    } else {
        book().transactions.remove(name);
    }
    return state;
}

void ConnectionStates::markFailed(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    // find() instead of operator[], which would create an entry for a connection without a
    // transaction.
    auto open = book().transactions.find(name);
    if (open != book().transactions.end())
        open->failed = true;
}

void ConnectionStates::clearFailed(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    auto open = book().transactions.find(name);
    if (open != book().transactions.end())
        open->failed = false;
}

void ConnectionStates::addSavepoint(const QString &name, bool failedBefore)
{
    QMutexLocker lock(&book().mutex);
    book().transactions[name].savepoints.append(failedBefore);
}

bool ConnectionStates::popSavepoint(const QString &name, bool *failedBefore, bool *failed)
{
    QMutexLocker lock(&book().mutex);
    auto open = book().transactions.find(name);
    if (open == book().transactions.end() || open->savepoints.isEmpty())
        return false;
    *failedBefore = open->savepoints.takeLast();
    *failed = open->failed;
    return true;
}

void ConnectionStates::noteLost(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    book().lost.insert(name);
    auto open = book().transactions.find(name);
    if (open != book().transactions.end())
        open->failed = true;
}

bool ConnectionStates::isLost(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    return book().lost.contains(name);
}

bool ConnectionStates::takeLostIdle(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    // A missing transaction reads as depth 0. While one is open the lost mark stays, so a later
    // call can still take it.
    if (!book().lost.contains(name) || book().transactions.value(name).depth > 0)
        return false;
    book().lost.remove(name);
    return true;
}

void ConnectionStates::noteSession(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QMYSQL") || !db.isOpen())
        return;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT CONNECTION_ID()")) || !query.next())
        return;
    // Locked only after the query has run, so a slow server does not hold up the other threads.
    QMutexLocker lock(&book().mutex);
    book().sessions.insert(db.connectionName(), query.value(0).toLongLong());
}

void ConnectionStates::noteCommitUnknown(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    // Session 0 stands for a connection whose session was never noted.
    book().commitUnknown.insert(name, book().sessions.value(name, 0));
}

void ConnectionStates::clearCommitUnknown(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    book().commitUnknown.remove(name);
}

bool ConnectionStates::isCommitUnknown(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    return book().commitUnknown.contains(name);
}

qint64 ConnectionStates::takeCommitUnknown(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    // Also 0 when nothing was noted at all; only isCommitUnknown(), asked beforehand, tells the
    // two cases apart.
    return book().commitUnknown.take(name);
}

void ConnectionStates::setStatementError(const QString &name, const QSqlError &error)
{
    QMutexLocker lock(&book().mutex);
    book().statementErrors.insert(name, error);
}

QSqlError ConnectionStates::takeStatementError(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    return book().statementErrors.take(name);
}

bool ConnectionStates::watchThread(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    if (book().watchedThreads.contains(name))
        return false;
    book().watchedThreads.insert(name);
    return true;
}

void ConnectionStates::unwatchThread(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    book().watchedThreads.remove(name);
}

void ConnectionStates::forget(const QString &name)
{
    QMutexLocker lock(&book().mutex);
    book().transactions.remove(name);
    book().lost.remove(name);
    book().commitUnknown.remove(name);
    book().sessions.remove(name);
}
