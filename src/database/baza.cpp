/*
 * Opens, hands out and removes the process's database connections and creates the database on a
 * first run. The thread the manager lives in uses Qt's default connection, and other threads get
 * one named after their id, opened when threadConnection first needs it. Both kinds pass through
 * openConnection, which takes the static settings as they stand at that moment. Only the first-run
 * call may create anything: a SQLite file gets its schema directly, while a server is set up
 * through a root login on the default connection, after which the normal login is tried again.
 */
#include "baza.h"
#include "database/databaselog.h"

#include "core/prompt.h"
#include "core/singleton.h"
#include "core/workerthread.h"
#include "database/connectionstates.h"
#include "database/sqlitefunctions.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRelationalTableModel>
#include <QThread>
#include <QtAlgorithms>

#include <fcntl.h>
#include <unistd.h>

namespace {

// These are Qt's driver names, compared with dbType to choose between the server path and the file
// path.
const QString mysql = QStringLiteral("QMYSQL");
const QString sqlite = QStringLiteral("QSQLITE");
// SQLite takes this name for a database that lives only as long as its connection.
const QString memory = QStringLiteral(":memory:");

// A file database commits through a write-ahead log that is synced at every commit: one sync per commit instead
// of the rollback journal's syncs of journal, folder and file, and a commit is as durable as before.
void useWriteAheadLog(const QSqlDatabase &db)
{
    SqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString() != QLatin1String("wal"))
        qCWarning(lcDatabase) << "Baza radi bez WAL dnevnika" << db.databaseName() << query.lastError().text();
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        qCWarning(lcDatabase) << "Greska podesavanja sinhronog upisa" << query.lastError().text();
}

// A new database file holds the users' password digests: it is made readable by its owner only before SQLite
// writes to it (its write-ahead log and shared-memory files take the file's mode). Made with its mode, so no other
// account can open it in between; when it cannot be made here the open that follows says why.
void createPrivateFile(const QString &path)
{
    // O_EXCL makes the call fail on a file that already exists, which keeps its content and mode.
    // SQLite accepts the empty file made here as a new database.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QString threadObjectName()
{
    return QThread::currentThread()->objectName();
}

void removeConnection(const QString &name)
{
    {
        // The handle has a block of its own because removeDatabase must not run while a
        // QSqlDatabase copy still refers to the connection. Passing false keeps database() from
        // opening a closed connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    ConnectionStates::forget(name);
}

} // namespace

// The scripts sit in an object of the static library that nothing else references.
static void initResources()
{
    // The macro declares a function and cannot be used inside a namespace, so this helper stands
    // outside the anonymous one.
    Q_INIT_RESOURCE(sql);
}

Baza *Baza::one = nullptr;
QString Baza::scriptFolder = QStringLiteral(":/sql/sql/");
// The connection settings are read again at each open: a change takes effect with the next
// connection opened and leaves those already open as they are.
QString Baza::dbType = QStringLiteral("QMYSQL");
QString Baza::dbHost = QStringLiteral("localhost");
QString Baza::dbName = QStringLiteral("morvant");
// Resolved once, during static initialization, so an environment variable or settings file changed
// later has no effect on it.
QString Baza::dbUsername = Baza::setting(QStringLiteral("username"), QStringLiteral("morvant"));
QString Baza::s_dbPassword = Baza::setting(QStringLiteral("password"), QStringLiteral("vellido"));
QString Baza::dbScript = QStringLiteral(":/sql/sql/collector.sql");
bool Baza::dbInit = false;

QString Baza::dbPassword()
{
    return s_dbPassword;
}

void Baza::setDbPassword(const QString &password)
{
    s_dbPassword = password;
}

Baza::Baza()
    : QObject(nullptr)
{
}

Baza::~Baza()
{
    // The table models read through the default connection, which goes next.
    qDeleteAll(relationalTableModelMap);
    relationalTableModelMap.clear();
    threadConnection().close();
    if (QSqlDatabase::contains(mysql))
        QSqlDatabase::removeDatabase(mysql);
    if (one == this)
        one = nullptr;
}

Baza *Baza::instance()
{
    return ownedSingleton(
        one, ServiceOwner::Lasting,
        [] {
            // The resources are registered before the first instance exists, because creating a
            // database reads its scripts from them.
            initResources();
            return new Baza();
        },
        // The manager belongs to the application's thread whoever asks first.
        [](Baza *made) { WorkerThread::toApplicationThread(made); });
}

QString Baza::setting(const QString &key, const QString &fallback)
{
    // The key "username" is looked up as KASA_DB_USERNAME and then as database/username in the
    // file. A variable that is set but empty still wins, since only its presence is tested.
    const QByteArray variable = "KASA_DB_" + key.toUpper().toLatin1();
    if (qEnvironmentVariableIsSet(variable.constData()))
        return qEnvironmentVariable(variable.constData());
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (QFile::exists(path)) {
        const QVariant value = QSettings(path, QSettings::IniFormat).value(QStringLiteral("database/") + key);
        if (value.isValid())
            return value.toString();
    }
    return fallback;
}

// Names of databases and users cannot be bound as statement parameters, so the methods that build
// such statements check them here first. An empty name is refused too.
bool Baza::isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(name).hasMatch();
}

