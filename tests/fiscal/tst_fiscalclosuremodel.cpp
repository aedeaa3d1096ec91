/*
 * Runs the model of fiscal days against test databases, most tests once per database driver, and
 * compares its rows with the rows of table fiscal_closure read directly. The clock is fixed, so
 * starting and closing times can be compared exactly. A model loads the table and makes sure an
 * open day heads the list; updateCurrent then changes that day in memory, and closeCurrent stores
 * it as closed and opens the next. Faults are made with triggers that refuse an INSERT or UPDATE,
 * with a killed connection or with a dropped table. The helpers use the current thread's
 * connection, so a database has to be open before they are called.
 */
#include "core/clock.h"
#include "core/serviceowner.h"
#include "documents/document.h"
#include "fiscal/fiscalclosuremodel.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// The fixed "now" of every test until it sets another; it appears as "14. 09:30" in the expected
// rows.
const QDateTime startOfTest(QDate(2026, 3, 14), QTime(9, 30, 0));

// A fresh, open database of the driver in the current row's column "driver"; null when the row is skipped.
std::unique_ptr<TestDatabase> openDatabase()
{
    // A skip inside a helper does not leave the test function that called it. That is why each
    // caller returns at once when it gets null.
    return TestDatabase::openForRow(&TestDatabase::closeAll);
}

bool isMysql()
{
    return Baza::instance()->threadConnection().driverName() == QLatin1String("QMYSQL");
}

// Every statement of the kind on table fiscal_closure fails from now on, as a full disk or a broken
// constraint would make it.
bool refuse(const QString &kind)
{
    // The trigger's name comes from the kind, as in refuse_insert, and allow() builds the same
    // name to drop it. A change here has to be made there too.
    const QString name = QStringLiteral("refuse_") + kind.toLower();
    // The two databases need different statements to fail a write from inside a trigger: SIGNAL
    // with the state for user-defined errors in MySQL, RAISE(ABORT) in SQLite.
    if (isMysql())
        return TestDatabase::exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON fiscal_closure FOR EACH ROW "
                                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")
                                      .arg(name, kind));
    return TestDatabase::exec(
        QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON fiscal_closure BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(name, kind));
}

// Dropping the trigger lets a test go on with the same model and database, as if the fault had
// passed.
bool allow(const QString &kind)
{
    return TestDatabase::exec(QStringLiteral("DROP TRIGGER refuse_") + kind.toLower());
}

// The stored rows, newest first: "id|closure|total|started_at|closed_at", times as "hh:mm", NULL as "-".
QStringList storedDays()
{
    // The query bypasses the model, so a value that the model holds only in memory does not show
    // up here.
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, closure, total, started_at, closed_at FROM fiscal_closure ORDER BY id DESC"));
    // The day of the month is part of the text, as in "14. 22:05", so that a day closed on a later
    // date can be told from one closed on the same date.
    const auto time = [](const QVariant &value) {
        return value.isNull() ? QStringLiteral("-") : value.toDateTime().toString(QStringLiteral("dd. hh:mm"));
    };
    // The two times go into one arg() call, which fills %4 and %5 together.
    QStringList days;
    while (query.next())
        days.append(QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toInt())
                        .arg(QString::number(query.value(2).toDouble(), 'f', 2))
                        .arg(time(query.value(3)), time(query.value(4))));
    return days;
}

// Stores a day as if an earlier run of the program had left it. An invalid date becomes a null
// variant of type DateTime and so NULL in the table; a NULL closed_at is what marks a day as open.
bool storeDay(int id, int closure, double total, const QDateTime &startedAt, const QDateTime &closedAt)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral(
        "INSERT INTO fiscal_closure (id, closure, total, started_at, closed_at) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(closure);
    query.addBindValue(total);
    query.addBindValue(startedAt.isValid() ? QVariant(startedAt) : QVariant(QVariant::DateTime));
    query.addBindValue(closedAt.isValid() ? QVariant(closedAt) : QVariant(QVariant::DateTime));
    if (!query.exec()) {
        qWarning() << query.lastError().text();
        return false;
    }
    return true;
}

