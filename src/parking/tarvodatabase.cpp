#include "tarvodatabase.h"
#include "parking/parkinglog.h"

#include "database/sqlquery.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

const char *const TarvoDatabase::statement = "select public.peron_prolaz(CAST( ? AS TEXT), ?)";

namespace {

QString setting(const QString &key, const QString &fallback)
{
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(path))
        return fallback;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("TarvoDatabase/") + key, fallback).toString();
}

// The class-wide connection: its name once made, and the thread that made and uses it, kept to the process end.
struct Shared
{
    QMutex mutex;
    QString name;
    QThread *thread = nullptr;
    QObject *context = nullptr;
};

Shared &shared()
{
    static Shared s;
    return s;
}

} // namespace

TarvoDatabase::TarvoDatabase(QObject *parent)
    : QObject(parent)
    , m_host(setting(QStringLiteral("host"), QString()))
    , m_username(setting(QStringLiteral("username"), QStringLiteral("peron")))
    , m_password(setting(QStringLiteral("password"), QString()))
    , m_database(setting(QStringLiteral("database"), QStringLiteral("bus")))
{
}

template<typename F> void TarvoDatabase::onConnectionThread(F f)
{
    Shared &s = shared();
    {
        QMutexLocker lock(&s.mutex);
        if (!s.thread) {
            s.thread = new QThread;
            s.thread->setObjectName(QStringLiteral("tarvo"));
            s.context = new QObject;
            s.context->moveToThread(s.thread);
            s.thread->start();
        }
    }
    if (QThread::currentThread() == s.thread)
        f();
    else
        QMetaObject::invokeMethod(s.context, f, Qt::BlockingQueuedConnection);
}

void TarvoDatabase::open()
{
    onConnectionThread([this] { openHere(); });
}

void TarvoDatabase::openHere()
{
    Shared &s = shared();
    if (s.name.isEmpty()) {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral(": Povezivanje na tarvo bazu");
        s.name = m_connection;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), s.name);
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
    QSqlDatabase db = QSqlDatabase::database(s.name, false);
    if (!db.isOpen())
        db.open();
}

void TarvoDatabase::voidCard(QString ticket, int location)
{
    onConnectionThread([this, ticket, location] { voidHere(ticket, location); });
}

void TarvoDatabase::voidHere(const QString &ticket, int location)
{
    openHere();
    SqlQuery query(QSqlDatabase::database(shared().name, false));
    query.prepare(QLatin1String(statement));
    query.addBindValue(ticket);
    query.addBindValue(location);
    if (!query.exec()) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral("Greska ponistavanja karte") << ticket
                                        << QLatin1String(statement) << query.lastError().text();
        return;
    }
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