QString Baza::threadName()
{
    // An id of 255 would give "ff". Ids are unique only among running threads, so a connection
    // under this name must not outlast its thread.
    return QString::number(quintptr(QThread::currentThreadId()), 16);
}

bool Baza::isMainThread() const
{
    // This compares with the thread the manager lives in, so it depends on instance() having moved
    // the manager to the application's thread.
    return QThread::currentThread() == thread();
}

bool Baza::sharesDefaultConnection() const
{
    return dbType == sqlite && dbName == memory;
}

QSqlDatabase Baza::threadConnection()
{
    QSqlDatabase db = connectionOfThread();
    // SQLite keeps added functions per open connection, and connectionOfThread may have just
    // opened or reopened this one, so they are requested on each call.
    SqliteFunctions::install(db);
    return db;
}

QSqlDatabase Baza::connectionOfThread()
{
    // Without arguments database() also opens the default connection when it is closed.
    if (isMainThread())
        return QSqlDatabase::database();
    if (sharesDefaultConnection()) {
        // Qt refuses a connection to the thread that did not open it, and a second one would be another database.
        qCCritical(lcDatabase) << objectName() << "Baza u memoriji nema konekciju za nit" << threadName()
                               << threadObjectName();
        return QSqlDatabase();
    }
    const QString name = threadName();
    if (!QSqlDatabase::contains(name)) {
        qCWarning(lcDatabase) << "Nit nema svoju db konekciju, kreiram novu" << name << threadObjectName();
        // The result can be ignored: even a failed open leaves the connection registered under
        // this name, and the code below tries it again.
        openThreadConnection();
    }
    QSqlDatabase db = QSqlDatabase::database(name);
    if (db.isOpen())
        return db;
    qCWarning(lcDatabase) << objectName() << "Konekcija nije otvorena, otvaram" << name;
    if (db.open()) {
        ConnectionStates::noteSession(db);
        return db;
    }
    // The thread keeps its own (closed) connection: its statements fail and are logged, and the default
    // connection is never used from two threads.
    qCCritical(lcDatabase) << objectName() << "Ne mogu da otvorim novu konekciju, vracam default";
    return db;
}

