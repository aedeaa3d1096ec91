/*
 * Drives the loggers through their public slots under a clock the test sets, then reads the stored
 * rows back with plain SQL. A typical test opens a fresh database with open(), names a logger so
 * that its variable row exists, moves the clock with at(), reports values, and compares rows() or
 * values(). The logger remembers its last value, so the order of reports decides whether a row is
 * inserted or an existing one gets a later date. cleanup() puts the clock back and drops the
 * database between tests.
 */
#include "core/clock.h"
#include "database/baza.h"
#include "fuel/fuel.h"
#include "fuel/powerlogger.h"
#include "fuel/valuelogger.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Expected dates are written as offsets from this moment, so no check depends on the real time.
const QDateTime start(QDate(2026, 5, 4), QTime(8, 0));

// The offset counts from start, not from the previous call: at(10) followed by at(20) leaves the
// clock at 08:00:20.
void at(int seconds)
{
    Clock::setNow(start.addSecs(seconds));
}

struct Row
{
    double value;
    QDateTime date;
};

// Reads through the calling thread's connection, ordered by id so that checks can address rows by
// index. A failed query gives an empty list, the same result as an empty table.
QList<Row> rows()
{
    QList<Row> found;
    QSqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT value, record_date FROM variable_record ORDER BY id")))
        return found;
    while (query.next())
        found.append({ query.value(0).toDouble(), query.value(1).toDateTime() });
    return found;
}

QList<double> values()
{
    QList<double> found;
    for (const Row &row : rows())
        found.append(row.value);
    return found;
}

} // namespace

