#pragma once

#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlError;
class QSqlRelationalTableModel;

// The database manager: settings, the default connection, one connection per worker thread, the first-run
// creation of database, user and schema, the script runner, and the transactions open on each connection.
class Baza : public QObject
{
    Q_OBJECT

public:
    static Baza *instance();
    static Baza *one;

    static QString dbType;
    static QString dbHost;
    static QString dbName;
    static QString dbUsername;
    static QString dbScript;
    static bool dbInit;
    // The application user's password: never logged; errors that could quote it mask it.
    static QString dbPassword();
    static void setDbPassword(const QString &password);
    // Where the schema and scenario scripts are read from (the program's resources).
    static QString scriptFolder;
    // The installations whose scripts the script folder holds, by name, in alphabetical order: the names the
    // first start offers.
    static QStringList scenarioNames();
    // One editable model per table for the whole process, on the default connection.
    static QMap<QString, QSqlRelationalTableModel *> relationalTableModelMap;

    // An installation setting: the environment variable KASA_DB_<KEY>, else the key in group "database" of the
    // settings file (KASA_CONFIG, default "kasa.conf" in the working directory), else the fallback.
    static QString setting(const QString &key, const QString &fallback);
    // True for a name that may stand in a statement as a database or user name: letters, digits and "_".
    static bool isPlainName(const QString &name);
    // The calling thread's connection name: its native id in lowercase hexadecimal.
    static QString threadName();

    ~Baza() override;

    QSqlDatabase threadConnection();
    bool openThreadConnection();
    void closeThreadConnection();

    // Defined in bazatransactions.cpp, with what the manager notes of each connection kept in ConnectionStates.
    // Transactions are counted per connection: a begin inside an open transaction joins it, and only the
    // outermost commit ends it. A rollback inside marks the whole for rollback; the outer commit then undoes
    // everything and returns false. A failed commit is rolled back and returns false.
    // An invalid connection means the calling thread's connection.
    bool beginTransaction(QSqlDatabase db = QSqlDatabase());
    bool commitTransaction(QSqlDatabase db = QSqlDatabase());
    bool rollbackTransaction(QSqlDatabase db = QSqlDatabase());
    int transactionDepth(QSqlDatabase db = QSqlDatabase());
    // A savepoint inside the open transaction (name: a plain identifier). When the transaction is marked for
    // rollback after it, endSavepoint goes back to it and clears the mark, so that only that part is undone;
    // not after a lost link, whose transaction the server has already undone. beginSavepoint is false outside a
    // transaction; endSavepoint is false when something was undone or could not be.
    bool beginSavepoint(const QString &name, QSqlDatabase db = QSqlDatabase());
    bool endSavepoint(const QString &name, QSqlDatabase db = QSqlDatabase());

    // Notes a failure that broke the link to a MySQL server: the connection is reopened before its next
    // statement outside a transaction, and an open transaction on it fails as a whole. True for such a failure.
    // A deadlock, which the server answers by undoing the whole transaction, fails it too (false: the link holds).
    bool noteError(const QSqlDatabase &db, const QSqlError &error);
    // The error of the last statement that failed on the connection through SqlQuery, which is then forgotten.
    QSqlError takeStatementError(const QSqlDatabase &db);
    // True when the server refused the statement for what it holds or was given (a key, a foreign key, a NOT NULL
    // or CHECK constraint, a value of the wrong kind), with the link intact: the same statement would fail again.
    bool isRefusal(const QSqlDatabase &db, const QSqlError &error);
    // True while the connection is noted as lost.
    bool isLost(const QSqlDatabase &db);
    // Reopens a connection noted as lost, unless a transaction is still open on it. True when it reopened.
    bool reopenIfLost(QSqlDatabase db);
    // True after a commit that failed because the link broke, until the next transaction or settleLostCommit:
    // the server may have committed it all the same.
    bool isCommitUnknown(const QSqlDatabase &db);
    // Reopens the connection of such a commit and waits (bounded) until the server has ended the session that
    // was lost, so that what it committed is visible; false when that could not be told.
    bool settleLostCommit(QSqlDatabase db);

signals:
    void napraviTabele();

public slots:
    bool dbConnect();
    bool dbCreateUser();
    // The scripts, scenarios, import and migration are defined in bazascripts.cpp.
    bool dbExec(QString file, QString delimiter);
    bool dbExec(QString file);
    bool dbCreateDatabase();
    bool importDatabase();
    void migrate();
    bool dbDrop();
    bool dbConnectRoot();
    bool dbGrantUser();
    bool dbInitScenario();
    bool dbExecFile(QString fileName);
    void dbDropUser();
    void dbDropDatabase();
    bool dbConnect(QString name, QString type, QString host, QString database, QString username, QString password);
    void dumpConnectionNames();

    // Display names of tables, columns and values; defined in bazatables.cpp.
    QString trTableName(QString table);
    QString trFieldName(QString table, QString field);
    QString trFieldValue(QString table, QString field, QString value);
    QSqlRelationalTableModel *relationalTableModel(QString table);
    void detectRelations(QSqlRelationalTableModel *m_table);

public:
    // Why the last connection attempt failed beyond what the driver says (a schema that did not load).
    QString lastError() const { return m_error; }

private:
    Baza();

    static QString s_dbPassword;

    bool isMainThread() const;
    QSqlDatabase connectionOfThread();
    bool sharesDefaultConnection() const;
    bool openConnection(const QString &name, bool firstRun);
    QSqlDatabase registerConnection(const QString &name);
    bool runAdmin(const QString &statement, const QString &failure, const QStringList &secrets = QStringList());
    QString stringLiteral(const QString &text);
    QString identifier(const QString &name);
    // The script's text; *found (when given) tells whether the file could be read at all.
    static QString readScript(const QString &fileName, bool *found = nullptr);
    // Runs the statements; returns how many failed and puts the first failure's text in *firstError.
    int runScript(const QString &script, const QString &delimiter, QString *firstError);
    // The schema of a new SQLite database, in one transaction; false with the reason in m_error.
    bool loadSchema(QSqlDatabase db);

    QString m_error;
};
