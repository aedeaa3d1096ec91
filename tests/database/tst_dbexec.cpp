/*
 * Runs SQL scripts through Baza and checks what reached the database and the log. A script comes
 * in as text, a file, a scenario name or a dump; ScriptedPrompt answers the questions for its
 * placeholders, and TestDatabase::value() reads back the rows. A failing statement does not make
 * dbExec() return false, so the tests count messages in LogCapture to tell success from failure.
 * The database has to be open before a script runs, and the prompt and log objects have to exist
 * before the call they observe.
 */
#include "database/baza.h"
#include "logcapture.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The script runner and its file, scenario and import forms, on both drivers where they differ.
class TestDbExec : public QObject
{
    Q_OBJECT

private slots:
    // Connections are closed both before and after a test. A failed check returns from the test
    // function at once, so the closing cannot be left to the test's own last lines.
    void init() { TestDatabase::closeAll(); }
    void cleanup() { TestDatabase::closeAll(); }

    // A placeholder is {{label~proposed value}}, and the whole text between the braces is its key.
    // "ID Kase~58" occurs twice and is asked once; "ID Kase~60" has the same label but is another
    // key and gets its own question. With {{!Naziv}} that makes three.
    void placeholdersAreAskedOncePerKey()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        ScriptedPrompt prompt;
        // Answers are used in the order of the questions: 7 replaces 58, the cancel leaves 60 as
        // it was, and "Kasa 1" goes to Naziv.
        prompt.answer(QStringLiteral("7")).cancel().answer(QStringLiteral("Kasa 1"));
        LogCapture log;
        QVERIFY(Baza::instance()->dbExec(
            QStringLiteral("INSERT INTO variable (id, name) VALUES ({{ID Kase~58}}, 'a{{ID Kase~58}}');\n"
                           "INSERT INTO variable (id, name) VALUES ({{ID Kase~60}}, '{{!Naziv}}');")));
        const QList<Prompt::Question> questions = prompt.questions();
        QCOMPARE(questions.size(), 3);
        QCOMPARE(questions.at(0).label, QStringLiteral("Unesi vrijednost variable:\r\nID Kase"));
        QCOMPARE(questions.at(0).value, QStringLiteral("58"));
        QCOMPARE(questions.at(0).title, QStringLiteral("MySQL Server: inicijalizacija lokacije"));
        QCOMPARE(questions.at(0).okText, QStringLiteral("potvrdi"));
        QCOMPARE(questions.at(0).kind, Prompt::Text);
        QCOMPARE(questions.at(1).value, QStringLiteral("60"));
        // The leading "!" belongs to the placeholder's syntax and is not shown in the label.
        QCOMPARE(questions.at(2).label, QStringLiteral("Unesi vrijednost variable:\r\nNaziv"));
        // A cancelled question keeps the proposed value.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM variable WHERE id = 7")).toString(),
                 QStringLiteral("a7"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM variable WHERE id = 60")).toString(),
                 QStringLiteral("Kasa 1"));
        QVERIFY(log.contains(QStringLiteral("Sql variabla :")));
    }

    void secretValuesNeverReachTheLog_data() { TestDatabase::driverRows(); }
    // The "*" in {{*Lozinka}} makes the question a secret one. The value still has to reach the
    // database unchanged, while the log may show just its length.
    void secretValuesNeverReachTheLog()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        ScriptedPrompt prompt;
        // One answer is enough for the four statements, as they share one key.
        prompt.answer(QStringLiteral("Skriveno-42"));
        LogCapture log;
        // The first and last statements succeed. The second fails on a missing table, and the
        // third fails because the secret stands where a table name belongs, so the value can come
        // back inside the server's own error text.
        QVERIFY(Baza::instance()->dbExec(
            QStringLiteral("INSERT INTO user (username, password_hash) VALUES ('admin', '{{*Lozinka}}');\n"
                           "INSERT INTO nema_tabele VALUES ('{{*Lozinka}}');\n"
                           "SELECT * FROM \"{{*Lozinka}}\";\n"
                           "INSERT INTO user (username, password_hash) VALUES ('admin2', 'x{{*Lozinka}}')")));
        QCOMPARE(prompt.questions().first().kind, Prompt::Secret);
        QCOMPARE(prompt.questions().first().label, QStringLiteral("Unesi vrijednost variable:\r\nLozinka"));
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT password_hash FROM user WHERE username = 'admin'")).toString(),
            QStringLiteral("Skriveno-42"));
        // The second failure's server text quotes the value itself.
        QCOMPARE(log.count(QStringLiteral("Error executing query"), QtCriticalMsg), 2);
        // "Skriveno-42" has 11 characters, and that count is logged in place of the value.
        QVERIFY(log.contains(QStringLiteral("<11 znakova>")));
        // The whole captured text is searched, so SQL, variable and error messages are covered
        // together.
        QVERIFY2(!log.text().contains(QStringLiteral("Skriveno-42")), qPrintable(log.text()));
    }

    // The semicolons inside BEGIN ... END must not split the body. DELIMITER is a command for the
    // client and not SQL, so the runner has to act on it and keep it from the server.
    void delimiterBlockRunsAsOneStatement_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("script");
        // The trigger fires for both inserts that follow and adds two records for each.
        QTest::newRow("sqlite trigger")
            << "QSQLITE"
            << "DELIMITER $$\n"
               "CREATE TRIGGER naziv AFTER INSERT ON variable BEGIN\n"
               "  INSERT INTO variable_record (variable_id, record_date) VALUES (NEW.id, 0);\n"
               "  INSERT INTO variable_record (variable_id, record_date) VALUES (NEW.id, 1);\n"
               "END$$\n"
               "DELIMITER ;\n"
               "INSERT INTO variable (name) VALUES ('a');\n"
               "INSERT INTO variable (name) VALUES ('b');\n";
        // The procedure is called twice and adds one variable and two records per call, the same
        // totals as the SQLite row.
        QTest::newRow("mysql procedure")
            << "QMYSQL"
            << "DELIMITER $$\n"
               "CREATE PROCEDURE dva(IN n VARCHAR(45))\n"
               "BEGIN\n"
               "  INSERT INTO variable (name) VALUES (n);\n"
               "  INSERT INTO variable_record (variable_id, record_date) VALUES (LAST_INSERT_ID(), NOW());\n"
               "  INSERT INTO variable_record (variable_id, record_date) VALUES (LAST_INSERT_ID(), NOW());\n"
               "END$$\n"
               "DELIMITER ;\n"
               "CALL dva('a');\n"
               "CALL dva('b');\n";
    }
    void delimiterBlockRunsAsOneStatement()
    {
        QFETCH(QString, driver);
        QFETCH(QString, script);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        LogCapture log;
        QVERIFY(Baza::instance()->dbExec(script));
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
        // Two variables with two records each give 2 and 4. A body cut at its first inner
        // semicolon would have failed or given other totals.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM variable")).toInt(), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM variable_record")).toInt(), 4);
    }

    void quotedDelimiterAndFailuresDoNotStopTheScript_data() { TestDatabase::driverRows(); }
    void quotedDelimiterAndFailuresDoNotStopTheScript()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The schema's own default 'return false;' proves the rejoined CREATE TABLE ran whole.
        QVERIFY(Baza::instance()->dbExec(
            QStringLiteral("INSERT INTO script (name, valid_from) VALUES ('s', '2020-01-01')")));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT script FROM script")).toString(),
                 QStringLiteral("return false;"));

        LogCapture log;
        // Five pieces are tried: 'a;b;c' goes in whole, the missing table fails without stopping
        // the rest, the comment travels with the insert of "d;e", and the last text is never sent
        // because its quote stays open. That gives two rows, one error, two executed statements
        // and one message about open quotes.
        QVERIFY(Baza::instance()->dbExec(QStringLiteral("INSERT INTO variable (name) VALUES ('a;b;c');\n"
                                                        "INSERT INTO ne_postoji (x) VALUES (1);\n"
                                                        "-- komentar ide uz sljedeci upit\n"
                                                        "INSERT INTO variable (name) VALUES (\"d;e\");\n"
                                                        "INSERT INTO variable (name) VALUES ('nezavrseno;")));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM variable")).toInt(), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM variable ORDER BY id LIMIT 1")).toString(),
                 QStringLiteral("a;b;c"));
        QCOMPARE(log.count(QStringLiteral("Error executing query"), QtCriticalMsg), 1);
        // The "Executed SQL" message is written for the two statements that succeeded, not for the
        // failed one.
        QCOMPARE(log.count(QStringLiteral(" Executed SQL: "), QtDebugMsg), 2);
        QCOMPARE(log.count(QStringLiteral("Upit sa otvorenim navodnicima nije izvrsen"), QtCriticalMsg), 1);
    }

    void progressOnlyForSeveralStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("progresses");
        QTest::addColumn<QString>("job");
        QTest::newRow("one statement") << "SELECT 1" << 0 << " 1  task(s)";
        QTest::newRow("two statements") << "SELECT 1;SELECT 2" << 1 << " 2  task(s)";
        // Blank pieces count as tasks: cutting "SELECT 1;\n;\n" at its two semicolons leaves the
        // query and two bare line breaks, which makes 3.
        QTest::newRow("lone semicolons count") << "SELECT 1;\n;\n" << 1 << " 3  task(s)";
    }
    void progressOnlyForSeveralStatements()
    {
        QFETCH(QString, script);
        QFETCH(int, progresses);
        QFETCH(QString, job);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        QVERIFY(Baza::instance()->dbExec(script));
        // The action line appears from two tasks up, while the job line and the closing line are
        // written once in either case.
        QCOMPARE(log.count(QStringLiteral("Starting action  \"DB EXEC\" 1  job(s)")), progresses);
        QCOMPARE(log.count(QStringLiteral("Starting joob  \"Izvrsavanje upita\"")), 1);
        QVERIFY2(log.contains(job), qPrintable(log.text()));
        QCOMPARE(log.count(QStringLiteral("kraj operacije.")), 1);
    }

    // A script that cannot be found is a warning and not a failure: the result is still true, so a
    // caller cannot learn from it that nothing ran.
    void missingFileRunsNothing()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        QVERIFY(Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/nema.sql")));
        QVERIFY(log.contains(QStringLiteral("Skripta nije pronadjena"), QtWarningMsg));
        QCOMPARE(log.count(QStringLiteral("Executed SQL")), 0);
    }

    // Just the cancelled row returns false. A bad name returns true, runs nothing and is told
    // apart by its log message. The objects column is the number of rows in the object table
    // afterwards, 8 when the scenario has run.
    void scenarioChoice_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QString>("logged");
        QTest::newRow("cancelled") << true << QString() << false << 0 << QString();
        QTest::newRow("scenario of the file database") << false << "sqlite" << true << 8 << " Executed SQL: ";
        // Blanks are trimmed before the name is used, so this row loads the same 8 objects.
        QTest::newRow("blanks around the name") << false << " sqlite " << true << 8 << " Executed SQL: ";
        // "none" is a valid choice that loads nothing, so it must not be treated like a misspelt
        // name.
        QTest::newRow("the empty installation") << false << "none" << true << 0 << QString();
        QTest::newRow("misspelt name runs nothing") << false << "sqlitee" << true << 0 << "Skripta nije pronadjena";
        // A name with path parts is refused as a name, with its own message. A misspelt one passes
        // that check and fails later, when its script is not found.
        QTest::newRow("path is no name") << false << "../sql/sqlite" << true << 0 << "Neispravno ime scenarija";
        QTest::newRow("empty name") << false << "" << true << 0 << "Neispravno ime scenarija";
    }
    void scenarioChoice()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(int, objects);
        QFETCH(QString, logged);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        ScriptedPrompt prompt;
        if (cancel)
            prompt.cancel();
        else
            prompt.answer(name);
        LogCapture log;
        QCOMPARE(Baza::instance()->dbInitScenario(), result);
        QCOMPARE(prompt.questions().first().cancelText, QStringLiteral("odustani"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM object")).toInt(), objects);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    void importRunsStatementsLineByLine()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // importDatabase() takes no path; it looks for a file named after Baza::dbName, so the
        // dump has to be written under exactly that name.
        QFile dump(Baza::dbName + QStringLiteral(".sql"));
        QVERIFY(dump.open(QIODevice::WriteOnly));
        // The first insert spans two lines and must be joined, and the second ends in a semicolon
        // followed by a blank. The insert into nema fails. After DELIMITER $$ the last insert
        // never meets its end mark, so it is not run and counts neither as good nor as failed: 2 /
        // 1.
        dump.write("-- dump\n"
                   "INSERT INTO variable (name)\n"
                   "VALUES ('a');\n"
                   "\n"
                   "INSERT INTO variable (name) VALUES ('b{{x}}'); \n"
                   "INSERT INTO nema (x) VALUES (1);\n"
                   "DELIMITER $$\n"
                   "INSERT INTO variable (name) VALUES ('bez kraja')\n");
        // Closing writes the buffered text to disk before the import opens the file itself.
        dump.close();
        ScriptedPrompt prompt;
        LogCapture log;
        QVERIFY(Baza::instance()->importDatabase());
        // Unlike dbExec(), the import asks no questions: {{x}} in a dump is data and must arrive
        // in the table as it stands.
        QCOMPARE(prompt.asked(), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT GROUP_CONCAT(name, ',') FROM variable")).toString(),
                 QStringLiteral("a,b{{x}}"));
        QVERIFY(log.contains(QStringLiteral("izvseni upiti (uspjeli/neuspjeli)  2 / 1")));
        QCOMPARE(log.count(QStringLiteral(" Greska izvrsavanja upita"), QtCriticalMsg), 1);

        // Removing the dump also sets up the second half, where a missing file makes the import
        // return false.
        QVERIFY(dump.remove());
        QVERIFY(!Baza::instance()->importDatabase());
        QVERIFY(log.contains(QStringLiteral("greska prilikom importa baze"), QtCriticalMsg));
    }

    // The second call must see that "init" is already recorded. The script's CREATE TABLE has no
    // IF NOT EXISTS, so running it again would fail on the existing table.
    void migrateRecordsInitOnce()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QTemporaryDir scripts;
        QFile schema(scripts.filePath(QStringLiteral("schema.sql")));
        QVERIFY(schema.open(QIODevice::WriteOnly));
        schema.write("CREATE TABLE stara (x int);\n");
        schema.close();
        // The folder is put directly in front of file names, so it has to end in a slash, as the
        // default does.
        Baza::scriptFolder = scripts.path() + QLatin1Char('/');
        // scriptFolder is static and shared by all tests. The guard restores it even when a check
        // returns early; otherwise later tests would look for scripts in a deleted temporary
        // folder.
        const auto restore = qScopeGuard([] { Baza::scriptFolder = QStringLiteral(":/sql/sql/"); });
        Baza::instance()->migrate();
        Baza::instance()->migrate();
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM migration WHERE version = 'init'")).toInt(),
                 1);
        // The exact time depends on the run, so just a lower bound is checked.
        QVERIFY(
            TestDatabase::value(QStringLiteral("SELECT apply_time FROM migration WHERE version = 'init'")).toLongLong()
            > 1500000000);
        QVERIFY(Baza::instance()->threadConnection().tables().contains(QStringLiteral("stara")));
    }
};

// Qt loads SQL drivers as plugins, which needs an application object, but no windows are shown
// here because ScriptedPrompt gives the answers.
QTEST_GUILESS_MAIN(TestDbExec)
#include "tst_dbexec.moc"
