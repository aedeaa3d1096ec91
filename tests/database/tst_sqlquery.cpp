/*
 * Checks how SqlQuery treats connections, constructor statements and bound dates. It reports an
 * invalid connection on a worker thread, runs a statement given to its constructor at once, and
 * stores date-times as one fixed text form. initTestCase() opens an in-memory SQLite database as
 * the default connection, and the main-thread tests share it, so tables outlive the test that made
 * them and the date tests empty theirs before use. A worker cannot use that connection and needs a
 * named one of its own.
 */
#include "database/baza.h"
#include "database/sqlquery.h"
#include "logcapture.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <QThread>

#include <functional>

class TestSqlQuery : public QObject
{
    Q_OBJECT

private:
    // Runs the work on a new thread and waits for it.
    static void onWorker(const std::function<void()> &work)
    {
        QThread *thread = QThread::create(work);
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
    }

private slots:
    void initTestCase()
    {
        Baza::instance();
        // Without a name this becomes the default connection, which a SqlQuery built without one
        // uses. An in-memory database exists only as long as its connection is open, so it stays
        // open for the whole run.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
    }

    void connectionCheck_data()
    {
        QTest::addColumn<bool>("worker");
        // 1 picks the constructor taking a text and a connection, 2 the one taking a connection
        // alone. The logged message ends with the same number.
        QTest::addColumn<int>("constructor");
        QTest::addColumn<bool>("validConnection");
        QTest::addColumn<QString>("expected");

        // On the main thread an invalid connection goes unreported; the same two cases on a worker
        // are logged.
        QTest::newRow("main thread, no connection, first") << false << 1 << false << QString();
        QTest::newRow("main thread, no connection, second") << false << 2 << false << QString();
        QTest::newRow("worker, no connection, first") << true << 1 << false << "Invalid Database Connection 1 ";
        QTest::newRow("worker, no connection, second") << true << 2 << false << "Invalid Database Connection 2 ";
        QTest::newRow("worker, own connection, first") << true << 1 << true << QString();
        QTest::newRow("worker, own connection, second") << true << 2 << true << QString();
        QTest::newRow("main thread, valid connection") << false << 1 << true << QString();
    }
    void connectionCheck()
    {
        QFETCH(bool, worker);
        QFETCH(int, constructor);
        QFETCH(bool, validConnection);
        QFETCH(QString, expected);

        LogCapture log;
        auto build = [&]() {
            const QString name = QStringLiteral("own-%1").arg(Baza::threadName());
            {
                // The inner block makes sure that the handle and the query are destroyed before
                // removeDatabase(); Qt warns that the connection is still in use if either is
                // left.
                QSqlDatabase db;
                if (validConnection) {
                    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                    db.setDatabaseName(QStringLiteral(":memory:"));
                    db.open();
                }
                if (constructor == 1)
                    SqlQuery query(QString(), db);
                else
                    SqlQuery query(db);
            }
            if (validConnection)
                QSqlDatabase::removeDatabase(name);
        };
        if (worker)
            onWorker(build);
        else
            build();
        const int found = log.count(QStringLiteral("Invalid Database Connection"));
        if (expected.isEmpty()) {
            QCOMPARE(found, 0);
        } else {
            // The first count takes the message with either number, so a second report from the
            // other constructor would show up. The next line then checks the number and the
            // critical level.
            QCOMPARE(found, 1);
            QCOMPARE(log.count(expected, QtCriticalMsg), 1);
        }
    }

