#include "database/baza.h"
#include "database/sqlquery.h"
#include "logcapture.h"

#include <QSqlDatabase>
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
    }

    void connectionCheck_data()
    {
        QTest::addColumn<bool>("worker");
        QTest::addColumn<int>("constructor");
        QTest::addColumn<bool>("validConnection");
        QTest::addColumn<QString>("expected");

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
        QCOMPARE(count.value(0).toInt(), 3);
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
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestSqlQuery)
#include "tst_sqlquery.moc"
