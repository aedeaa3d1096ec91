/*
 * Runs Baza against real SQLite and MySQL databases: first start, migrations, connections per
 * thread, nested transactions, dropping and settings. A TestDatabase provides the database under
 * test, and the test then calls its open() or lets Baza::dbConnect() go through the first start,
 * with ScriptedPrompt answering the questions and LogCapture collecting the messages. Baza is one
 * instance with static settings such as scriptFolder, so init() and cleanup() close everything and
 * the tests that change the folder put it back. Tests that need a MySQL server are skipped when
 * none is enabled.
 */
#include "database/baza.h"
#include "database/sqlquery.h"
#include "logcapture.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

#include <sys/stat.h>

namespace {

// Every table each schema must create.
const QStringList commonTables { "access",
                                 "address",
                                 "cache",
                                 "card",
                                 "city",
                                 "collection",
                                 "collection_graph",
                                 "collection_item",
                                 "country",
                                 "delivery_type",
                                 "discount",
                                 "document",
                                 "document_item",
                                 "document_item_discount",
                                 "document_type",
                                 "fiscal_closure",
                                 "installment",
                                 "item",
                                 "item_barcode",
                                 "item_group",
                                 "item_log",
                                 "item_property",
                                 "item_stock",
                                 "measure",
                                 "migration",
                                 "object",
                                 "object_connection",
                                 "object_property",
                                 "payment",
                                 "payment_terminal",
                                 "payment_type",
                                 "property",
                                 "script",
                                 "sequence",
                                 "shift",
                                 "shift_user",
                                 "stock",
                                 "subject",
                                 "subject_graph",
                                 "subject_property",
                                 "tax",
                                 "ticket",
                                 "translation",
                                 "user",
                                 "variable",
                                 "variable_record" };
// The tests compare complete table lists, so a table added to a schema script has to be added to
// commonTables, or to one of these two lists when only one driver's schema has it.
const QStringList mysqlOnlyTables { "bank", "document_contact", "object_graph" };
const QStringList sqliteOnlyTables { "contact" };

// Sorted like the result of tablesOf(), because comparing two lists also compares their order.
QStringList expectedTables(const QString &driver)
{
    QStringList tables = commonTables + (driver == QLatin1String("QMYSQL") ? mysqlOnlyTables : sqliteOnlyTables);
    tables.sort();
    return tables;
}

QStringList tablesOf(QSqlDatabase db)
{
    QStringList tables = db.tables();
    tables.sort();
    return tables;
}

// A statement that yields no value gives -1, which no COUNT can return, so a failed query can't
// pass for an empty table.
int scalar(const QString &statement, QSqlDatabase db = QSqlDatabase())
{
    const QVariant value = TestDatabase::value(statement, db);
    return value.isValid() ? value.toInt() : -1;
}

// Waits for the thread to finish, so the work can write to the caller's locals by reference and
// the caller can read them afterwards without a lock. The work only records what it saw; the
// checks stay on the test's thread.
void onWorker(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    thread->start();
    QVERIFY(thread->wait(20000));
    delete thread;
}

} // namespace

