/*
 * Voids tickets through a stored PostgreSQL function, over one connection shared by all living
 * connectors. A public call is packed as a lambda, run on the connection's worker thread and
 * waited for, so the caller blocks until the statement has ended. The first such call starts the
 * thread, and the first open creates the connection with the settings of the connector that made
 * it. The last connector to be destroyed takes both down. The outcome of a voiding leaves as a
 * granted or denied signal, emitted on the worker thread.
 */
#include "tarvodatabase.h"
#include "parking/parkinglog.h"

#include "core/workerthread.h"
#include "database/sqlquery.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <memory>

const char *const TarvoDatabase::statement = "select public.peron_prolaz(CAST( ? AS TEXT), ?)";

namespace {

QString setting(const QString &key, const QString &fallback)
{
    // Without the environment variable the name is relative, so the file is looked up in the
    // process's current directory.
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(path))
        return fallback;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("TarvoDatabase/") + key, fallback).toString();
}

// The class-wide connection and the thread that makes and uses it: started by the first connector that needs it
// and stopped by the last one to go, which ends the connection in that thread.
struct Link
{
    QString name;
    QObject *home = nullptr;
    std::unique_ptr<WorkerThread> worker;
};

struct Shared
{
    QMutex mutex;
    // Counts living connectors, not open connections: the link stays null until one of them makes
    // a call.
    int connectors = 0;
    std::shared_ptr<Link> link;
};

Shared &shared()
{
    static Shared s;
    return s;
}

// Ends the connection's thread; a statement still running past the bound keeps the thread, which is left.
void closeLink(const std::shared_ptr<Link> &link)
{
    // The link is null when no connector ever made a call, so there is no thread to stop.
    if (!link || !link->worker)
        return;
    // A Qt SQL connection may only be used in the thread that created it, so closing is left to
    // the worker's cleanup. The name is copied because the cleanup must not depend on the link.
    link->worker->setCleanup([name = link->name] {
        // The name is still empty when the thread was started but no open has run on it.
        if (name.isEmpty())
            return;
        // The handle is a temporary that is gone by the end of this statement, so none is left
        // when the connection is removed. The false keeps a closed connection from being opened
        // just to be closed.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    });
    if (link->worker->stop())
        delete link->home;
    else
        qCCritical(lcParking).noquote() << QStringLiteral("tarvo: nit baze se nije zaustavila, ostavljam je");
}

} // namespace

TarvoDatabase::TarvoDatabase(QObject *parent)
    : QObject(parent)
    , m_host(setting(QStringLiteral("host"), QString()))
    , m_username(setting(QStringLiteral("username"), QStringLiteral("peron")))
    , m_password(setting(QStringLiteral("password"), QString()))
    , m_database(setting(QStringLiteral("database"), QStringLiteral("bus")))
{
    QMutexLocker lock(&shared().mutex);
    ++shared().connectors;
}

TarvoDatabase::~TarvoDatabase()
{
    std::shared_ptr<Link> last;
    {
        QMutexLocker lock(&shared().mutex);
        // Moving the pointer out leaves the shared one null, so a later connector builds a new
        // link. Closing happens after the lock is released because it can wait for a running
        // statement.
        if (--shared().connectors == 0)
            last = std::move(shared().link);
    }
    closeLink(last);
}

template<typename F> void TarvoDatabase::onConnectionThread(F f)
{
    std::shared_ptr<Link> link;
    {
        Shared &s = shared();
        QMutexLocker lock(&s.mutex);
        if (!s.link) {
            s.link = std::make_shared<Link>();
            s.link->home = new QObject;
            s.link->home->setObjectName(QStringLiteral("tarvo"));
            s.link->worker = std::make_unique<WorkerThread>(s.link->home);
            s.link->worker->start();
        }
        link = s.link;
    }
    // A slot run directly by one of the signals is already on this thread; queueing its call and
    // waiting for it here would block for good.
    if (QThread::currentThread() == link->worker->thread()) {
        f(*link);
        return;
    }
    QSemaphore done;
    // The callable and the semaphore are captured by reference, which holds only because this
    // function does not return before the release.
    link->worker->call([&f, &done, link] {
        f(*link);
        done.release();
    });
    // A connector calls only while it is alive, so the link stays until the call is done.
    done.acquire();
}

void TarvoDatabase::open()
{
    onConnectionThread([this](Link &link) { openHere(link.name); });
}

void TarvoDatabase::openHere(QString &name)
{
    if (name.isEmpty()) {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral(": Povezivanje na tarvo bazu");
        // Set before the attempt to open: if that fails, the next call finds the name and tries
        // the same connection again. Settings changed later by any connector do not reach it.
        name = m_connection;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(m_database);
        db.setHostName(m_host);
        db.setUserName(m_username);
        db.setPassword(m_password);
        if (db.open())
            qCDebug(lcParking).noquote() << objectName() + QStringLiteral(": veza uspostavljena...");
        else
            qCCritical(lcParking).noquote() << objectName() << db.lastError().text();
        return;
    }
    // The false leaves opening to the check below, which revives a connection that failed or was
    // closed.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen())
        db.open();
}

void TarvoDatabase::voidCard(QString ticket, int location)
{
    onConnectionThread([this, ticket, location](Link &link) { voidHere(link.name, ticket, location); });
}

void TarvoDatabase::voidHere(QString &name, const QString &ticket, int location)
{
    openHere(name);
    SqlQuery query(QSqlDatabase::database(name, false));
    query.prepare(QLatin1String(statement));
    query.addBindValue(ticket);
    query.addBindValue(location);
    // A failed statement emits neither signal, so a gate waiting for this ticket gets no answer
    // from here.
    if (!query.exec()) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral("Greska ponistavanja karte") << ticket
                                        << QLatin1String(statement) << query.lastError().text();
        return;
    }
    // The function's result is the first column of its first row; no row counts as 0. Only exactly
    // 1 grants access, so 0 and 2 both deny it.
    const int affected = query.next() ? query.value(0).toInt() : 0;
    if (affected == 1) {
        emit accessGranted(ticket);
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral("Ponistena karta ") + ticket;
    } else {
        emit accessDenied(ticket);
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral("Karta") << ticket
                                       << QStringLiteral("nije pronadjena ili je vec ponistena, affected = ")
                + QString::number(affected);
    }
}

void TarvoDatabase::checkConnection() { }

void TarvoDatabase::setHost(QString host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged(host);
}

void TarvoDatabase::setUsername(QString username)
{
    if (username == m_username)
        return;
    m_username = username;
    emit usernameChanged(username);
}

void TarvoDatabase::setPassword(QString password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged(password);
}

void TarvoDatabase::setDatabase(QString database)
{
    if (database == m_database)
        return;
    m_database = database;
    emit databaseChanged(database);
}

void TarvoDatabase::setConnection(QString connection)
{
    if (connection == m_connection)
        return;
    m_connection = connection;
    emit connectionChanged(connection);
}