bool Baza::openThreadConnection()
{
    const QString name = threadName();
    if (QSqlDatabase::contains(name)) {
        qCWarning(lcDatabase) << objectName() << "Konekcija za nit vec postoji" << name << threadObjectName()
                              << "Aktivne konekcije " << QSqlDatabase::connectionNames();
        return true;
    }
    qCDebug(lcDatabase) << objectName() << "Aktivne konekcije " << QSqlDatabase::connectionNames()
                        << "Kreiram konekciju za nit..." << name << threadObjectName();
    // With firstRun false a worker neither creates a database file nor asks for the root password;
    // it only opens what dbConnect has set up.
    const bool opened = openConnection(name, false);
    // The watch is set up even after a failed open, because the closed connection stays
    // registered.
    if (!isMainThread()) {
        // A thread that ends without closing its connection leaves no stale connection for a later thread
        // that gets the same id.
        if (ConnectionStates::watchThread(name)) {
            QThread *current = QThread::currentThread();
            // The direct connection runs the handler in the ending thread, where the connection
            // was opened. A queued one would wait for the event loop of the thread that the
            // QThread object lives in.
            QObject::connect(
                current, &QThread::finished, current,
                [name]() {
                    ConnectionStates::unwatchThread(name);
                    // closeThreadConnection may already have removed the connection before the
                    // thread ended.
                    if (QSqlDatabase::contains(name))
                        removeConnection(name);
                },
                Qt::DirectConnection);
        }
    }
    return opened;
}

void Baza::closeThreadConnection()
{
    const QString name = threadName();
    // Only a worker's own connection is closed here. The default one also serves the shared table
    // models and, for a database in memory, holds the data itself.
    if (isMainThread() || sharesDefaultConnection()) {
        qCWarning(lcDatabase) << objectName() << "Pokrenuto zatvaranje glavne konekcije, greska?? Aktivne konekcije "
                              << QSqlDatabase::connectionNames();
        return;
    }
    if (!QSqlDatabase::contains(name)) {
        qCWarning(lcDatabase) << objectName() << "Konekcija za nit NE postoji" << name << threadObjectName()
                              << "Aktivne konekcije " << QSqlDatabase::connectionNames();
        return;
    }
    qCDebug(lcDatabase) << objectName() << "Zatvaram konekciju za nit..." << name << threadObjectName()
                        << "Aktivne konekcije " << QSqlDatabase::connectionNames();
    // An open transaction is reported but does not hold up the closing; whatever it has not
    // committed is undone with the connection.
    if (transactionDepth(QSqlDatabase::database(name, false)) > 0)
        qCWarning(lcDatabase) << objectName() << "Zatvara se konekcija sa otvorenom transakcijom" << name;
    removeConnection(name);
}

