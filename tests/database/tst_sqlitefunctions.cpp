/*
 * Checks that SQL functions give the answers the program expects: on SQLite NOW() follows the
 * program's Clock, and for each listed driver LOWER, UPPER, LIKE and MD5 treat the letters of the
 * language alike. A test first calls the fixture's open() and must return at once if that gives
 * false. It then runs its statement on the current thread's connection and compares the answer as
 * text. After each data row cleanup() resets the clock and closes the database, so neither carries
 * over.
 */
#include "core/clock.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

// The first column of the statement's first row as text, or the database's error text.
QString answer(const QString &statement, QSqlDatabase db)
{
    SqlQuery query(db);
    if (!query.exec(statement))
        return QStringLiteral("error: ") + query.lastError().text();
    if (!query.next())
        return QStringLiteral("no row");
    const QVariant value = query.value(0);
    // toString() turns SQL NULL into an empty string, so NULL gets a text of its own and a test
    // can tell the two apart.
    return value.isNull() ? QStringLiteral("NULL") : value.toString();
}

// Waiting for the thread lets the work write to the caller's local variables by reference, since
// they are read only after it has ended. The QThread is deleted after the wait because destroying
// a running one aborts the program.
void onWorker(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    thread->start();
    QVERIFY(thread->wait(20000));
    delete thread;
}

} // namespace

