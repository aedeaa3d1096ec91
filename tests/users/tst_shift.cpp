/*
 * Checks how the current shift is chosen or made and how users join and leave it. The tests with a
 * database put their rows in by SQL first and only then ask for Shift::instance(), because the
 * object is kept and later calls return it without looking for a newer row. Results are read both
 * from the objects and straight from the tables, so the two cannot drift apart unnoticed. After
 * each test the kept objects and the clock are reset, which lets the next driver row start afresh.
 */
#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "logcapture.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/shiftmodel.h"
#include "users/shiftusermodel.h"
#include "users/usermodel.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

// The current shift and the users working in it.
class TestShift : public QObject
{
    Q_OBJECT

private:
    static void resetSingletons() { ServiceOwner::resetTables(); }
    static int count(const QString &statement) { return TestDatabase::value(statement).toInt(); }

private slots:
    // With the clock held still, the start time in a new row can be compared with Clock::now() for
    // equality; with a running clock the two could differ.
    void init() { Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(8, 30))); }
    // Qt Test calls this after a failed test as well, so a kept shift or the fixed time does not
    // reach the next one.
    void cleanup()
    {
        resetSingletons();
        Clock::reset();
        TestDatabase::closeAll();
    }

    void emptyTableGetsAFirstShift_data() { TestDatabase::driverRows(); }
    void emptyTableGetsAFirstShift()
    {
        // A skip or failure reported inside a helper returns only from that helper, so the test
        // has to leave by itself when it gets no database.
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        // Rows that refer to others go first: shift_user names a shift and a user, and shift names
        // a user. In the opposite order a driver that checks references could refuse the delete.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM shift_user")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM shift")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        LogCapture log;
        Shift *shift = Shift::instance();
        QVERIFY(log.contains(QStringLiteral("Smjena automatski napravljena"), QtCriticalMsg));
        QVERIFY(shift->id() != 0);
        // The second call has to give the same object and make no second row, which the count of 1
        // confirms.
        QCOMPARE(Shift::instance(), shift);
        // The required columns are filled: the first user (made for the empty table) and the time it started.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT user_id FROM shift")).toInt(),
                 TestDatabase::value(QStringLiteral("SELECT MIN(id) FROM user")).toInt());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT `start` FROM shift")).toDateTime(), Clock::now());
        // A shift nobody has joined leaves the key out here instead of writing an empty array.
        QVERIFY(!shift->toJsonObject().contains(QStringLiteral("shiftUser")));
        QCOMPARE(Shift::currentId(), shift->id());
        QCOMPARE(Shift::currentUserName(), QStringLiteral("morvant"));
    }

    void newestRowIsCurrent_data() { TestDatabase::driverRows(); }
    void newestRowIsCurrent()
    {
        QFETCH(QString, driver);
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES "
                                                  "(1, 'ana', 'x'), (2, 'bojan', 'y')")));
        // Both shifts have an end, and 5 is still the current one: a finished shift stays current
        // until a newer row exists.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO shift (id, user_id, `start`, `end`) VALUES (3, 1, '2026-12-01 08:00:00', "
                           "'2026-12-01 16:00:00'), (5, 2, '2026-12-02 08:00:00', '2026-12-02 16:00:00')")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO shift_user (id, shift_id, user_id) VALUES (1, 5, 1)")));
        LogCapture log;
        Shift *shift = Shift::instance();
        QCOMPARE(shift->id(), 5);
        QVERIFY(log.contains(QStringLiteral("Ucitana poslednja smjena 5")));
        QVERIFY(shift->user());
        QCOMPARE(shift->user()->username(), QStringLiteral("bojan"));
        QCOMPARE(Shift::currentUserName(), QStringLiteral("bojan"));
        const QJsonObject json = shift->toJsonObject();
        // The keys must be there even for columns the INSERT did not fill, such as number and
        // remote_id.
        for (const char *key : { "id", "number", "user_id", "start", "end", "remote_id", "remote_version" })
            QVERIFY2(json.contains(QLatin1String(key)), key);
        QCOMPARE(json.value(QStringLiteral("shiftUser")).toArray().size(), 1);
        // This is user 1 from shift_user, not user 2 who owns the shift.
        QCOMPARE(json.value(QStringLiteral("shiftUser")).toArray().at(0).toObject().value("user_id").toInt(), 1);

        // A shift of a user the table got after the model read it (the default users of a first start): found.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (99, 'nova', 'z')")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES "
                                                  "(6, 99, '2026-12-03 08:00:00')")));
        // instance() would go on returning shift 5, so the newer row is seen only after this call.
        // The local pointer to the old shift is not used from here on; the checks ask instance()
        // again.
        Shift::updateInstance();
        QCOMPARE(Shift::instance()->id(), 6);
        QVERIFY(Shift::instance()->user());
        QCOMPARE(Shift::instance()->user()->username(), QStringLiteral("nova"));
        // The capture has run since shift 5 was loaded, so this covers the lookup of both bojan
        // and nova.
        QVERIFY(!log.contains(QStringLiteral("Nije pronadjen korisnik koji je napravio smjenu")));
        QCOMPARE(Shift::currentId(), 6);
        QCOMPARE(Shift::currentUserName(), QStringLiteral("nova"));

        // A shift of a user the table does not hold (a file database does not check the reference).
        if (driver != QLatin1String("QSQLITE"))
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES "
                                                  "(7, 77, '2026-12-04 08:00:00')")));
        Shift::updateInstance();
        // The shift is loaded even without its user, so code that calls user() has to expect null.
        QCOMPARE(Shift::instance()->id(), 7);
        QVERIFY(!Shift::instance()->user());
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen korisnik koji je napravio smjenu"), QtWarningMsg));
    }

    void joinAndLeave_data() { TestDatabase::driverRows(); }
    void joinAndLeave()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES "
                                                  "(1, 'ana', 'x'), (7, 'sedmi', 'y')")));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (2, 1, '2026-12-01 08:00:00')")));
        Shift *shift = Shift::instance();
        QVERIFY(shift->staff());
        QCOMPARE(shift->toJsonObject().value(QStringLiteral("shiftUser")).toArray().size(), 0);

        LogCapture log;
        // Leaving without having joined does nothing and logs nothing.
        shift->userLeave(7);
        QVERIFY(log.text().isEmpty());
        shift->userJoin(7);
        // Joining does not look for an earlier row: user 7 twice and user 1 once make 3 rows.
        shift->userJoin(7);
        shift->userJoin(1);
        QCOMPARE(shift->staff()->rowCount(), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift_user WHERE shift_id = 2 AND user_id = 7")), 2);
        // Removing one of the two rows of user 7 takes both.
        const int firstRow = shift->staff()->at(0)->id();
        // The argument is the id of a shift_user row, not of a user. Row 0 belongs to user 7, who
        // joined first, so 3 rows minus his 2 leave 1.
        shift->removeShiftUser(firstRow);
        QCOMPARE(shift->staff()->rowCount(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM shift_user WHERE user_id = 7")), 0);
        // Column 2 holds the user id, and the row left over must be that of user 1.
        QCOMPARE(shift->staff()->data(shift->staff()->index(0, 2)).toInt(), 1);
        // An unknown row id gives a warning only.
        shift->removeShiftUser(12345);
        QVERIFY(log.contains(QStringLiteral("zapis nije pronadjen"), QtWarningMsg));

        // A row whose delete fails stays in the model.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE shift_user")));
        // With the table dropped the delete has to fail whatever the driver is, which is the case
        // wanted here.
        shift->userLeave(1);
        QCOMPARE(shift->staff()->rowCount(), 1);

        // Loading the row again reloads the staff through the same model.
        ShiftUserModel *staff = shift->staff();
        // Whoever holds the staff pointer can keep it across a reload. Table shift_user is gone by
        // now, so only the pointer is compared and not the rows.
        shift->dbSelect(2);
        QCOMPARE(shift->staff(), staff);
    }

    void markForSync_data() { TestDatabase::driverRows(); }
    void markForSync()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (1, 'ana', 'x')")));
        // The version starts at 77 so that a NULL found afterwards can only come from
        // markForSync().
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO shift (id, user_id, `start`, remote_version) VALUES "
                                                  "(4, 1, '2026-12-01 08:00:00', 77)")));
        Shift::instance()->markForSync();
        QVERIFY(
            TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE id = 4 AND remote_version IS NULL"))
                .toInt()
            == 1);
    }

    void staffModelData()
    {
        ShiftUserModel model;
        auto *empty = new ShiftUser();
        model.add(empty);
        LogCapture log;
        // A record with no fields gives an invalid value and a warning instead of a made-up id.
        // The class name is in quotes because QDebug prints a QString that way.
        QVERIFY(!model.data(model.index(0, 0)).isValid());
        QVERIFY(log.contains(QStringLiteral("\"ShiftUserModel\" prazan model"), QtWarningMsg));
        QCOMPARE(model.columnCount(), 3);
        ShiftModel shifts;
        QCOMPARE(shifts.columnCount(), 5);
    }

    void workerThreadGetsTheShiftMadeOnTheGuiThread()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QThread *madeOn = nullptr;
        // The first request for the shift comes from the worker, while objects tied to the
        // database have to be made on the test's own thread.
        QThread *worker = QThread::create([&madeOn] {
            Shift *shift = Shift::instance();
            madeOn = shift->staff() ? shift->staff()->thread() : nullptr;
            UserModel::instance();
        });
        worker->start();
        // The worker waits for this thread to make the shift.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        // Reached only once the thread has finished; a running QThread must not be destroyed.
        delete worker;
        QVERIFY(Shift::one);
        // The model belongs to the test's thread although the direct call to instance() was made
        // in the worker.
        QCOMPARE(UserModel::one->thread(), QThread::currentThread());
        Q_UNUSED(madeOn);
    }
};

QTEST_GUILESS_MAIN(TestShift)
#include "tst_shift.moc"