QSqlDatabase Baza::registerConnection(const QString &name)
{
    // A connection with the right driver is reused with its present state, open or closed. One
    // made for another driver, as after dbType changed from QSQLITE to QMYSQL, has to be removed
    // and added again, since the driver is fixed when a connection is added.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() == dbType)
            return db;
        // This copy is let go first, because removeConnection needs the connection to have no
        // other handle here.
        db = QSqlDatabase();
        removeConnection(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(dbType, name);
    // CLIENT_FOUND_ROWS makes an UPDATE count the rows it matched: writing a value that a single
    // row already holds reports 1 instead of 0. For SQLite, the timeout lets a statement wait up
    // to 5 seconds for another connection's lock before it fails.
    if (dbType == mysql)
        // No automatic reconnection: it would carry on a broken transaction in autocommit mode. A lost
        // connection is reopened explicitly between transactions (reopenIfLost).
        db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS"));
    else if (dbType == sqlite)
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    return db;
}

bool Baza::dbConnect()
{
    return openConnection(QString::fromLatin1(QSqlDatabase::defaultConnection), true);
}

bool Baza::openConnection(const QString &name, bool firstRun)
{
    qCDebug(lcDatabase) << "Podesavanje baze podataka - " << dbType;
    // A worker's open leaves m_error alone, so the reason for a failed first run stays readable
    // through lastError().
    if (firstRun)
        m_error.clear();
    QSqlDatabase db = registerConnection(name);
    const bool isSqlite = dbType == sqlite;
    const bool inMemory = isSqlite && dbName == memory;
    // Each pass makes one attempt at the normal login. Success returns from inside the loop, and a
    // step that cannot go on breaks out to the failure at the end. Only a completed server set-up
    // comes round again, to log in as dbUsername instead of root.
    for (;;) {
        // Connection parameters take effect only when a connection opens. On a second pass this
        // also ends the root session.
        if (db.isOpen()) {
            qCDebug(lcDatabase) << objectName() << "Reconnect...";
            db.close();
        }
        qCDebug(lcDatabase) << "Podesavanje parametara za povezivanje";
        db.setHostName(dbHost);
        db.setDatabaseName(dbName);
        db.setUserName(dbUsername);
        db.setPassword(s_dbPassword);
        // Opening a missing SQLite file would create it empty, so whether a schema is needed has
        // to be decided before the open.
        if (isSqlite && firstRun && !inMemory && !QFile::exists(dbName)) {
            qCDebug(lcDatabase) << "Kreiram bazu is upita";
            createPrivateFile(dbName);
            if (!db.open())
                break;
            // The scenario may use what the server's SQL has and SQLite lacks (MD5 of the first password).
            SqliteFunctions::install(db);
            if (!loadSchema(db)) {
                // A half-made file would pass for a database at the next start.
                qCCritical(lcDatabase) << objectName() << "Greska kreiranja baze" << m_error;
                db.close();
                QFile::remove(dbName);
                break;
            }
            dbInitScenario();
            // Closing here lets the new file take the same path as an existing one below,
            // including the write-ahead log and the session note.
            db.close();
        }
        qCDebug(lcDatabase) << "Otvaranje konekcije sa bazom podataka" << db;
        QElapsedTimer timer;
        timer.start();
        if (db.open()) {
            qCDebug(lcDatabase) << objectName() << "Konekcija otvorena za " << timer.elapsed() << "ms";
            SqliteFunctions::install(db);
            ConnectionStates::noteSession(db);
            // A database in memory cannot use a write-ahead log, so asking for one there would
            // only produce a warning.
            if (isSqlite && !inMemory)
                useWriteAheadLog(db);
            if (inMemory && firstRun) {
                // A database in memory starts empty every time: it gets the schema on the connection that stays.
                if (!loadSchema(db)) {
                    qCCritical(lcDatabase) << objectName() << "Greska kreiranja baze" << m_error;
                    db.close();
                    break;
                }
                dbExecFile(dbScript);
            }
            return true;
        }
        // The server path below logs in as root and shows dialogs: only on the main thread, and never for a file.
        if (!firstRun || isSqlite)
            break;
        // The root login takes over the default connection, so the administrative statements that
        // follow, which go through threadConnection(), run as root.
        if (!dbConnectRoot())
            break;
        qCDebug(lcDatabase) << objectName() << "Povezan root korisnik... kreiram bazu";
        if (!dbCreateDatabase())
            break;
        qCDebug(lcDatabase) << objectName() << "Baza kreirana... pravim korisnika";
        // A failure here does not stop the set-up; the next pass shows whether dbUsername can log
        // in. If it cannot, root is asked for again and the loop ends at dbCreateDatabase, because
        // the database exists by then.
        if (dbCreateUser() && dbGrantUser())
            qCDebug(lcDatabase) << objectName() << "Kreiran korisnik i dodijeljena prava";
        qCDebug(lcDatabase) << objectName() << "Inicijalizacija baze...";
        if (!dbInitScenario())
            break;
    }
    qCCritical(lcDatabase) << "Greska povezivanja sa serverom" << db.lastError().text();
    return false;
}

// Opens an additional connection with the caller's own driver and parameters, apart from the
// per-thread scheme: it sets no connect options, installs no functions and creates nothing. A
// connection already using the name is replaced, and one that fails to open stays registered.
bool Baza::dbConnect(QString name, QString type, QString host, QString database, QString username, QString password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(type, name);
    db.setHostName(host);
    db.setDatabaseName(database);
    db.setUserName(username);
    db.setPassword(password);
    if (db.open()) {
        qCDebug(lcDatabase) << objectName() << "Otvorena konekcija " << type << name;
        return true;
    }
    qCWarning(lcDatabase) << objectName() << "Greska otvaranja konekcije " << type << name << db.lastError();
    return false;
}

bool Baza::dbConnectRoot()
{
    qCDebug(lcDatabase) << "Povezivanje sa bazom (root) " << dbType;
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : registerConnection(name);
    Prompt::Question question;
    question.kind = Prompt::Secret;
    question.okText = QStringLiteral("potvrdi");
    question.cancelText = QStringLiteral("odustani");
    question.title = QStringLiteral("MySQL Server: prijava root korisnika");
    question.label = QStringLiteral("Unesi loziknu za root korisnika");
    // A failed login is logged and the question is put again, so the loop ends only with an open
    // root session or a cancelled dialog.
    for (;;) {
        const Prompt::Answer answer = Prompt::ask(question);
        if (!answer.accepted)
            return false;
        db.close();
        db.setHostName(dbHost);
        // The login names no database, because on a first run it does not exist yet and naming it
        // would make the login fail.
        db.setDatabaseName(QString());
        db.setUserName(QStringLiteral("root"));
        db.setPassword(answer.text);
        qCDebug(lcDatabase) << "Otvaranje konekcije sa bazom podataka (root)" << db;
        if (db.open())
            return true;
        qCCritical(lcDatabase) << objectName() << SqlScript::masked(db.lastError().text(), { answer.text });
    }
}

QString Baza::stringLiteral(const QString &text)
{
    QSqlField field(QString(), QVariant::String);
    field.setValue(text);
    // The driver adds the quotes itself, so callers insert the result without any: morvant becomes
    // 'morvant'.
    return threadConnection().driver()->formatValue(field);
}

QString Baza::identifier(const QString &name)
{
    return threadConnection().driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

bool Baza::runAdmin(const QString &statement, const QString &failure, const QStringList &secrets)
{
    SqlQuery query(threadConnection());
    if (query.exec(statement))
        return true;
    // An empty failure text marks a statement that is allowed to fail, such as dropping a user who
    // may not exist, and nothing is logged for it. Otherwise the secrets are masked, since a
    // server's error can quote part of the statement.
    if (!failure.isEmpty())
        qCCritical(lcDatabase) << objectName() << failure << SqlScript::masked(query.lastError().text(), secrets);
    return false;
}

bool Baza::dbCreateDatabase()
{
    if (!isPlainName(dbName)) {
        qCCritical(lcDatabase) << objectName() << "Ime baze nije dozvoljeno" << dbName;
        return false;
    }
    const QString name = identifier(dbName);
    // CREATE fails when the database already exists, so the schema script is not run over existing
    // tables. USE is needed because root logged in without a database, and the script's tables
    // would have nowhere to go.
    if (!runAdmin(QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET utf8 COLLATE utf8_general_ci").arg(name),
                  QStringLiteral("Greska kreiranja baze"))
        || !runAdmin(QStringLiteral("USE %1").arg(name), QStringLiteral("Greska kreiranja baze")))
        return false;
    // The schema is chosen by driver name: QMYSQL gives QMYSQL.sql in the script folder.
    return dbExecFile(scriptFolder + dbType + QStringLiteral(".sql"));
}

bool Baza::dbCreateUser()
{
    if (!isPlainName(dbUsername)) {
        qCCritical(lcDatabase) << objectName() << "Ime korisnika nije dozvoljeno" << dbUsername;
        return false;
    }
    const QString user = stringLiteral(dbUsername) + QStringLiteral("@'localhost'");
    // An account left from an earlier installation would make CREATE USER fail and would keep its
    // old password. When there is none, this statement fails silently.
    runAdmin(QStringLiteral("DROP USER %1").arg(user), QString());
    runAdmin(QStringLiteral("FLUSH PRIVILEGES;"), QString());
    // Both values go in through one arg() call, so a "%1" or "%2" inside the password is not taken
    // for a placeholder.
    return runAdmin(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(user, stringLiteral(s_dbPassword)),
                    QStringLiteral("Greska kreiranja korisnika"), { s_dbPassword });
}

bool Baza::dbGrantUser()
{
    if (!isPlainName(dbUsername) || !isPlainName(dbName)) {
        qCCritical(lcDatabase) << objectName() << "Ime korisnika ili baze nije dozvoljeno" << dbUsername << dbName;
        return false;
    }
    runAdmin(QStringLiteral("FLUSH PRIVILEGES;"), QString());
    // "_" is a wildcard in a database name of a grant: escaped, the grant covers this database alone.
    QString database = identifier(dbName);
    // For example kasa_1 becomes kasa\_1 inside its quotes; unescaped, the grant would also match
    // a database named kasaX1.
    database.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString grant
        = QStringLiteral("GRANT ALL PRIVILEGES ON %1.* TO %2@'localhost'").arg(database, stringLiteral(dbUsername));
    // Zero means no limit. Newer MySQL servers do not accept these limits in a GRANT, so this
    // failure stays silent and the plain grant follows.
    if (runAdmin(grant
                     + QStringLiteral(" WITH MAX_QUERIES_PER_HOUR 0 MAX_CONNECTIONS_PER_HOUR 0"
                                      " MAX_UPDATES_PER_HOUR 0 MAX_USER_CONNECTIONS 0"),
                 QString()))
        return true;
    return runAdmin(grant, QStringLiteral("Greska dodjele prava"));
}

bool Baza::dbDrop()
{
    if (dbType == sqlite) {
        if (dbName != memory) {
            // The default connection is closed and removed before its file is deleted, so that it
            // no longer holds the file open.
            removeConnection(QString::fromLatin1(QSqlDatabase::defaultConnection));
            QFile::remove(dbName);
            // A write-ahead log left beside a later file of this name would be read into it.
            QFile::remove(dbName + QLatin1String("-wal"));
            QFile::remove(dbName + QLatin1String("-shm"));
        }
        // This asks the event loop to end with code 0. The method returns false on every path, so
        // its result does not tell whether anything was dropped.
        QCoreApplication::exit(0);
        return false;
    }
    if (!dbConnectRoot())
        return false;
    // On the main thread this is the default connection, which dbConnectRoot has just logged in as
    // root; the DROP statements below need it.
    const QString keep = threadConnection().connectionName();
    // connectionNames() returns a list of its own, so removing connections inside the loop does
    // not disturb the iteration.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name != keep)
            removeConnection(name);
    }
    dbDropUser();
    dbDropDatabase();
    QCoreApplication::exit(0);
    return false;
}

void Baza::dbDropUser()
{
    if (!isPlainName(dbUsername)) {
        qCCritical(lcDatabase) << objectName() << "Ime korisnika nije dozvoljeno" << dbUsername;
        return;
    }
    dbExec(QStringLiteral("DROP USER %1@'localhost'").arg(stringLiteral(dbUsername)), QStringLiteral(";"));
}

void Baza::dbDropDatabase()
{
    // dbName is a public setting that can change at any time, so it is checked again right before
    // it goes into the statement.
    if (!isPlainName(dbName)) {
        qCCritical(lcDatabase) << objectName() << "Ime baze nije dozvoljeno" << dbName;
        return;
    }
    dbExec(QStringLiteral("DROP DATABASE %1").arg(identifier(dbName)), QStringLiteral(";"));
}

void Baza::dumpConnectionNames()
{
    qCDebug(lcDatabase) << "Aktivne konekcije " << QSqlDatabase::connectionNames();
}