FiscalClosure *day(FiscalClosureModel &model, int row)
{
    return model.at(row);
}

} // namespace

// The fiscal days: the open day heading the list, X report totals, Z report closings, and faults of the database.
class TestFiscalClosureModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so a clock moved by one of them
    // does not carry over.
    void init() { Clock::setNow(startOfTest); }
    // Runs after failed rows as well, so neither the fixed clock nor an open connection reaches
    // the next row.
    void cleanup()
    {
        ServiceOwner::resetTables();
        Clock::reset();
        TestDatabase::closeAll();
    }

    void emptyTableGetsOneOpenDay_data() { TestDatabase::driverRows(); }
    void emptyTableGetsOneOpenDay()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        // The capture must exist before the first instance() call, because that call already loads
        // the table; no test code calls load() here.
        LogCapture log;
        FiscalClosureModel *model = FiscalClosureModel::instance();
        QCOMPARE(FiscalClosureModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("FiscalClosureModel"));
        QCOMPARE(ObjectModel::instance()->findObject(QStringLiteral("/fp-closure-model")), model);
        QVERIFY(log.contains(QStringLiteral("Učitavanje fiskalnih izvjestaja..."), QtDebugMsg));
        QCOMPARE(model->rowCount(), 1);
        // The open day is inserted while loading, with closure number 0, total 0 and no closing
        // time. The table was empty, so its id is 1 and it starts at the current time.
        QCOMPARE(storedDays(), QStringList { "1|0|0.00|14. 09:30|-" });
        QCOMPARE(model->currentId(), 1);
        QVERIFY(!day(*model, 0)->closedAt().isValid());
        QCOMPARE(day(*model, 0)->startedAt(), startOfTest);
        QCOMPARE(day(*model, 0)->name(), QStringLiteral("broj: 0,  iznos: 0.00"));
    }

    // A fiscalised document is stamped with the open day.
    void documentsTakeTheOpenDay()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // Called for its effect only: it loads the model and inserts the open day 1, whose id the
        // document takes when it gets its fiscal number.
        FiscalClosureModel::instance();
        Document document;
        document.setFiscalId(41);
        QCOMPARE(document.value(QStringLiteral("fiscal_closure_id")), QVariant(1));
        QCOMPARE(document.fiscalId(), 41);
    }

    void openDayAfterAClosedOne_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("newestClosed");
        // The rows are made by hand instead of with driverRows(), because each driver is combined
        // with both states of the newest day.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "newest closed") << driver.second << true;
            QTest::newRow(driver.first + "newest open") << driver.second << false;
        }
    }
    void openDayAfterAClosedOne()
    {
        QFETCH(bool, newestClosed);
        const auto database = openDatabase();
        if (!database)
            return;
        const QDateTime monday(QDate(2026, 3, 9), QTime(22, 0));
        const QDateTime tuesday(QDate(2026, 3, 10), QTime(21, 45));
        // Day 4 has no starting time, and its closing time is the start of day 7. The gap in the
        // ids shows that the model relies on their order, not on their being consecutive.
        QVERIFY(storeDay(4, 11, 100.5, QDateTime(), monday));
        QVERIFY(storeDay(7, 12, 250.5, monday, newestClosed ? tuesday : QDateTime()));
        FiscalClosureModel model;
        // The tester follows the model's signals and reports a broken row or index as a failure of
        // this test. It is attached before load(), so the loading is checked as well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load();
        if (newestClosed) {
            QCOMPARE(model.rowCount(), 3);
            QCOMPARE(
                storedDays(),
                (QStringList { "8|0|0.00|10. 21:45|-", "7|12|250.50|09. 22:00|10. 21:45", "4|11|100.50|-|09. 22:00" }));
            // The new day starts when the last one was closed, on the 10th at 21:45, and not at
            // the clock's time on the 14th. This leaves no time between two days that belongs to
            // neither.
            QCOMPARE(day(model, 0)->startedAt(), tuesday);
            QCOMPARE(model.currentId(), 8);
        } else {
            // A day without a closing time is taken up again as the current one, so nothing is
            // inserted.
            QCOMPARE(model.rowCount(), 2);
            QCOMPARE(storedDays().size(), 2);
            QCOMPARE(model.currentId(), 7);
        }
        // maxId is the highest id found in the table while loading. It stays 7 even when day 8 has
        // been inserted after that.
        QCOMPARE(model.maxId, 7);
        QCOMPARE(day(model, model.rowCount() - 1)->id(), 4);
        // The keys come in ascending order, so the last one is the newest day.
        QCOMPARE(model.idMap.keys().last(), model.currentId());
        QCOMPARE(model.data(model.index(model.rowCount() - 1, 1)).toString(),
                 QStringLiteral("broj: 11,  iznos: 100.50"));
    }

    void xReportsStayPending_data() { TestDatabase::driverRows(); }
    void xReportsStayPending()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        {
            // The inner block destroys the first model before the second is created, which stands
            // for a restart of the program.
            FiscalClosureModel model;
            model.load();
            QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
            // An X total replaces the one before it: after 100 and 42.5 the amount is 42.5, not
            // 142.5.
            model.updateCurrent(100);
            model.updateCurrent(42.5);
            QCOMPARE(changed.count(), 2);
            // Each update reports the whole row 0, from column 0 to column 5, as changed.
            QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, 0));
            QCOMPARE(changed.at(1).at(1).toModelIndex(), model.index(0, 5));
            QCOMPARE(day(model, 0)->amount(), 42.5);
            QCOMPARE(model.data(model.index(0, 3)).toDouble(), 42.5);
            QCOMPARE(storedDays(), QStringList { "1|0|0.00|14. 09:30|-" });
        }
        // A restart without a Z report shows the stored total again.
        FiscalClosureModel model;
        model.load();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(day(model, 0)->amount(), 0.0);
    }

    void zReportClosesTheDayAndOpensTheNext_data() { TestDatabase::driverRows(); }
    void zReportClosesTheDayAndOpensTheNext()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        FiscalClosureModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load();
        // This X total is there to be overwritten: the Z report stores its own 1234.50, not the
        // 1000.
        model.updateCurrent(1000);
        const QDateTime evening(QDate(2026, 3, 14), QTime(22, 5));
        Clock::setNow(evening);
        LogCapture log;
        // Two writes follow from this call: day 1 gets its number, total and closing time, then
        // day 2 is inserted. Both use the same moment, so the 22:05 that closes one day starts the
        // next.
        model.closeCurrent(1234.5, 3);
        QVERIFY(log.contains(QStringLiteral("Add row to model"), QtDebugMsg));
        QCOMPARE(storedDays(), (QStringList { "2|0|0.00|14. 22:05|-", "1|3|1234.50|14. 09:30|14. 22:05" }));
        // The new day comes in at row 0 and pushes the closed one to row 1, so the current day is
        // always found at the top.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.currentId(), 2);
        QCOMPARE(day(model, 1)->name(), QStringLiteral("broj: 3,  iznos: 1234.50"));
        QCOMPARE(day(model, 1)->closedAt(), evening);
        QCOMPARE(day(model, 0)->startedAt(), evening);
        QCOMPARE(day(model, 0)->name(), QStringLiteral("broj: 0,  iznos: 0.00"));
        QVERIFY(!day(model, 0)->closedAt().isValid());
        // Days opened after loading are entered in idMap too, not only those read from the table.
        QCOMPARE(model.idMap.keys(), (QList<int> { 1, 2 }));

        // The next day's X total is saved with its own Z report.
        model.updateCurrent(80);
        Clock::setNow(evening.addDays(1));
        // Closing a second time shows that the model has moved on to day 2: the report changes
        // that row and leaves day 1 as it was.
        model.closeCurrent(80, 4);
        QCOMPARE(storedDays().first(), QStringLiteral("3|0|0.00|15. 22:05|-"));
        QCOMPARE(storedDays().at(1), QStringLiteral("2|4|80.00|14. 22:05|15. 22:05"));
        QCOMPARE(model.currentId(), 3);
    }

    void columns_data() { TestDatabase::driverRows(); }
    void columns()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        // The stored day is closed, so loading adds an open one above it. Hence row 1 below is the
        // stored day and row 0 the open one.
        QVERIFY(storeDay(5, 17, 250.5, startOfTest.addDays(-1), startOfTest));
        FiscalClosureModel model;
        model.load();
        QCOMPARE(model.columnCount(), 6);
        const QStringList headers { "id", "opis", "broj", "iznos", "od", "do" };
        for (int column = 0; column < 6; ++column)
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        // Only horizontal headers in the display role have a value; for other directions and roles
        // the result is an invalid variant.
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        const QModelIndex closed = model.index(1, 0);
        QCOMPARE(model.data(closed).toInt(), 5);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("broj: 17,  iznos: 250.50"));
        QCOMPARE(model.data(model.index(1, 2)).toInt(), 17);
        QCOMPARE(model.data(model.index(1, 3)).toDouble(), 250.5);
        QCOMPARE(model.data(model.index(1, 4)).toDateTime(), startOfTest.addDays(-1));
        QCOMPARE(model.data(model.index(1, 5), Qt::EditRole).toDateTime(), startOfTest);
        // For the open day, the closing time has to come out as an invalid date, not as some
        // default moment.
        QVERIFY(!model.data(model.index(0, 5)).toDateTime().isValid());
        QVERIFY(!model.data(closed, Qt::ToolTipRole).isValid());
        // The flag ItemNeverHasChildren may be added by the Qt base class, so it is masked out.
        // What remains must not include editing.
        QCOMPARE(model.flags(closed) & ~Qt::ItemNeverHasChildren, Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QVERIFY(!model.index(0, 6).isValid());
    }

    void onlyTheNewest500Days()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // One transaction around the 510 inserts saves a commit for each of them.
        QVERIFY(Baza::instance()->beginTransaction());
        // Days 1 to 509 are closed in the past, day 509 being closed 91 days before the start of
        // the test. Day 510 stays open, so loading has no reason to add a day.
        for (int id = 1; id <= 510; ++id)
            QVERIFY(storeDay(id, id, id, QDateTime(), id < 510 ? startOfTest.addDays(id - 600) : QDateTime()));
        QVERIFY(Baza::instance()->commitTransaction());
        FiscalClosureModel model;
        model.load();
        QCOMPARE(model.rowCount(), 500);
        QCOMPARE(model.currentId(), 510);
        // With ids 510 down to 11 loaded, row 499 is id 510 - 499 = 11. Days 1 to 10 stay in the
        // table but not in the model.
        QCOMPARE(day(model, 499)->id(), 11);
    }

    // The open day cannot be inserted at load: documents store no closure until it is.
    void refusedOpenDay_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("afterClosedDay");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "empty table") << driver.second << false;
            QTest::newRow(driver.first + "after a closed day") << driver.second << true;
        }
    }
    void refusedOpenDay()
    {
        QFETCH(bool, afterClosedDay);
        const auto database = openDatabase();
        if (!database)
            return;
        // The closed day has to be stored before the trigger exists, or the trigger would refuse
        // it as well.
        if (afterClosedDay)
            QVERIFY(storeDay(6, 9, 10, QDateTime(), startOfTest.addSecs(-3600)));
        QVERIFY(refuse(QStringLiteral("INSERT")));
        FiscalClosureModel model;
        LogCapture log;
        model.load();
        // The number at the end of the message tells the two cases apart: 1 for an empty table, 2
        // for a day opened after a closed one.
        QVERIFY(log.contains(afterClosedDay ? QStringLiteral("tekuci fiskalni izvjestaj nije sacuvan 2")
                                            : QStringLiteral("tekuci fiskalni izvjestaj nije sacuvan 1"),
                             QtCriticalMsg));
        // The open day is in the list although it is not in the table, so the view shows it at
        // once.
        QCOMPARE(model.rowCount(), afterClosedDay ? 2 : 1);
        // currentId() is more than a getter: while the day has no id, it tries to insert it. The
        // second call shows that a failed attempt leaves the state as it was and still answers 0.
        QCOMPARE(model.currentId(), 0);
        QCOMPARE(model.currentId(), 0);
        QCOMPARE(storedDays().size(), afterClosedDay ? 1 : 0);

        // Once the database takes it, the next call inserts the day (a refused insert may have used up an id).
        QVERIFY(allow(QStringLiteral("INSERT")));
        const int id = model.currentId();
        QVERIFY(id > (afterClosedDay ? 6 : 0));
        QCOMPARE(model.currentId(), id);
        // The day keeps the start it got at loading, however late it is inserted: 08:30, the
        // closing of the day before, or 09:30 for an empty table.
        QCOMPARE(storedDays().first(),
                 QStringLiteral("%1|0|0.00|14. %2|-").arg(id).arg(afterClosedDay ? "08:30" : "09:30"));
        QVERIFY(model.idMap.contains(id));
    }

    // The day's row is never inserted before the Z report: the report inserts it closed.
    void zReportInsertsADayThatNeverReachedTheDatabase_data() { TestDatabase::driverRows(); }
    void zReportInsertsADayThatNeverReachedTheDatabase()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        QVERIFY(refuse(QStringLiteral("INSERT")));
        FiscalClosureModel model;
        model.load();
        // currentId() must not be called between here and the report, since it would insert the
        // open day and the report would then only update it.
        QVERIFY(allow(QStringLiteral("INSERT")));
        Clock::setNow(startOfTest.addSecs(3600));
        model.closeCurrent(99.9, 5);
        QCOMPARE(model.rowCount(), 2);
        const int closed = day(model, 1)->id();
        const int open = model.currentId();
        QVERIFY(closed > 0 && open > closed);
        // Both rows come from INSERT here, the day being closed first and the next one after it.
        // The closed day still starts at 09:30, when it was created in memory.
        QCOMPARE(storedDays(),
                 (QStringList { QStringLiteral("%1|0|0.00|14. 10:30|-").arg(open),
                                QStringLiteral("%1|5|99.90|14. 09:30|14. 10:30").arg(closed) }));
        // There are exactly two keys, so the time without an id has left no entry under 0.
        QCOMPARE(model.idMap.keys(), (QList<int> { closed, open }));
    }

    // The Z report cannot be saved: the day stays current with its closing values pending, and the next Z report
    // saves them.
    void refusedZReport_data() { TestDatabase::driverRows(); }
    void refusedZReport()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        FiscalClosureModel model;
        model.load();
        // Only UPDATE is refused. Day 1 is already in the table, so the report has to update it,
        // and that is the step which fails.
        QVERIFY(refuse(QStringLiteral("UPDATE")));
        Clock::setNow(startOfTest.addSecs(3600));
        LogCapture log;
        model.closeCurrent(500, 8);
        QVERIFY(log.contains(QStringLiteral("Greska cuvanja fiskalnog izvjestaja"), QtCriticalMsg));
        // The message ending in 3 belongs to the insert of the next day. Its absence shows that no
        // next day is tried when closing the current one fails.
        QVERIFY(!log.contains(QStringLiteral("Greska cuvanja fiskalnog izvjestaja 3")));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.currentId(), 1);
        // The model already holds number 8 while the table still has 0, so the two differ until a
        // later report succeeds.
        QCOMPARE(day(model, 0)->closure(), 8);
        QCOMPARE(storedDays(), QStringList { "1|0|0.00|14. 09:30|-" });

        QVERIFY(allow(QStringLiteral("UPDATE")));
        Clock::setNow(startOfTest.addSecs(7200));
        model.closeCurrent(510, 9);
        // The second report stores its own values: total 510, number 9 and closing time 11:30. The
        // 500 and the 8 of the failed one never reach the table.
        QCOMPARE(storedDays(), (QStringList { "2|0|0.00|14. 11:30|-", "1|9|510.00|14. 09:30|14. 11:30" }));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.currentId(), 2);
    }

    // The closed day is saved but the next one cannot be inserted: it heads the list with id 0 until it is.
    void refusedNextDay_data() { TestDatabase::driverRows(); }
    void refusedNextDay()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        FiscalClosureModel model;
        model.load();
        // Only INSERT is refused, so the update that closes day 1 goes through and the fault hits
        // the next day alone.
        QVERIFY(refuse(QStringLiteral("INSERT")));
        Clock::setNow(startOfTest.addSecs(3600));
        LogCapture log;
        model.closeCurrent(70, 2);
        QVERIFY(log.contains(QStringLiteral("Greska cuvanja fiskalnog izvjestaja 3"), QtCriticalMsg));
        // The closing of day 1 is kept although the step after it failed; the two writes do not
        // stand or fall together.
        QCOMPARE(storedDays(), QStringList { "1|2|70.00|14. 09:30|14. 10:30" });
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.currentId(), 0);
        QCOMPARE(day(model, 0)->startedAt(), startOfTest.addSecs(3600));

        QVERIFY(allow(QStringLiteral("INSERT")));
        // This call inserts the waiting day. Its start is still 10:30, the closing time of day 1,
        // and once it has an id it is entered in idMap.
        const int id = model.currentId();
        QVERIFY(id > 1);
        QCOMPARE(storedDays().first(), QStringLiteral("%1|0|0.00|14. 10:30|-").arg(id));
        QCOMPARE(model.idMap.keys(), (QList<int> { 1, id }));
    }

    // The server drops the connection before a Z report: the report fails, and the next one reaches the
    // reopened connection.
    void droppedConnectionAtZReport()
    {
        // There is no server connection to drop with SQLite, so this test runs with MySQL only.
        // QSKIP is called in the test function itself and therefore ends it.
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        FiscalClosureModel model;
        model.load();
        // The id is asked for over the connection that the model uses, so the KILL below hits that
        // one and no other.
        const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
        QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        Clock::setNow(startOfTest.addSecs(3600));
        LogCapture log;
        model.closeCurrent(300, 6);
        QVERIFY(log.contains(QStringLiteral("Greska cuvanja fiskalnog izvjestaja"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.currentId(), 1);

        // The same report is sent again without the test reopening anything. The clock has not
        // moved, so the day is closed at 10:30, as the first attempt would have done.
        model.closeCurrent(300, 6);
        QCOMPARE(storedDays(), (QStringList { "2|0|0.00|14. 10:30|-", "1|6|300.00|14. 09:30|14. 10:30" }));
        QCOMPARE(model.currentId(), 2);
    }

    // The table cannot be read: no rows, and reports change nothing.
    void unreadableTable_data() { TestDatabase::driverRows(); }
    void unreadableTable()
    {
        const auto database = openDatabase();
        if (!database)
            return;
        // The table is dropped after the database was opened and before the model loads, so the
        // SELECT itself fails.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE fiscal_closure")));
        FiscalClosureModel model;
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("Greska ucitavanja fiskalnih izvjestaja iz baze"), QtCriticalMsg));
        // A failed read is not treated as an empty table: no open day is made, not even in memory.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.currentId(), 0);
        // Without a current day both calls have to return without touching row 0, which does not
        // exist.
        model.updateCurrent(10);
        model.closeCurrent(10, 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.data(model.index(0, 0)).isValid());
    }
};

// The model needs no window or display, so the test runs with a QCoreApplication. The moc file is
// included at the end because the class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFiscalClosureModel)
#include "tst_fiscalclosuremodel.moc"
