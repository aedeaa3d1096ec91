#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// What the database manager notes of each connection, by name, beyond Qt's registry: its open transaction, whether
// its server link broke, the server's session of it, its last failed statement and whether its thread is watched.
// Every thread reads and writes it, under one lock.
class ConnectionStates
{
public:
    struct Transaction
    {
        int depth = 0;
        // Marked for rollback: the outermost commit undoes everything.
        bool failed = false;
        // For each open savepoint, whether the transaction was already failed when it began.
        QList<bool> savepoints;
    };

    static Transaction transaction(const QString &name);
    static void setTransaction(const QString &name, const Transaction &transaction);
    // Leaves one level of the transaction, marking it failed when failing; returns the state before.
    static Transaction leaveLevel(const QString &name, bool failing);
    // Marks an open transaction for rollback; nothing outside one.
    static void markFailed(const QString &name);
    static void clearFailed(const QString &name);
    // Notes a savepoint set in the open transaction, with whether the transaction was failed as it began.
    static void addSavepoint(const QString &name, bool failedBefore);
    // Takes the last savepoint; false when there is none. *failedBefore as the savepoint began, *failed now.
    static bool popSavepoint(const QString &name, bool *failedBefore, bool *failed);

    // The link broke: an open transaction fails, and the connection is to be reopened.
    static void noteLost(const QString &name);
    static bool isLost(const QString &name);
    // True, and no longer lost, for a lost connection without an open transaction: the caller reopens it.
    static bool takeLostIdle(const QString &name);

    // The server's id of a MySQL connection's session, once it is open; other connections have none.
    static void noteSession(const QSqlDatabase &db);
    // The last commit lost its link: noted with the session that sent it.
    static void noteCommitUnknown(const QString &name);
    static void clearCommitUnknown(const QString &name);
    static bool isCommitUnknown(const QString &name);
    // The session of such a commit (0 when none is known), no longer noted.
    static qint64 takeCommitUnknown(const QString &name);

    static void setStatementError(const QString &name, const QSqlError &error);
    static QSqlError takeStatementError(const QString &name);

    // True when the thread of that name was not watched yet and now is.
    static bool watchThread(const QString &name);
    static void unwatchThread(const QString &name);

    // Everything noted of a connection that goes, but for its thread's watch.
    static void forget(const QString &name);
};