// Value histories: a row per run of equal values dated at its last report, the name's variable row, the
// power logger's timer, reports from a worker thread.
class TestValueLogger : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;

    // The QSKIP and QFAIL macros contain a bare return, which a bool function can't use, so the
    // functions behind them are called directly. They only record the result; the calling test has
    // to return itself when this gives false.
    bool open(const QString &driver)
    {
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        m_database = std::make_unique<TestDatabase>(driver);
        if (!m_database->open()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    void init() { at(0); }
    void cleanup()
    {
        // Qt Test runs this after each data row, so neither a set clock nor an open database
        // reaches the next one. The database object goes before the connections are closed.
        Clock::reset();
        m_database.reset();
        TestDatabase::closeAll();
    }

    void registered()
    {
        Fuel::registerObjects();
        for (const char *name : { "ValueLogger", "PowerLogger", "FuelLogger" }) {
            // The caller owns the new object. The class name doubles as the failure message, since
            // the loop would otherwise not show which one could not be made.
            std::unique_ptr<QObject> made(ObjectModel::newObject(QLatin1String(name)));
            QVERIFY2(made, name);
        }
    }

    // 3, 3, 8, 8, 8, 3 a second apart: three rows, each dated at its value's last report; through either slot.
    void runs_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("integer");
        QTest::newRow("sqlite, setValue") << QStringLiteral("QSQLITE") << false;
        QTest::newRow("sqlite, setIntValue") << QStringLiteral("QSQLITE") << true;
        QTest::newRow("mysql, setValue") << QStringLiteral("QMYSQL") << false;
        QTest::newRow("mysql, setIntValue") << QStringLiteral("QMYSQL") << true;
    }
    void runs()
    {
        QFETCH(QString, driver);
        QFETCH(bool, integer);
        if (!open(driver))
            return;
        ValueLogger logger;
        logger.setObjectName(QStringLiteral("zauzeto"));
        logger.setName(QStringLiteral("Zauzeto"));
        // Setting the name is what provides the variable row; records can't be stored without it.
        QVERIFY(logger.variableId() > 0);
        QSignalSpy changed(&logger, &ValueLogger::valueChanged);
        // The index is also the second: 3 at 0 and 1, 8 at 2 to 4, 3 again at 5. The last 3 equals
        // an earlier value but not the one just before it, so it starts a third row.
        const QList<int> reports = { 3, 3, 8, 8, 8, 3 };
        for (int i = 0; i < reports.size(); ++i) {
            at(i);
            if (integer)
                logger.setIntValue(reports.at(i));
            else
                logger.setValue(reports.at(i));
        }
        const QList<Row> stored = rows();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(values(), (QList<double> { 3, 8, 3 }));
        QCOMPARE(stored.at(0).date, start.addSecs(1));
        QCOMPARE(stored.at(1).date, start.addSecs(4));
        QCOMPARE(stored.at(2).date, start.addSecs(5));
        // Six reports but three signals: a repeated value is not a change.
        QCOMPARE(changed.count(), 3);
    }

    // The scenario's text: rows 0 and 220, no timer without an interval; a timer tick only moves the 220 row.
    void configured_data() { TestDatabase::driverRows(); }
    void configured()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        PowerLogger logger;
        logger.setObjectName(QStringLiteral("power"));
        LogCapture log;
        // The assignments run from left to right. The name has to come first, because a value
        // without a name is not stored, and assigning value twice gives two reports, hence two
        // rows.
        ObjectModel::instance()->init(&logger, QStringLiteral("name=Aplikacija aktivna;value=0;value=220"));
        QCOMPARE(logger.getName(), QStringLiteral("Aplikacija aktivna"));
        QCOMPARE(values(), (QList<double> { 0, 220 }));
        QVERIFY(!logger.isRunning());
        QCOMPARE(logger.getInterval(), 0);
        QVERIFY(log.contains(QStringLiteral("Variabla  \"Aplikacija aktivna\"  nije pronadjena, unosim zapis"),
                             QtWarningMsg));
        at(60);
        // Called directly in place of a timer tick, so the test needn't wait. It reports 220
        // again, which leaves two rows and moves the second from 08:00 to 08:01.
        logger.setValueOn();
        const QList<Row> stored = rows();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).date, start.addSecs(60));
        // The name is found at the next start, not inserted again.
        log.clear();
        ValueLogger again;
        again.setName(QStringLiteral("Aplikacija aktivna"));
        QCOMPARE(again.variableId(), logger.variableId());
        QVERIFY(!log.contains(QStringLiteral("nije pronadjena")));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM variable")).toInt(), 1);
    }

    void interval()
    {
        // No database is opened: the event loop doesn't run here, so the timer can't fire and
        // nothing is reported. Only changes of the interval emit: 0 to 0 is silent, 60000 is the
        // first signal, 60000 again is silent, and back to 0 is the second.
        PowerLogger logger;
        QSignalSpy changed(&logger, &PowerLogger::intervalChanged);
        logger.setInterval(0);
        QVERIFY(changed.isEmpty());
        QVERIFY(!logger.isRunning());
        logger.setInterval(60000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 60000);
        QVERIFY(logger.isRunning());
        logger.setInterval(60000);
        QCOMPARE(changed.count(), 1);
        logger.setInterval(0);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!logger.isRunning());
        QCOMPARE(logger.getInterval(), 0);
    }

    // The first report of 0: through setIntValue it equals the unset value and writes nothing; through setValue
    // it is a row.
    void firstZero()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        ValueLogger integer;
        integer.setName(QStringLiteral("A"));
        integer.setIntValue(0);
        QCOMPARE(rows().size(), 0);
        // A new logger is needed because only a first report shows the difference. The table is
        // still empty here, so the single 0 found below is this one's.
        ValueLogger plain;
        plain.setName(QStringLiteral("B"));
        plain.setValue(0);
        QCOMPARE(values(), (QList<double> { 0 }));
    }

    // A value before the name writes nothing; the same value afterwards only moves a row, of which there is none.
    void valueBeforeName()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        ValueLogger logger;
        logger.setObjectName(QStringLiteral("zauzeto"));
        LogCapture log;
        // The value is remembered although nothing is stored. That is why the next 4, sent with a
        // name, counts as a repeat and finds no row to move, while 5 is a change and is inserted.
        logger.setValue(4);
        QVERIFY(log.contains(QStringLiteral("\"zauzeto\" Varijabla nije pravilno postavljena"), QtCriticalMsg));
        QCOMPARE(logger.getValue().toInt(), 4);
        logger.setName(QStringLiteral("Zauzeto"));
        logger.setValue(4);
        QCOMPARE(rows().size(), 0);
        logger.setValue(5);
        QCOMPARE(values(), (QList<double> { 5 }));
    }

    // A value whose insert failed is inserted at its next report; the row of the value before keeps its date.
    void failedInsert_data() { TestDatabase::driverRows(); }
    void failedInsert()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        ValueLogger logger;
        logger.setObjectName(QStringLiteral("zauzeto"));
        logger.setName(QStringLiteral("Zauzeto"));
        logger.setValue(3);
        // Renaming the table makes the insert fail while the connection and the variable row stay
        // usable; renaming it back restores the row of 3.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE variable_record RENAME TO variable_gone")));
        LogCapture log;
        at(10);
        logger.setValue(5);
        QVERIFY(log.contains(QStringLiteral("\"zauzeto\" Greška unosa variable  \"Zauzeto\""), QtCriticalMsg));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE variable_gone RENAME TO variable_record")));
        at(20);
        // The same value as the failed report, so a plain comparison with the last value would
        // take it for a repeat. It has to be inserted, dated at second 20 and not at second 10.
        logger.setValue(5);
        const QList<Row> stored = rows();
        QCOMPARE(values(), (QList<double> { 3, 5 }));
        // Still second 0: neither the failed report nor the retry may move the row of 3.
        QCOMPARE(stored.at(0).date, start);
        QCOMPARE(stored.at(1).date, start.addSecs(20));
        at(30);
        // Once the retry has stored its row, repeats behave as usual and only move the date.
        logger.setValue(5);
        QCOMPARE(rows().size(), 2);
        QCOMPARE(rows().at(1).date, start.addSecs(30));
    }

    // In the main thread there is no connection of the thread to open or close.
    void mainThreadConnection_data() { TestDatabase::driverRows(); }
    void mainThreadConnection()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        ValueLogger logger;
        logger.setName(QStringLiteral("Zauzeto"));
        LogCapture log;
        // Two equal reports, so that both the insert and the later move of the date run in the
        // main thread.
        logger.setIntValue(2);
        logger.setIntValue(2);
        QVERIFY(!log.contains(QStringLiteral("Konekcija za nit vec postoji")));
        QVERIFY(!log.contains(QStringLiteral("Pokrenuto zatvaranje glavne konekcije, greska??")));
        QCOMPARE(values(), (QList<double> { 2 }));
    }

    // A worker thread reports through its own connection, closed again afterwards.
    void workerThread_data() { TestDatabase::driverRows(); }
    void workerThread()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        ValueLogger logger;
        logger.setObjectName(QStringLiteral("zauzeto"));
        logger.setName(QStringLiteral("Zauzeto"));
        QStringList afterwards;
        LogCapture log;
        // The lambda holds references to the logger and the list, so both must outlive the thread;
        // wait() below also makes it safe to read the list afterwards.
        std::unique_ptr<QThread> worker(QThread::create([&logger, &afterwards] {
            logger.setIntValue(6);
            logger.setIntValue(6);
            logger.setIntValue(9);
            // Read inside the worker, right after its last report, so a connection left open by
            // the thread would still be listed.
            afterwards = QSqlDatabase::connectionNames();
        }));
        const QStringList before = QSqlDatabase::connectionNames();
        worker->start();
        QVERIFY(worker->wait(30000));
        QCOMPARE(values(), (QList<double> { 6, 9 }));
        QVERIFY(!log.contains(QStringLiteral("Konekcija za nit vec postoji")));
        QVERIFY(!log.contains(QStringLiteral("Pokrenuto zatvaranje glavne konekcije")));
        if (driver == QLatin1String("QMYSQL"))
            QCOMPARE(afterwards, before);
    }
};

// A QCoreApplication is enough for timers and SQL. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestValueLogger)
#include "tst_valuelogger.moc"