class TestBaza : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestDatabase::closeAll(); }
    // Closing again after the test also covers one that returned early from a failed check with
    // its connections still open.
    void cleanup() { TestDatabase::closeAll(); }

    void firstRunOnSqliteCreatesTheFile()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        LogCapture log;
        {
            ScriptedPrompt prompt;
            // The one question of a first start on SQLite is which installation to load. The
            // answer is one of Baza::scenarioNames(), the same list the question offers as its
            // choices.
            prompt.answer(QStringLiteral("sqlite"));
            QVERIFY(Baza::instance()->dbConnect());
            QCOMPARE(prompt.asked(), 1);
            const Prompt::Question question = prompt.questions().first();
            QCOMPARE(question.title, QStringLiteral("QSQLITE Server: inicijalizacija"));
            QCOMPARE(question.label, QStringLiteral("Unesi vrstu aplikacije"));
            QCOMPARE(question.kind, Prompt::Text);
            QCOMPARE(question.choices, Baza::scenarioNames());
        }
        QVERIFY(QFile::exists(database.name()));
        QSqlDatabase db = Baza::instance()->threadConnection();
        QVERIFY(db.isOpen());
        QCOMPARE(tablesOf(db), expectedTables(QStringLiteral("QSQLITE")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM migration")), 0);
        // Rows in object show that the chosen installation was loaded on top of the bare schema,
        // while migration stays empty on SQLite.
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM object")) > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM object WHERE \"group\" IS NULL OR \"group\" = ''")), 0);
        QVERIFY(log.contains(QStringLiteral("Kreiram bazu is upita")));
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);

        // Closing everything stands for a restart of the program. The second connect finds the
        // file, asks nothing and keeps the rows.
        TestDatabase::closeAll();
        ScriptedPrompt again;
        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(again.asked(), 0);
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM object")) > 0);
    }

    // The file holds the users' password digests: it and its write-ahead log are the owner's only, whatever the
    // umask of the start lets through.
    void sqliteFilesAreTheOwnersOnly_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("database") << QString();
        QTest::newRow("write-ahead log") << QStringLiteral("-wal");
        QTest::newRow("shared memory") << QStringLiteral("-shm");
    }
    void sqliteFilesAreTheOwnersOnly()
    {
        QFETCH(QString, suffix);
        TestDatabase database(QStringLiteral("QSQLITE"));
        // With the mask at 0 the system takes no permission bits away, so 0600 can only come from
        // the mode the program itself sets. The mask belongs to the whole process, hence the
        // guard, which also restores it when a check below returns early.
        const mode_t before = ::umask(0);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        QVERIFY(database.open());
        // A write makes sure that the write-ahead log and the shared memory file exist by the time
        // they are examined.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV', 21)")));
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(database.name() + suffix).constData(), &status), 0);
        // The mask 0777 drops the file type bits and leaves the permissions of owner, group and
        // others.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    // A first start whose schema can't be loaded must fail as a whole: dbConnect() returns false
    // with the reason in lastError(), no question is asked and no database file stays behind.
    void brokenSchemaFailsTheFirstRun_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        QTest::newRow("script missing") << QByteArray() << "Skripta nije pronadjena";
        // The first statement succeeds and the second fails, so a table has already been made when
        // the load breaks off. The file must go all the same.
        QTest::newRow("statement fails") << QByteArray("CREATE TABLE prva (x int);\nNIJE SQL;\n")
                                         << "Sema baze nije ucitana";
    }

    void brokenSchemaFailsTheFirstRun()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QTemporaryDir scripts;
        // A null array, unlike an empty one, stands for no script at all, so the folder stays
        // empty.
        if (!script.isNull()) {
            QFile file(scripts.filePath(QStringLiteral("QSQLITE.sql")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(script);
        }
        Baza::scriptFolder = scripts.path() + QLatin1Char('/');
        // scriptFolder is static and would outlast this test. The guard puts the default back even
        // when a check returns early.
        const auto restore = qScopeGuard([] { Baza::scriptFolder = QStringLiteral(":/sql/sql/"); });
        LogCapture log;
        ScriptedPrompt prompt;
        QVERIFY(!Baza::instance()->dbConnect());
        QVERIFY2(Baza::instance()->lastError().startsWith(reason), qPrintable(Baza::instance()->lastError()));
        QVERIFY(log.contains(QStringLiteral("Greska kreiranja baze"), QtCriticalMsg));
        // No scenario on a database without its schema, and no file that would pass for a database next time.
        QCOMPARE(prompt.asked(), 0);
        QVERIFY(!QFile::exists(database.name()));
    }

    // The first start offers the installations the program carries, and no schema script or sample rows.
    void firstStartOffersTheInstallations()
    {
        const QStringList names = Baza::scenarioNames();
        for (const char *name : { "alpr", "collector", "none", "pos", "pos-sqlite", "sqlite", "tracktrace", "web2sms" })
            QVERIFY2(names.contains(QLatin1String(name)), name);
        for (const char *name : { "QMYSQL", "QSQLITE", "schema", "pos-sqlite-items" })
            QVERIFY2(!names.contains(QLatin1String(name)), name);
        // The names are shown to the user as the choices of a question, so their order counts as
        // well as their presence.
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
    }

    // The older schema runs once: its tables are made where they are missing, the ones there are left alone.
    void migrationRunsTheOlderSchemaOnce()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        // With one table gone, migrate() has something to make, while the other tables are already
        // there and must raise no error.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE `variable`")));
        LogCapture log;
        Baza::instance()->migrate();
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = 'init'")), 1);
        QVERIFY(tablesOf(Baza::instance()->threadConnection()).contains(QStringLiteral("variable")));
        // Exactly one row: the migration neither leaves it out nor adds it a second time.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM object WHERE path = '/log'")), 1);
        QCOMPARE(tablesOf(Baza::instance()->threadConnection()), expectedTables(QStringLiteral("QMYSQL")));

        // The second call finds 'init' recorded. The count stays 1 and the log stays free of query
        // errors.
        Baza::instance()->migrate();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = 'init'")), 1);
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
    }

    void migrationWithoutItsScriptIsNotRecorded()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        Baza::dbName = QStringLiteral(":memory:");
        ScriptedPrompt prompt;
        QVERIFY(Baza::instance()->dbConnect());
        QTemporaryDir empty;
        // The folder is swapped only after dbConnect(), which needs the real scripts to load the
        // schema. From here on migrate() finds no script.
        Baza::scriptFolder = empty.path() + QLatin1Char('/');
        const auto restore = qScopeGuard([] { Baza::scriptFolder = QStringLiteral(":/sql/sql/"); });
        LogCapture log;
        Baza::instance()->migrate();
        // The row marks a migration as done, so one that had no script to run must not leave it.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = 'init'")), 0);
        QVERIFY(log.contains(QStringLiteral("Migracija init nije primijenjena, nema skripte"), QtCriticalMsg));
    }

    void failedSqliteOpenNeverAsksForRoot()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        // SQLite creates a missing file but not missing folders, so this open is bound to fail.
        Baza::dbName = QDir(database.folder()).filePath(QStringLiteral("missing/folder/kasa.db"));
        LogCapture log;
        ScriptedPrompt prompt;
        QVERIFY(!Baza::instance()->dbConnect());
        // Logging in as root is a step for a MySQL server; a failed SQLite open has to end without
        // that question.
        QCOMPARE(prompt.asked(), 0);
        const auto failures = log.messages();
        bool found = false;
        for (const auto &message : failures) {
            // The critical message must carry the driver's own reason, not just the general text.
            // The word "open" is looked for in any letter case, because the wording belongs to the
            // driver.
            if (message.first == QtCriticalMsg
                && message.second.contains(QStringLiteral("Greska povezivanja sa serverom")))
                found = message.second.contains(QStringLiteral("open"), Qt::CaseInsensitive);
        }
        QVERIFY2(found, qPrintable(log.text()));
    }

    void memoryDatabaseKeepsItsSchema()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        Baza::dbName = QStringLiteral(":memory:");
        ScriptedPrompt prompt;
        QVERIFY(Baza::instance()->dbConnect());
        // The full table list shows that the schema is still there after the connect. Closing and
        // reopening the connection on the way would lose it, since a database in memory lives only
        // as long as its connection.
        QCOMPARE(tablesOf(Baza::instance()->threadConnection()), expectedTables(QStringLiteral("QSQLITE")));
        // The in-memory database is filled by the collector's installation, whose questions come first; the
        // password asked hidden is written nowhere.
        QVERIFY(prompt.asked() > 0);
        int secrets = 0;
        for (const Prompt::Question &question : prompt.questions())
            secrets += question.kind == Prompt::Secret ? 1 : 0;
        QCOMPARE(secrets, 1);
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM object")) > 0);
        // 2147483647 is the largest signed 32-bit number, with all 31 value bits set.
        QCOMPARE(scalar(QStringLiteral("SELECT flags FROM user WHERE username = 'morvant'")), 2147483647);

        // One database in memory has one connection: a worker gets none and says so.
        LogCapture log;
        // Starts as true, so the check below passes only if the worker really ran and got an
        // invalid connection.
        bool valid = true;
        // A second connection to ":memory:" would open another, empty database, so sharing the
        // data this way is not possible.
        onWorker([&]() { valid = Baza::instance()->threadConnection().isValid(); });
        QVERIFY(!valid);
        QVERIFY(log.contains(QStringLiteral("Baza u memoriji nema konekciju za nit"), QtCriticalMsg));
    }

    void firstRunOnMysqlCreatesDatabaseUserAndSchema()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        LogCapture log;
        {
            ScriptedPrompt prompt;
            // The answers are used in order. The first is a wrong root password, so the root
            // question comes a second time; the last picks the installation. That makes the three
            // questions counted below.
            prompt.answer(QStringLiteral("Pogresna-root-9")).answer(QString()).answer(QStringLiteral("none"));
            QVERIFY2(Baza::instance()->dbConnect(), qPrintable(log.text()));
            const QList<Prompt::Question> questions = prompt.questions();
            QCOMPARE(questions.size(), 3);
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(questions.at(i).kind, Prompt::Secret);
                QCOMPARE(questions.at(i).title, QStringLiteral("MySQL Server: prijava root korisnika"));
                QCOMPARE(questions.at(i).label, QStringLiteral("Unesi loziknu za root korisnika"));
                QCOMPARE(questions.at(i).okText, QStringLiteral("potvrdi"));
                QCOMPARE(questions.at(i).cancelText, QStringLiteral("odustani"));
            }
            QCOMPARE(questions.at(2).title, QStringLiteral("QMYSQL Server: inicijalizacija"));
        }
        // Read over the root connection, independently of the connection that dbConnect() has just
        // made.
        QSqlQuery schema(TestDatabase::rootConnection());
        QVERIFY(schema.exec(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                                           "information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                                .arg(database.name())));
        QVERIFY(schema.next());
        QVERIFY(schema.value(0).toString().startsWith(QStringLiteral("utf8")));
        // Servers differ in whether they call the character set utf8 or utf8mb3, so the pattern
        // accepts the collation under both names.
        QVERIFY(
            QRegularExpression(QStringLiteral("^utf8(mb3)?_general_ci$")).match(schema.value(1).toString()).hasMatch());

        QSqlDatabase db = Baza::instance()->threadConnection();
        QCOMPARE(tablesOf(db), expectedTables(QStringLiteral("QMYSQL")));
        // Versions in this range are timestamps of equal length, so comparing them as text also
        // orders them by time. The bound on apply_time rules out rows with a zero or unset time.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version BETWEEN '20170710170324' AND "
                                       "'20180423153727' AND apply_time > 1500000000")),
                 17);
        // The same 17 without the range: a new database records the dated migrations as applied
        // and holds no other row, such as 'init'.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM migration")), 17);
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);

        // The application user is logged in, works in its database and cannot hand rights on.
        QSqlQuery query(db);
        // CURRENT_USER() names the account the server matched, not the name given at login, so the
        // host part is checked too.
        QVERIFY(query.exec(QStringLiteral("SELECT CURRENT_USER()")) && query.next());
        QCOMPARE(query.value(0).toString(), database.user() + QStringLiteral("@localhost"));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO subject (name) VALUES ('Market')")));
        // Passing rights on needs the grant option, which this account must lack even for its own
        // database.
        QVERIFY(!query.exec(QStringLiteral("GRANT SELECT ON `%1`.* TO 'root'@'localhost'").arg(database.name())));
        // Nor do its rights reach beyond that database, even to one whose name merely begins the
        // same.
        QVERIFY(!query.exec(QStringLiteral("CREATE DATABASE `%1x`").arg(database.name())));

        // Secrets never reach the log.
        QVERIFY(!log.text().contains(Baza::dbPassword()));
        QVERIFY(!log.text().contains(QStringLiteral("Pogresna-root-9")));
        // The refused login did reach the log, so the missing passwords are not just the result of
        // an empty log.
        QVERIFY(log.contains(QStringLiteral("Access denied"), QtCriticalMsg));

        // On the next start the user and the database exist, so neither the root password nor the
        // installation is asked for.
        TestDatabase::closeAll();
        ScriptedPrompt again;
        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(again.asked(), 0);
    }

    void cancelledScenarioLeavesTheDatabase()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        LogCapture log;
        {
            ScriptedPrompt prompt;
            // The root question is answered and the choice of installation cancelled, so the
            // connect fails after the schema has been made.
            prompt.answer(QString()).cancel();
            QVERIFY(!Baza::instance()->dbConnect());
            QCOMPARE(prompt.asked(), 2);
        }
        QVERIFY(log.contains(QStringLiteral("Greska povezivanja sa serverom"), QtCriticalMsg));
        // The complete set of tables is still there: cancelling the second question does not undo
        // what was done before it.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'")
                            .arg(database.name()),
                        TestDatabase::rootConnection()),
                 expectedTables(QStringLiteral("QMYSQL")).size());

        // The user was made, so the next start opens the database without asking.
        TestDatabase::closeAll();
        // The cancelled question is not repeated either: a database that opens counts as set up.
        ScriptedPrompt again;
        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(again.asked(), 0);
    }

    void cancelledRootLoginFails()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        ScriptedPrompt prompt;
        // Cancelled at the first question, before anything could be made on the server, so no
        // database of this name may exist afterwards.
        prompt.cancel();
        QVERIFY(!Baza::instance()->dbConnect());
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                            .arg(database.name()),
                        TestDatabase::rootConnection()),
                 0);
    }

    // A database or user name can't be bound as a parameter of a statement, so it is spliced into
    // the text. isPlainName() decides which names may go there: here letters, digits and
    // underscores pass, while quotes, blanks and punctuation do not.
    void namesSplicedIntoStatementsMustBePlain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("letters digits underscore") << "kasa_01" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("backtick") << "a`b" << false;
        QTest::newRow("quote") << "a'b" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("semicolon") << "a;DROP" << false;
        QTest::newRow("dash") << "a-b" << false;
        // MySQL allows identifiers of up to 64 characters; this one is a single character over.
        QTest::newRow("too long") << QString(65, QLatin1Char('a')) << false;
    }
    void namesSplicedIntoStatementsMustBePlain()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(Baza::isPlainName(name), plain);
    }

    void badDatabaseNameIsRefusedBeforeAnyStatement()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        // The backtick would end the quoted identifier and turn the rest of the name into
        // statements of its own. The log message checked below shows that it was the name that
        // stopped the connect.
        Baza::dbName = QStringLiteral("x`; DROP DATABASE mysql; --");
        LogCapture log;
        ScriptedPrompt prompt;
        prompt.answer(QString());
        QVERIFY(!Baza::instance()->dbConnect());
        QVERIFY(log.contains(QStringLiteral("Ime baze nije dozvoljeno"), QtCriticalMsg));
        // The server's own database is still there, so no part of the name was run.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'mysql'"),
                        TestDatabase::rootConnection()),
                 1);
    }

    void workerThreadsGetConnectionsOfTheirOwn_data() { TestDatabase::driverRows(); }
    void workerThreadsGetConnectionsOfTheirOwn()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The main thread works on Qt's default connection; the workers below get connections
        // named after their threads.
        QCOMPARE(Baza::instance()->threadConnection().connectionName(),
                 QString::fromLatin1(QSqlDatabase::defaultConnection));

        // Carries a worker's findings back to the test's thread, where they are checked. The
        // starting values count as failures, so a thread that didn't get that far can't pass.
        struct Seen
        {
            QString expected;
            QString name;
            bool open = false;
            int rows = -1;
        };
        Seen first;
        Seen second;
        auto work = [](Seen *seen, bool close) {
            seen->expected = Baza::threadName();
            QSqlDatabase db = Baza::instance()->threadConnection();
            seen->name = db.connectionName();
            seen->open = db.isOpen();
            seen->rows = scalar(QStringLiteral("SELECT COUNT(*) FROM object"), db);
            // Qt expects no copy of a connection to be held when it is removed, so the local
            // handle is let go before the close.
            db = QSqlDatabase();
            if (close)
                Baza::instance()->closeThreadConnection();
        };
        LogCapture log;
        // One worker closes its connection itself and the other simply ends. Both connections must
        // be gone afterwards.
        QThread *one = QThread::create(work, &first, true);
        QThread *two = QThread::create(work, &second, false);
        one->start();
        two->start();
        QVERIFY(one->wait(20000));
        QVERIFY(two->wait(20000));
        delete one;
        delete two;

        const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
        for (const Seen &seen : { first, second }) {
            QCOMPARE(seen.name, seen.expected);
            QVERIFY(hex.match(seen.name).hasMatch());
            QVERIFY(seen.open);
            // 0 means that the table is there and empty. A worker that had landed in some other
            // database without the table would give -1.
            QCOMPARE(seen.rows, 0);
        }
        QVERIFY(first.name != second.name);
        // One warning per thread: each connection is made on the first request from its thread.
        QCOMPARE(log.count(QStringLiteral("Nit nema svoju db konekciju, kreiram novu"), QtWarningMsg), 2);
        // Ended threads leave no connection behind, closed or not.
        QVERIFY(!QSqlDatabase::contains(first.name));
        QVERIFY(!QSqlDatabase::contains(second.name));
        // The workers' connections came and went without closing the main one.
        QVERIFY(Baza::instance()->threadConnection().isOpen());
    }

    // Opening or closing a thread's connection twice is harmless: the second call leaves one
    // warning in the log and changes nothing. On the main thread closeThreadConnection() does no
    // more than warn.
    void openingTwiceAndClosingTheMainConnection_data() { TestDatabase::driverRows(); }
    void openingTwiceAndClosingTheMainConnection()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        LogCapture log;
        bool firstOpen = false;
        bool secondOpen = false;
        int connections = 0;
        onWorker([&]() {
            // Taken inside the worker, because the name depends on the thread that asks for it.
            const QString name = Baza::threadName();
            firstOpen = Baza::instance()->openThreadConnection();
            // Returns true as well, since the caller does have an open connection. The count below
            // shows that no second one was added under the name.
            secondOpen = Baza::instance()->openThreadConnection();
            connections = QSqlDatabase::connectionNames().count(name);
            Baza::instance()->closeThreadConnection();
            Baza::instance()->closeThreadConnection();
        });
        QVERIFY(firstOpen);
        QVERIFY(secondOpen);
        QCOMPARE(connections, 1);
        QCOMPARE(log.count(QStringLiteral("Konekcija za nit vec postoji"), QtWarningMsg), 1);
        QCOMPARE(log.count(QStringLiteral("Zatvaram konekciju za nit..."), QtDebugMsg), 1);
        QCOMPARE(log.count(QStringLiteral("Konekcija za nit NE postoji"), QtWarningMsg), 1);

        Baza::instance()->closeThreadConnection();
        QCOMPARE(log.count(QStringLiteral("Pokrenuto zatvaranje glavne konekcije, greska??"), QtWarningMsg), 1);
        // The argument false keeps database() from opening the connection itself, which would hide
        // that it had been closed.
        QVERIFY(QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen());
    }

    // Inner transactions join the outermost one, and only its commit writes anything. A rollback
    // at an inner level condemns the whole transaction, unless a savepoint encloses that level;
    // then only the part since the savepoint is lost.
    void nestedTransactionsHaveOneOwner_data() { TestDatabase::driverRows(); }
    void nestedTransactionsHaveOneOwner()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        struct Case
        {
            const char *name;
            const char *steps; // b begin, i insert, c commit, r rollback, s savepoint, e end of the savepoint
            const char *results; // what each b, c, r, s and e returned
            int rows;
        };
        // Trace of "bibirc": two begins and two inserts, the inner rollback returns 1, then the
        // outer commit returns 0 because the transaction is already condemned, which leaves 0
        // rows. In "bisbirec" the same rollback lies inside a savepoint: ending that returns 0 and
        // drops the second row, and the commit returns 1 and keeps the first.
        const Case cases[] = {
            { "inner commit joins the outer", "bibicc", "1111", 2 },
            { "inner rollback undoes everything", "bibirc", "1110", 0 },
            { "outer rollback undoes the inner commit", "bibicr", "1111", 0 },
            { "second transaction after a failed one", "bbrcbic", "111011", 1 },
            { "commit without begin", "ic", "0", 1 },
            { "rollback without begin", "ir", "0", 1 },
            { "savepoint undoes only the part that failed", "bisbirec", "111101", 1 },
            { "savepoint without failure keeps its part", "bisiec", "1111", 2 },
            { "failure before the savepoint stays", "bibrsiec", "111100", 0 },
            { "savepoint outside a transaction", "sie", "00", 1 },
        };
        Baza *baza = Baza::instance();
        QSqlDatabase db = baza->threadConnection();
        QSqlQuery query(db);
        for (const Case &c : cases) {
            // Each case ends at depth 0, so this runs outside a transaction and the next case
            // starts with an empty table.
            QVERIFY(query.exec(QStringLiteral("DELETE FROM variable")));
            QString got;
            // The depth the test expects, counted separately from Baza. It stops at 0, because a
            // commit or rollback without a begin must not take it below.
            int depth = 0;
            for (const char *step = c.steps; *step; ++step) {
                switch (*step) {
                case 'b':
                    got += baza->beginTransaction() ? '1' : '0';
                    ++depth;
                    break;
                case 'c':
                    got += baza->commitTransaction() ? '1' : '0';
                    depth = qMax(0, depth - 1);
                    break;
                case 'r':
                    got += baza->rollbackTransaction() ? '1' : '0';
                    depth = qMax(0, depth - 1);
                    break;
                case 's':
                    // Savepoints leave the depth alone: they mark a place within the transaction
                    // and open no level of their own.
                    got += baza->beginSavepoint(QStringLiteral("part")) ? '1' : '0';
                    break;
                case 'e':
                    got += baza->endSavepoint(QStringLiteral("part")) ? '1' : '0';
                    break;
                case 'i':
                    // The name uses the number of results so far, which differs between two
                    // inserts of a case: in "bibicc" they are v1 and v2.
                    QVERIFY(query.exec(QStringLiteral("INSERT INTO variable (name) VALUES ('v%1')").arg(got.size())));
                    break;
                }
                // Compared after every step, so a wrong depth is caught where it arises and not
                // just at the end of the case.
                QVERIFY2(baza->transactionDepth() == depth, c.name);
            }
            QVERIFY2(got == QLatin1String(c.results), c.name);
            // Read on the same connection. Rows inserted outside a transaction are committed at
            // once, which is why "ir" still has 1 row after its refused rollback.
            QVERIFY2(scalar(QStringLiteral("SELECT COUNT(*) FROM variable"), db) == c.rows, c.name);
        }
    }

    void failedCommitIsRolledBack()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        Baza *baza = Baza::instance();
        QSqlQuery query(baza->threadConnection());
        // SQLite leaves foreign keys unchecked unless told otherwise, and ignores this setting
        // inside a transaction, so it comes before the begin.
        QVERIFY(query.exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY)")));
        // A deferred key is checked at the commit. The insert of 99 therefore succeeds without a
        // matching row, and the commit is what fails.
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE c (p_id INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED)")));
        LogCapture log;
        QVERIFY(baza->beginTransaction());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO c VALUES (99)")));
        // SQLite keeps the transaction open after such a commit, so it has to be rolled back
        // before the connection can begin another.
        QVERIFY(!baza->commitTransaction());
        QVERIFY(log.contains(QStringLiteral("Transakcija nije potvrdjena, ponistavam"), QtCriticalMsg));
        QCOMPARE(baza->transactionDepth(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM c")), 0);
        // A fresh begin and commit show that the connection was not left inside the failed
        // transaction.
        QVERIFY(baza->beginTransaction());
        QVERIFY(baza->commitTransaction());
    }

    // Every commit is synced to the file's write-ahead log before it returns; another connection reads it at once.
    void fileDatabaseSyncsEveryCommit()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QCOMPARE(TestDatabase::value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // 2 is FULL. In write-ahead mode the lower setting NORMAL does not sync at each commit, so
        // a power cut could lose the latest ones.
        QCOMPARE(scalar(QStringLiteral("PRAGMA synchronous")), 2);
        Baza *baza = Baza::instance();
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY, v INT)")));
        QVERIFY(baza->beginTransaction());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO c (v) VALUES (7)")));
        QVERIFY(baza->commitTransaction());
        {
            // The second connection lives in a block of its own, so that its handle is gone before
            // removeDatabase(), which warns about connections still in use.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            other.setDatabaseName(database.name());
            QVERIFY(other.open());
            QCOMPARE(scalar(QStringLiteral("SELECT v FROM c"), other), 7);
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }

    void dropOnSqliteRemovesTheFileWithoutRoot()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY)")));
        // Another connection still open keeps the write-ahead log in place past the drop's own close.
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(database.name());
            QVERIFY(other.open());
            // Giving the statement to the constructor runs it at once. The write goes through the
            // second connection, which stays open during the drop.
            QSqlQuery(QStringLiteral("INSERT INTO c (id) VALUES (1)"), other);
            QVERIFY(QFile::exists(database.name() + QStringLiteral("-wal")));
            ScriptedPrompt prompt;
            // The drop tests for both drivers expect false although the database is gone, so the
            // result does not tell whether the drop worked; the checks after it do.
            QVERIFY(!Baza::instance()->dbDrop());
            QCOMPARE(prompt.asked(), 0);
            QVERIFY(!QFile::exists(database.name()));
            // Nor its write-ahead log.
            QVERIFY(!QFile::exists(database.name() + QStringLiteral("-wal")));
            QVERIFY(!QFile::exists(database.name() + QStringLiteral("-shm")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void dropOnMysqlRemovesUserAndDatabase()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        ScriptedPrompt prompt;
        // Unlike on SQLite, dropping here asks one question, for the root login, since the
        // application's user has no say over accounts.
        prompt.answer(QString());
        QVERIFY(!Baza::instance()->dbDrop());
        QCOMPARE(prompt.asked(), 1);
        QSqlDatabase root = TestDatabase::rootConnection();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                            .arg(database.name()),
                        root),
                 0);
        // Looked up by user name alone, so an account left under some other host would count too.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = '%1'").arg(database.user()), root),
                 0);
    }

    void namedConnectionWithItsOwnSettings()
    {
        QTemporaryDir dir;
        LogCapture log;
        Baza *baza = Baza::instance();
        // The settings are passed in, so this connection stands beside the default one under its
        // own name and needs no TestDatabase.
        QVERIFY(baza->dbConnect(QStringLiteral("izvjestaji"), QStringLiteral("QSQLITE"), QString(),
                                dir.filePath(QStringLiteral("r.db")), QString(), QString()));
        QVERIFY(QSqlDatabase::database(QStringLiteral("izvjestaji"), false).isOpen());
        QVERIFY(log.contains(QStringLiteral("Otvorena konekcija "), QtDebugMsg));
        // The folder does not exist, so the open fails. The failure has to be logged without the
        // password that was passed.
        QVERIFY(!baza->dbConnect(QStringLiteral("losa"), QStringLiteral("QSQLITE"), QString(),
                                 dir.filePath(QStringLiteral("nema/r.db")), QString(), QStringLiteral("tajna-33")));
        QVERIFY(log.contains(QStringLiteral("Greska otvaranja konekcije "), QtWarningMsg));
        QVERIFY(!log.text().contains(QStringLiteral("tajna-33")));
    }

    // The rows give the order of precedence: the environment variable first, then the settings
    // file, then the default the caller passes.
    void settingsComeFromEnvironmentThenFile_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << QByteArray() << QString() << "vellido";
        QTest::newRow("settings file") << QByteArray() << "iz-datoteke"
                                       << "iz-datoteke";
        QTest::newRow("environment wins") << QByteArray("iz-okruzenja") << "iz-datoteke"
                                          << "iz-okruzenja";
    }
    void settingsComeFromEnvironmentThenFile()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kasa.conf"));
        if (!file.isEmpty()) {
            QFile conf(path);
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[database]\npassword=" + file.toUtf8() + "\n");
        }
        // Points Baza at this test's own file, so the settings of the machine play no part. In the
        // "default" row the file is not written and the path leads nowhere.
        qputenv("KASA_CONFIG", path.toUtf8());
        // A null value means that the variable is not set at all, which differs from one that is
        // set but empty.
        if (environment.isNull())
            qunsetenv("KASA_DB_PASSWORD");
        else
            qputenv("KASA_DB_PASSWORD", environment);
        QCOMPARE(Baza::setting(QStringLiteral("password"), QStringLiteral("vellido")), expected);
        qunsetenv("KASA_DB_PASSWORD");
        qunsetenv("KASA_CONFIG");
    }
};

QTEST_GUILESS_MAIN(TestBaza)
#include "tst_baza.moc"
