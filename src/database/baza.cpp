#include "baza.h"
#include "database/databaselog.h"

#include "core/clock.h"
#include "core/jobmonitor.h"
#include "core/prompt.h"
#include "core/secret.h"
#include "core/serviceowner.h"
#include "core/workerthread.h"
#include "database/sqlitefunctions.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRelationalTableModel>
#include <QTextStream>
#include <QThread>
#include <QtAlgorithms>

#include <algorithm>
#include <iterator>

namespace {

const QString mysql = QStringLiteral("QMYSQL");
const QString sqlite = QStringLiteral("QSQLITE");
const QString memory = QStringLiteral(":memory:");

struct TransactionState
{
    int depth = 0;
    bool failed = false;
    // For each open savepoint, whether the transaction was already failed when it began.
    QList<bool> savepoints;
};

QMutex s_mutex;
QHash<QString, TransactionState> s_transactions;
QSet<QString> s_watchedThreads;
// Connections whose server link broke; each is reopened before its next statement outside a transaction.
QSet<QString> s_lost;
// Connections whose last commit lost its link, with the server's id of the session that sent it.
QHash<QString, qint64> s_commitUnknown;
// The server's id of each MySQL connection's session.
QHash<QString, qint64> s_sessions;
// The last failed statement's error on each connection.
QHash<QString, QSqlError> s_statementErrors;

// Notes the server's id of a MySQL connection's session, once it is open.
void noteSession(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QMYSQL") || !db.isOpen())
        return;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT CONNECTION_ID()")) || !query.next())
        return;
    QMutexLocker lock(&s_mutex);
    s_sessions.insert(db.connectionName(), query.value(0).toLongLong());
}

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

// The client library's codes for a link to the server that is gone.
bool isLostLink(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013") || code == QLatin1String("2055");
}

QString threadObjectName()
{
    return QThread::currentThread()->objectName();
}

// Leaves one level of the connection's transaction and returns the state it had before.
TransactionState leaveLevel(const QString &name, bool failing)
{
    QMutexLocker lock(&s_mutex);
    const TransactionState state = s_transactions.value(name);
    if (state.depth > 1) {
        TransactionState &open = s_transactions[name];
        --open.depth;
        open.failed = open.failed || failing;
    } else {
        s_transactions.remove(name);
    }
    return state;
}

void forgetConnection(const QString &name)
{
    QMutexLocker lock(&s_mutex);
    s_transactions.remove(name);
    s_lost.remove(name);
    s_commitUnknown.remove(name);
    s_sessions.remove(name);
}

void removeConnection(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    forgetConnection(name);
}

} // namespace

// The scripts sit in an object of the static library that nothing else references.
static void initResources()
{
    Q_INIT_RESOURCE(sql);
}

Baza *Baza::one = nullptr;
QString Baza::scriptFolder = QStringLiteral(":/sql/sql/");
QString Baza::dbType = QStringLiteral("QMYSQL");
QString Baza::dbHost = QStringLiteral("localhost");
QString Baza::dbName = QStringLiteral("morvant");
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
    static QMutex creation;
    QMutexLocker lock(&creation);
    if (!one) {
        initResources();
        one = new Baza();
        ServiceOwner::add(one, ServiceOwner::Lasting);
        // The manager belongs to the application's thread whoever asks first.
        WorkerThread::toApplicationThread(one);
    }
    return one;
}

QString Baza::setting(const QString &key, const QString &fallback)
{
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

bool Baza::isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(name).hasMatch();
}

QString Baza::threadName()
{
    return QString::number(quintptr(QThread::currentThreadId()), 16);
}

bool Baza::isMainThread() const
{
    return QThread::currentThread() == thread();
}

bool Baza::sharesDefaultConnection() const
{
    return dbType == sqlite && dbName == memory;
}

QSqlDatabase Baza::threadConnection()
{
    QSqlDatabase db = connectionOfThread();
    SqliteFunctions::install(db);
    return db;
}