class TestSqliteFunctions : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> database;

    // The QSKIP and QFAIL macros contain a plain return, which a bool function cannot use. The
    // functions behind them are called directly instead; they record the result but do not leave
    // the test, so the caller has to act on false.
    bool open(const QString &driver)
    {
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        database.reset(new TestDatabase(driver));
        if (!database->open()) {
            QTest::qFail("the database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void cleanup()
    {
        Clock::reset();
        database.reset();
        TestDatabase::closeAll();
    }

    void nowIsTheProgramClock_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::newRow("local time") << QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58), Qt::LocalTime);
        QTest::newRow("new year") << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
        QTest::newRow("summer, milliseconds") << QDateTime(QDate(2026, 7, 15), QTime(12, 30, 5, 999), Qt::LocalTime);
        // In zones with European summer time the clocks go back at 01:00 UTC on this day, so 01:15
        // UTC falls in the local hour that occurs twice.
        QTest::newRow("given in UTC") << QDateTime(QDate(2026, 10, 25), QTime(1, 15, 0), Qt::UTC);
    }
    void nowIsTheProgramClock()
    {
        QFETCH(QDateTime, moment);
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Clock::setNow(moment);
        // The expected text is local time with the fraction cut off, not rounded: 12:30:05.999
        // becomes 12:30:05.
        const QString expected = moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(answer(QStringLiteral("SELECT NOW()"), Baza::instance()->threadConnection()), expected);

        // A worker thread has a connection of its own.
        QString onThread;
        onWorker([&]() {
            onThread = answer(QStringLiteral("SELECT NOW()"), Baza::instance()->threadConnection());
            // Qt allows a connection to be used only in the thread that made it, so the worker
            // closes its own before it ends.
            Baza::instance()->closeThreadConnection();
        });
        QCOMPARE(onThread, expected);

        // A connection closed and opened again gets the functions anew.
        QSqlDatabase::database().close();
        QCOMPARE(answer(QStringLiteral("SELECT NOW()"), Baza::instance()->threadConnection()), expected);

        // A stored time reads back as the clock's time, not as UTC.
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE stamp (id INTEGER PRIMARY KEY, at DATETIME)")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO stamp (at) VALUES (NOW())")));
        QCOMPARE(answer(QStringLiteral("SELECT at FROM stamp"), Baza::instance()->threadConnection()), expected);
    }

    void caseFolding_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        for (const auto &driver : TestDatabase::drivers()) {
            // Puts the driver's label before the row name, so the same case under two drivers can
            // be told apart in the results. The texts go through fromUtf8() because they hold
            // letters beyond ASCII.
            const auto row = [&](const char *name, const char *statement, const char *expected) {
                QTest::newRow(driver.first + name)
                    << driver.second << QString::fromUtf8(statement) << QString::fromUtf8(expected);
            };
            // SQLite's built-in LOWER and UPPER change ASCII letters alone and would leave Č, Ć,
            // Š, Ž and Đ as they were.
            row("lower", "SELECT LOWER('ČOKOLADA Ćevap ŠAL ŽVAKA ĐUMBIR abc')", "čokolada ćevap šal žvaka đumbir abc");
            row("upper", "SELECT UPPER('čokolada ćevap šal žvaka đumbir ABC')", "ČOKOLADA ĆEVAP ŠAL ŽVAKA ĐUMBIR ABC");
            row("lower of null", "SELECT LOWER(NULL)", "NULL");
            row("like, upper letter in the text", "SELECT 'Čokolada' LIKE 'čok%'", "1");
            row("like, upper letter in the pattern", "SELECT 'đumbir' LIKE '%ĐUM%'", "1");
            row("like, every letter", "SELECT 'ćšžđč' LIKE 'ĆŠŽĐČ'", "1");
            // The underscore stands for one character, not one byte: Š takes two bytes in UTF-8,
            // and a bytewise match would fail here.
            row("like, one character", "SELECT 'Šal' LIKE '_AL'", "1");
            row("like, no match", "SELECT 'Čokolada' LIKE 'šok%'", "0");
            row("like, longer pattern", "SELECT 'Čok' LIKE 'čoko'", "0");
            row("like, escaped percent", "SELECT '10% Š' LIKE '10!% š' ESCAPE '!'", "1");
            // With ! as the escape, the pattern means exactly "10%". If the percent still worked
            // as a wildcard, "100 Š" would match and the answer would be 1.
            row("like, escaped percent is literal", "SELECT '100 Š' LIKE '10!%' ESCAPE '!'", "0");
            row("like with null", "SELECT NULL LIKE 'a'", "NULL");
        }
    }
    void caseFolding()
    {
        QFETCH(QString, driver);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        if (!open(driver))
            return;
        QCOMPARE(answer(statement, Baza::instance()->threadConnection()), expected);
    }

    // A scenario stores its first user's password with MD5(): the file database must give the digest the
    // server gives and the login computes.
    void passwordDigest_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("password");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "ascii") << driver.second << QStringLiteral("vellido");
            QTest::newRow(driver.first + "letters of the language") << driver.second << QStringLiteral("Šifra-čđž 1");
            QTest::newRow(driver.first + "empty") << driver.second << QString(QLatin1String(""));
            // The password is it's followed by one backslash. A bare quote would end an SQL
            // literal, and MySQL by default reads a backslash in one as an escape, while SQLite
            // does not.
            QTest::newRow(driver.first + "quote and backslash") << driver.second << QStringLiteral("it's\\");
        }
    }
    void passwordDigest()
    {
        QFETCH(QString, driver);
        QFETCH(QString, password);
        if (!open(driver))
            return;
        SqlQuery query(Baza::instance()->threadConnection());
        // A scenario's secret reaches its script as the literal of its bytes.
        query.prepare(QStringLiteral("SELECT MD5(?), MD5(NULL), MD5(%1)").arg(SqlScript::secretLiteral(password)));
        query.addBindValue(password);
        QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
        const QString digest
            = QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
        // Columns 0 and 2 receive the same password by two routes, as a bound value and as a
        // literal in the text. Both must equal the lower-case hex digest of its UTF-8 bytes.
        QCOMPARE(query.value(0).toString(), digest);
        QVERIFY(query.value(1).isNull());
        QCOMPARE(query.value(2).toString(), digest);
    }
};

QTEST_MAIN(TestSqliteFunctions)
#include "tst_sqlitefunctions.moc"