    void statementInConstructorRunsAtOnce()
    {
        {
            SqlQuery create(QStringLiteral("CREATE TABLE t (a INTEGER)"));
            QVERIFY(create.isActive());
        }
        SqlQuery insert;
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        SqlQuery count(QStringLiteral("SELECT COUNT(*) FROM t"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
        insert.addBindValue(2);
        QVERIFY(insert.exec());
        QVERIFY(count.exec(QStringLiteral("SELECT SUM(a) FROM t")));
        QVERIFY(count.next());
        // The table holds the 1 inserted directly and the 2 inserted through the placeholder, so
        // the sum is 3. Both query objects were reused for a second statement without being
        // rebuilt.
        QCOMPARE(count.value(0).toInt(), 3);
    }

    void datesAreStoredInOneForm_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");

        const QDateTime withMilliseconds(QDate(2026, 12, 19), QTime(10, 14, 6, 530));
        QTest::newRow("positional, with milliseconds")
            << "INSERT INTO dated VALUES (?)" << QVariant(withMilliseconds) << QVariant("2026-12-19 10:14:06");
        QTest::newRow("named, whole seconds")
            << "INSERT INTO dated VALUES (:at)" << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
            << QVariant("2026-01-02 03:04:05");
        // Where local time is an hour ahead of UTC, 09:14:06.530 UTC is bound here and 10:14:06
        // must be stored.
        QTest::newRow("a UTC time as local time")
            << "INSERT INTO dated VALUES (?)" << QVariant(withMilliseconds.toUTC())
            << QVariant(withMilliseconds.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The variant has the DateTime type but no value. It must reach the table as NULL, not as
        // an empty text.
        QTest::newRow("no time stays null")
            << "INSERT INTO dated VALUES (?)" << QVariant(QVariant::DateTime) << QVariant();
        // The value is bound once but stands in two places. If the second were left NULL, the
        // WHERE would drop the row and the read below would find nothing.
        QTest::newRow("a name used twice")
            << "INSERT INTO dated SELECT :at WHERE :at IS NOT NULL"
            << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6))) << QVariant("2026-01-02 03:04:05");
        // Only date-times are brought to the long form; a plain QDate must not gain a midnight
        // time.
        QTest::newRow("a date stays a date")
            << "INSERT INTO dated VALUES (?)" << QVariant(QDate(2026, 12, 19)) << QVariant("2026-12-19");
    }
    void datesAreStoredInOneForm()
    {
        QFETCH(QString, statement);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);

        QVERIFY(SqlQuery().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS dated (at DATETIME)")));
        QVERIFY(SqlQuery().exec(QStringLiteral("DELETE FROM dated")));
        SqlQuery insert;
        QVERIFY(insert.prepare(statement));
        if (statement.contains(QLatin1String(":at")))
            insert.bindValue(QStringLiteral(":at"), value);
        else
            insert.bindValue(0, value);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        SqlQuery read(QStringLiteral("SELECT at, typeof(at) FROM dated"));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).isNull(), stored.isNull());
        if (!stored.isNull()) {
            QCOMPARE(read.value(0).toString(), stored.toString());
            // A DATETIME column has numeric affinity in SQLite, which turns number-like text into
            // a number. The date text is not one, so typeof() must still answer "text".
            QCOMPARE(read.value(1).toString(), QStringLiteral("text"));
        }
    }

    void storedDatesCompareAsTimes()
    {
        // Text comparison is the only one SQLite makes: a time written by NOW() and one bound from Qt order as the
        // instants they are.
        QVERIFY(SqlQuery().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS dated (at DATETIME)")));
        QVERIFY(SqlQuery().exec(QStringLiteral("DELETE FROM dated")));
        SqlQuery insert;
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO dated VALUES (?)")));
        insert.addBindValue(QDateTime(QDate(2026, 12, 19), QTime(10, 2, 9, 999)));
        QVERIFY(insert.exec());
        SqlQuery later;
        QVERIFY(later.prepare(QStringLiteral("SELECT COUNT(*) FROM dated WHERE at < ?")));
        later.addBindValue(QDateTime(QDate(2026, 12, 19), QTime(10, 2, 10)));
        QVERIFY(later.exec());
        QVERIFY(later.next());
        // The stored text ends in 10:02:09 and the bound one in 10:02:10. They first differ at the
        // tens of seconds, 0 against 1, so the row counts as earlier. This holds only because the
        // value in the WHERE gets the same form as the stored one.
        QCOMPARE(later.value(0).toInt(), 1);
        // Read back, the text is the time again.
        SqlQuery read(QStringLiteral("SELECT at FROM dated"));
        QVERIFY(read.next());
        // The .999 was cut when the value was stored, so the time read back is the whole second.
        QCOMPARE(read.value(0).toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(10, 2, 9)));
    }

    void workerWithoutConnectionDoesNotReachTheDefault()
    {
        // Qt refuses the default connection to other threads, so the reported query fails instead of
        // sharing the main thread's connection.
        bool ran = true;
        onWorker([&]() {
            SqlQuery query(QStringLiteral("SELECT 1"));
            ran = query.isActive();
        });
        // ran started as true, so this passes only if the worker did run and found its query
        // inactive.
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestSqlQuery)
#include "tst_sqlquery.moc"