QSqlDatabase Baza::connectionOfThread()
{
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
        openThreadConnection();
    }
    QSqlDatabase db = QSqlDatabase::database(name);
    if (db.isOpen())
        return db;
    qCWarning(lcDatabase) << objectName() << "Konekcija nije otvorena, otvaram" << name;
    if (db.open()) {
        noteSession(db);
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
    const bool opened = openConnection(name, false);
    if (!isMainThread()) {
        // A thread that ends without closing its connection leaves no stale connection for a later thread
        // that gets the same id.
        QMutexLocker lock(&s_mutex);
        if (!s_watchedThreads.contains(name)) {
            s_watchedThreads.insert(name);
            QThread *current = QThread::currentThread();
            QObject::connect(
                current, &QThread::finished, current,
                [name]() {
                    {
                        QMutexLocker lock(&s_mutex);
                        s_watchedThreads.remove(name);
                    }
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
    if (transactionDepth(QSqlDatabase::database(name, false)) > 0)
        qCWarning(lcDatabase) << objectName() << "Zatvara se konekcija sa otvorenom transakcijom" << name;
    removeConnection(name);
}

QSqlDatabase Baza::registerConnection(const QString &name)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() == dbType)
            return db;
        db = QSqlDatabase();
        removeConnection(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(dbType, name);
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
    if (firstRun)
        m_error.clear();
    QSqlDatabase db = registerConnection(name);
    const bool isSqlite = dbType == sqlite;
    const bool inMemory = isSqlite && dbName == memory;
    for (;;) {
        if (db.isOpen()) {
            qCDebug(lcDatabase) << objectName() << "Reconnect...";
            db.close();
        }
        qCDebug(lcDatabase) << "Podesavanje parametara za povezivanje";
        db.setHostName(dbHost);
        db.setDatabaseName(dbName);
        db.setUserName(dbUsername);
        db.setPassword(s_dbPassword);
        if (isSqlite && firstRun && !inMemory && !QFile::exists(dbName)) {
            qCDebug(lcDatabase) << "Kreiram bazu is upita";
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
            db.close();
        }
        qCDebug(lcDatabase) << "Otvaranje konekcije sa bazom podataka" << db;
        QElapsedTimer timer;
        timer.start();
        if (db.open()) {
            qCDebug(lcDatabase) << objectName() << "Konekcija otvorena za " << timer.elapsed() << "ms";
            SqliteFunctions::install(db);
            noteSession(db);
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
        if (!dbConnectRoot())
            break;
        qCDebug(lcDatabase) << objectName() << "Povezan root korisnik... kreiram bazu";
        if (!dbCreateDatabase())
            break;
        qCDebug(lcDatabase) << objectName() << "Baza kreirana... pravim korisnika";
        if (dbCreateUser() && dbGrantUser())
            qCDebug(lcDatabase) << objectName() << "Kreiran korisnik i dodijeljena prava";
        qCDebug(lcDatabase) << objectName() << "Inicijalizacija baze...";
        if (!dbInitScenario())
            break;
    }
    qCCritical(lcDatabase) << "Greska povezivanja sa serverom" << db.lastError().text();
    return false;
}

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
    for (;;) {
        const Prompt::Answer answer = Prompt::ask(question);
        if (!answer.accepted)
            return false;
        db.close();
        db.setHostName(dbHost);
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
    if (!runAdmin(QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET utf8 COLLATE utf8_general_ci").arg(name),
                  QStringLiteral("Greska kreiranja baze"))
        || !runAdmin(QStringLiteral("USE %1").arg(name), QStringLiteral("Greska kreiranja baze")))
        return false;
    return dbExecFile(scriptFolder + dbType + QStringLiteral(".sql"));
}

bool Baza::dbCreateUser()
{
    if (!isPlainName(dbUsername)) {
        qCCritical(lcDatabase) << objectName() << "Ime korisnika nije dozvoljeno" << dbUsername;
        return false;
    }
    const QString user = stringLiteral(dbUsername) + QStringLiteral("@'localhost'");
    runAdmin(QStringLiteral("DROP USER %1").arg(user), QString());
    runAdmin(QStringLiteral("FLUSH PRIVILEGES;"), QString());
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
    database.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString grant
        = QStringLiteral("GRANT ALL PRIVILEGES ON %1.* TO %2@'localhost'").arg(database, stringLiteral(dbUsername));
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
            removeConnection(QString::fromLatin1(QSqlDatabase::defaultConnection));
            QFile::remove(dbName);
            // A write-ahead log left beside a later file of this name would be read into it.
            QFile::remove(dbName + QLatin1String("-wal"));
            QFile::remove(dbName + QLatin1String("-shm"));
        }
        QCoreApplication::exit(0);
        return false;
    }
    if (!dbConnectRoot())
        return false;
    const QString keep = threadConnection().connectionName();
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

QString Baza::readScript(const QString &fileName, bool *found)
{
    QFile file(fileName);
    if (found)
        *found = file.open(QIODevice::ReadOnly);
    else
        file.open(QIODevice::ReadOnly);
    if (!file.isOpen()) {
        qCWarning(lcDatabase) << "Skripta nije pronadjena" << fileName;
        return QString();
    }
    const QByteArray data = file.readAll();
    return QString::fromUtf8(data.constData());
}

bool Baza::dbExecFile(QString fileName)
{
    return dbExec(readScript(fileName), QStringLiteral(";"));
}

bool Baza::dbExec(QString file)
{
    return dbExec(file, QStringLiteral(";"));
}

bool Baza::dbExec(QString file, QString delimiter)
{
    runScript(file, delimiter, nullptr);
    return true;
}

int Baza::runScript(const QString &script, const QString &delimiter, QString *firstError)
{
    int failed = 0;
    QString text = script;
    QStringList secrets;
    const QList<SqlScript::Placeholder> placeholders = SqlScript::placeholders(text);
    for (const SqlScript::Placeholder &placeholder : placeholders) {
        QCoreApplication::processEvents();
        Prompt::Question question;
        question.kind = placeholder.secret ? Prompt::Secret : Prompt::Text;
        question.title = QStringLiteral("MySQL Server: inicijalizacija lokacije");
        question.label = QStringLiteral("Unesi vrijednost variable:\r\n") + placeholder.label;
        question.value = placeholder.value;
        question.okText = QStringLiteral("potvrdi");
        const QString value = Prompt::ask(question).text;
        qCDebug(lcDatabase) << objectName() << "Sql variabla :" << placeholder.label << " postavljena na "
                            << (placeholder.secret ? maskedSecret(value) : value);
        if (placeholder.secret) {
            // The literal spells the secret out in hexadecimal: the statement log masks it as it does the text.
            secrets.append(value);
            secrets.append(SqlScript::secretLiteral(value));
            text = SqlScript::substituteSecret(text, placeholder.key, value);
        } else {
            text = SqlScript::substitute(text, placeholder.key, value);
        }
    }

    const QStringList statements = SqlScript::statements(text, delimiter);
    SqlQuery query(threadConnection());
    JobMonitor monitor;
    if (statements.size() > 1)
        monitor.startProgress(QStringLiteral("DB EXEC"), 1);
    monitor.startJob(QStringLiteral("Izvrsavanje upita"), statements.size());
    QByteArray pending;
    for (const QString &statement : statements) {
        monitor.nextTask();
        QCoreApplication::processEvents();
        const QString trimmed = statement.trimmed();
        if (trimmed.isEmpty())
            continue;
        pending.append(trimmed.toUtf8());
        if (SqlScript::cutInQuotes(pending)) {
            // The delimiter fell inside a quoted string: the next piece continues this statement.
            pending.append(';');
            continue;
        }
        const QString sql = QString::fromUtf8(pending.constData());
        const QString shown = SqlScript::masked(sql, secrets);
        if (query.exec(sql)) {
            qCDebug(lcDatabase) << objectName() << " Executed SQL: " << shown;
        } else {
            const QString error = SqlScript::masked(query.lastError().text(), secrets);
            qCCritical(lcDatabase) << objectName() << "Error executing query " << shown << error;
            if (firstError && failed == 0)
                *firstError = error;
            ++failed;
        }
        pending.clear();
    }
    if (!pending.isEmpty()) {
        qCCritical(lcDatabase) << objectName() << "Upit sa otvorenim navodnicima nije izvrsen"
                               << SqlScript::masked(QString::fromUtf8(pending), secrets);
        if (firstError && failed == 0)
            *firstError = QStringLiteral("Upit sa otvorenim navodnicima nije izvrsen");
        ++failed;
    }
    monitor.endProgress();
    return failed;
}

bool Baza::loadSchema(QSqlDatabase db)
{
    const QString fileName = scriptFolder + dbType + QStringLiteral(".sql");
    bool found = false;
    const QString text = readScript(fileName, &found);
    if (!found) {
        m_error = QStringLiteral("Skripta nije pronadjena ") + fileName;
        return false;
    }
    // One transaction instead of one per statement: the file is written once, not once per table.
    if (!beginTransaction(db)) {
        m_error = QStringLiteral("Transakcija nije zapoceta ") + db.lastError().text();
        return false;
    }
    QString error;
    const int failed = runScript(text, QStringLiteral(";"), &error);
    const bool committed = commitTransaction(db);
    if (failed > 0) {
        m_error = QStringLiteral("Sema baze nije ucitana: ") + error;
        return false;
    }
    if (!committed) {
        m_error = QStringLiteral("Sema baze nije potvrdjena: ") + db.lastError().text();
        return false;
    }
    return true;
}

QStringList Baza::scenarioNames()
{
    // The schema scripts and the sample rows that a scenario script loads beside itself are no installation.
    static const QStringList notScenarios { QStringLiteral("QMYSQL"), QStringLiteral("QSQLITE"),
                                            QStringLiteral("schema"), QStringLiteral("pos-sqlite-items") };
    QStringList names;
    const QFileInfoList files
        = QDir(scriptFolder).entryInfoList({ QStringLiteral("*.sql") }, QDir::Files | QDir::Readable);
    for (const QFileInfo &file : files) {
        const QString name = file.completeBaseName();
        if (!notScenarios.contains(name))
            names.append(name);
    }
    names.sort();
    return names;
}

bool Baza::dbInitScenario()
{
    Prompt::Question question;
    question.choices = scenarioNames();
    question.okText = QStringLiteral("potvrdi");
    question.cancelText = QStringLiteral("odustani");
    question.title = dbType + QStringLiteral(" Server: inicijalizacija");
    question.label = QStringLiteral("Unesi vrstu aplikacije");
    const Prompt::Answer answer = Prompt::ask(question);
    if (!answer.accepted)
        return false;
    const QString name = answer.text.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plain.match(name).hasMatch()) {
        qCWarning(lcDatabase) << objectName() << "Neispravno ime scenarija" << name;
        return true;
    }
    return dbExec(readScript(scriptFolder + name + QStringLiteral(".sql")), QStringLiteral(";"));
}

bool Baza::importDatabase()
{
    QFile file(dbName + QStringLiteral(".sql"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCCritical(lcDatabase) << objectName() << "greska prilikom importa baze" << file.errorString();
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    SqlQuery query(threadConnection());
    QString pending;
    int succeeded = 0;
    int failed = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        pending.append(line);
        if (!line.trimmed().endsWith(QLatin1Char(';')))
            continue;
        if (query.exec(pending)) {
            ++succeeded;
        } else {
            ++failed;
            qCCritical(lcDatabase) << objectName() << " Greska izvrsavanja upita \r\n"
                                   << pending << "\r\n"
                                   << query.lastError().text();
        }
        pending.clear();
    }
    qCDebug(lcDatabase) << objectName() << "izvseni upiti (uspjeli/neuspjeli) " << succeeded << "/" << failed;
    return true;
}

void Baza::migrate()
{
    SqlQuery query(threadConnection());
    QStringList versions;
    if (query.exec(QStringLiteral("select * from migration"))) {
        while (query.next())
            versions.append(query.value(QStringLiteral("version")).toString());
    }
    if (versions.contains(QStringLiteral("init")))
        return;
    bool found = false;
    const QString script = readScript(scriptFolder + QStringLiteral("schema.sql"), &found);
    if (!found) {
        // Recorded, it would never run once the script is there.
        qCCritical(lcDatabase) << objectName() << "Migracija init nije primijenjena, nema skripte";
        return;
    }
    dbExec(script, QStringLiteral(";"));
    query.prepare(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES (?, ?)"));
    query.addBindValue(QStringLiteral("init"));
    query.addBindValue(Clock::now().toSecsSinceEpoch());
    if (!query.exec())
        qCCritical(lcDatabase) << objectName() << "Greska upisa migracije" << query.lastError().text();
}

bool Baza::beginTransaction(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString name = db.connectionName();
    TransactionState state;
    {
        QMutexLocker lock(&s_mutex);
        state = s_transactions.value(name);
    }
    if (state.depth == 0) {
        {
            QMutexLocker lock(&s_mutex);
            s_commitUnknown.remove(name);
        }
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
    QMutexLocker lock(&s_mutex);
    s_transactions.insert(name, state);
    return true;
}

bool Baza::commitTransaction(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString name = db.connectionName();
    const TransactionState state = leaveLevel(name, false);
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
        {
            QMutexLocker lock(&s_mutex);
            s_commitUnknown.insert(name, s_sessions.value(name, 0));
        }
        qCWarning(lcDatabase) << objectName() << "Veza prekinuta pri potvrdi transakcije" << name << error.text();
        return false;
    }
    qCCritical(lcDatabase) << objectName() << "Transakcija nije potvrdjena, ponistavam" << name << error.text();
    db.rollback();
    return false;
}

bool Baza::isCommitUnknown(const QSqlDatabase &db)
{
    QMutexLocker lock(&s_mutex);
    return s_commitUnknown.contains(db.connectionName());
}

bool Baza::settleLostCommit(QSqlDatabase db)
{
    const QString name = db.connectionName();
    qint64 session = 0;
    {
        QMutexLocker lock(&s_mutex);
        session = s_commitUnknown.take(name);
    }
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
    const TransactionState state = leaveLevel(name, true);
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
    bool failed = false;
    {
        QMutexLocker lock(&s_mutex);
        const auto open = s_transactions.constFind(connection);
        if (open == s_transactions.constEnd()) {
            qCWarning(lcDatabase) << objectName() << "Nema otvorene transakcije za tacku povratka" << name;
            return false;
        }
        failed = open->failed;
    }
    SqlQuery query(db);
    if (!query.exec(QStringLiteral("SAVEPOINT ") + name)) {
        qCCritical(lcDatabase) << objectName() << "Tacka povratka nije postavljena" << name << query.lastError().text();
        return false;
    }
    QMutexLocker lock(&s_mutex);
    s_transactions[connection].savepoints.append(failed);
    return true;
}

bool Baza::endSavepoint(const QString &name, QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    const QString connection = db.connectionName();
    bool failedBefore = false;
    bool failed = false;
    {
        QMutexLocker lock(&s_mutex);
        auto open = s_transactions.find(connection);
        if (open == s_transactions.end() || open->savepoints.isEmpty()) {
            qCWarning(lcDatabase) << objectName() << "Nema tacke povratka" << name;
            return false;
        }
        failedBefore = open->savepoints.takeLast();
        failed = open->failed;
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
    QMutexLocker lock(&s_mutex);
    auto open = s_transactions.find(connection);
    if (open != s_transactions.end())
        open->failed = false;
    return false;
}

bool Baza::noteError(const QSqlDatabase &db, const QSqlError &error)
{
    const QString name = db.connectionName();
    {
        QMutexLocker lock(&s_mutex);
        s_statementErrors.insert(name, error);
    }
    if (db.driverName() != mysql)
        return false;
    if (error.nativeErrorCode() == QLatin1String("1213")) {
        // A deadlock: the server undid the transaction, and what follows would run without one.
        QMutexLocker lock(&s_mutex);
        auto open = s_transactions.find(name);
        if (open != s_transactions.end())
            open->failed = true;
        return false;
    }
    if (!isLostLink(error))
        return false;
    QMutexLocker lock(&s_mutex);
    s_lost.insert(name);
    // The server has rolled back what the transaction did: its outermost commit must fail.
    auto open = s_transactions.find(name);
    if (open != s_transactions.end())
        open->failed = true;
    return true;
}

QSqlError Baza::takeStatementError(const QSqlDatabase &db)
{
    QMutexLocker lock(&s_mutex);
    return s_statementErrors.take(db.connectionName());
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
    if (db.driverName() == sqlite) {
        // Constraint (also a trigger's abort) and datatype mismatch; the extended codes keep the primary in the low
        // byte.
        const int primary = code & 0xff;
        return primary == 19 || primary == 20;
    }
    if (db.driverName() == mysql) {
        // Keys, foreign keys, NOT NULL, values out of range or of the wrong kind, a trigger's SIGNAL, CHECK.
        static const int refusals[]
            = { 1048, 1062, 1216, 1217, 1264, 1292, 1364, 1366, 1406, 1451, 1452, 1644, 3819, 4025 };
        return std::find(std::begin(refusals), std::end(refusals), code) != std::end(refusals);
    }
    return false;
}

bool Baza::isLost(const QSqlDatabase &db)
{
    QMutexLocker lock(&s_mutex);
    return s_lost.contains(db.connectionName());
}

bool Baza::reopenIfLost(QSqlDatabase db)
{
    const QString name = db.connectionName();
    {
        QMutexLocker lock(&s_mutex);
        if (!s_lost.contains(name) || s_transactions.value(name).depth > 0)
            return false;
        s_lost.remove(name);
    }
    qCWarning(lcDatabase) << objectName() << "Veza sa serverom prekinuta, ponovo otvaram konekciju" << name;
    db.close();
    if (db.open()) {
        noteSession(db);
        return true;
    }
    qCCritical(lcDatabase) << objectName() << "Konekcija nije ponovo otvorena" << name << db.lastError().text();
    QMutexLocker lock(&s_mutex);
    s_lost.insert(name);
    return false;
}

int Baza::transactionDepth(QSqlDatabase db)
{
    if (!db.isValid())
        db = threadConnection();
    QMutexLocker lock(&s_mutex);
    return s_transactions.value(db.connectionName()).depth;
}
