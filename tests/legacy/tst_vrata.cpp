/*
 * Checks how a door judges and records its openings. Dozvola grants a permission to a holder,
 * NovoStanje reports the door open or closed, and the door answers with signals, messages and one
 * log row per opening, written on opening and completed on closing. Most tests move the clock by
 * hand with at, report states and compare the whole log table, so the expected numbers are
 * differences between those moments. openTables must run first there, since it creates the tables
 * and sets the clock. The last test covers loading door definitions from the database.
 */
#include "core/clock.h"
#include "database/baza.h"
#include "legacy/vrata.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

const QDateTime start(QDate(2026, 5, 4), QTime(7, 30, 0));

// The log rows of the door: ImeID, Dozvola, Trajanje, Alarm, and whether Datum is set, in order.
QList<QVariantList> logRows()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    // A failed query gives an empty list, which then shows up as a mismatch in the comparison.
    QList<QVariantList> rows;
    if (!query.exec(QStringLiteral("SELECT ImeID, Dozvola, Trajanje, Alarm, Datum IS NOT NULL FROM VrataLog "
                                   "ORDER BY ID")))
        return rows;
    while (query.next()) {
        QVariantList row;
        // Values that are not null are turned into int, so comparisons do not depend on the types
        // each database driver returns, while null stays distinct from 0.
        for (int i = 0; i < 5; ++i)
            row.append(query.value(i).isNull() ? QVariant() : QVariant(query.value(i).toInt()));
        rows.append(row);
    }
    return rows;
}

QVariantList row(int ime, int dozvola, const QVariant &trajanje, const QVariant &alarm)
{
    // The closing 1 stands for a Datum that is set, so every comparison also demands a date.
    return { ime, dozvola, trajanje, alarm, 1 };
}

} // namespace

class tst_vrata : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void permittedOpeningLeftOpen_data() { TestDatabase::driverRows(); }
    void permittedOpeningLeftOpen();
    void openingOutsideTheWindow_data() { TestDatabase::driverRows(); }
    void openingOutsideTheWindow();
    void secondOpeningInTheWindow_data() { TestDatabase::driverRows(); }
    void secondOpeningInTheWindow();
    void muteSilencesTheOutputOnly_data() { TestDatabase::driverRows(); }
    void muteSilencesTheOutputOnly();
    void repeatedReportsLogOnce_data() { TestDatabase::driverRows(); }
    void repeatedReportsLogOnce();
    void failedInsert_data() { TestDatabase::driverRows(); }
    void failedInsert();
    void definitions_data() { TestDatabase::driverRows(); }
    void definitions();

private:
    // Opens the driver's database with the door tables; on SQLite an equivalent log table stands in for the
    // server's statement.
    bool openTables();
    // Counts from start, not from the previous call: at(15) after at(3) moves the clock on by 12
    // seconds.
    void at(int seconds) { Clock::setNow(start.addSecs(seconds)); }

    // Declared before the door so that, without an explicit reset, the door would still be
    // destroyed first.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Vrata> m_door;
};

void tst_vrata::init()
{
    m_door = std::make_unique<Vrata>();
    m_door->ID = 4;
    m_door->Opis = QStringLiteral("Ulaz");
    // Ten seconds each: how long a permission covers an opening, and how long the door may stand
    // open before the alarm.
    m_door->SecDozvola = 10;
    m_door->SecOtvorena = 10;
}

void tst_vrata::cleanup()
{
    m_door.reset();
    // DefinisiVrata fills this static map with doors that nothing else in the test deletes. The
    // map is cleared right after, or the next test would find dangling pointers.
    qDeleteAll(Vrata::mapa);
    Vrata::mapa.clear();
    Clock::reset();
    m_database.reset();
}

// Skipping or failing inside a helper only records the result and does not leave the test
// function. The returned false tells the caller to return by itself.
bool tst_vrata::openTables()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver)) {
        QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
        return false;
    }
    m_database = std::make_unique<TestDatabase>(driver);
    if (!m_database->open()) {
        QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return false;
    }
    Vrata::NapraviTabele();
    if (driver == QLatin1String("QSQLITE"))
        TestDatabase::exec(QStringLiteral("CREATE TABLE VrataLog (ID INTEGER PRIMARY KEY AUTOINCREMENT,VrataID INTEGER,"
                                          "ImeID INTEGER,Datum DATETIME,Dozvola INTEGER,Trajanje INTEGER,Alarm "
                                          "INTEGER)"));
    at(0);
    return true;
}

void tst_vrata::permittedOpeningLeftOpen()
{
    if (!openTables())
        return;
    QSignalSpy manual(m_door.get(), &Vrata::OtvorenaRucno);
    QSignalSpy alarm(m_door.get(), &Vrata::Alarm);
    QSignalSpy open(m_door.get(), &Vrata::Otvorena);
    LogCapture log;
    m_door->Dozvola(77);
    QVERIFY(log.contains(QStringLiteral("Ulaz - dozvola otvaranja 77")));
    at(3);
    m_door->NovoStanje(true);
    QVERIFY(log.contains(QStringLiteral("Ulaz otvorena, log ID = ")));
    // Opened 3 seconds after the permission, hence the 3. Duration and alarm stay null until the
    // door closes.
    QCOMPARE(logRows(), QList<QVariantList>({ row(77, 3, QVariant(), QVariant()) }));
    QCOMPARE(alarm.takeLast().at(0).toBool(), false);
    // Open since second 3, so 12 seconds by now, which is past the 10 allowed.
    at(15);
    m_door->NovoStanje(true);
    QVERIFY(log.contains(QStringLiteral("Ulaz - ostala otvorena")));
    QCOMPARE(alarm.takeLast().at(0).toBool(), true);
    at(17);
    m_door->NovoStanje(false);
    QCOMPARE(alarm.takeLast().at(0).toBool(), false);
    QVERIFY(log.contains(QStringLiteral("Ulaz zatvorena, log ID = ")));
    // Closing completes the same row: 17 - 3 gives a duration of 14, and the 1 keeps the alarm
    // although it has ended.
    QCOMPARE(logRows(), QList<QVariantList>({ row(77, 3, 14, 1) }));
    QCOMPARE(manual.count(), 0);
    // One signal per report, including the repeated open one.
    QCOMPARE(open.count(), 3);
    QCOMPARE(open.last().at(0).toBool(), false);
    QVERIFY(!m_door->alarm);
    QCOMPARE(TestDatabase::value(QStringLiteral("SELECT VrataID FROM VrataLog")).toInt(), 4);
}

void tst_vrata::openingOutsideTheWindow()
{
    if (!openTables())
        return;
    QSignalSpy manual(m_door.get(), &Vrata::OtvorenaRucno);
    LogCapture log;
    m_door->Dozvola(77);
    // The permission from second 0 covers 10 seconds, so at 12 the opening counts as unannounced.
    at(12);
    m_door->NovoStanje(true);
    QCOMPARE(manual.count(), 1);
    QVERIFY(log.contains(QStringLiteral("Ulaz - otvorena bez prijave"), QtWarningMsg));
    // Every open report checks again.
    at(13);
    m_door->NovoStanje(true);
    QCOMPARE(manual.count(), 2);
    at(14);
    m_door->NovoStanje(false);
    // The late holder is still logged, with the 12 seconds that had passed. The duration is 14 -
    // 12, and 2 seconds raise no alarm.
    QCOMPARE(logRows(), QList<QVariantList>({ row(77, 12, 2, 0) }));

    // Never permitted: unpermitted, and logged without a holder.
    Vrata other;
    other.ID = 5;
    QSignalSpy otherManual(&other, &Vrata::OtvorenaRucno);
    other.NovoStanje(true);
    QCOMPARE(otherManual.count(), 1);
    QCOMPARE(logRows().last(), row(0, 0, QVariant(), QVariant()));
}

void tst_vrata::secondOpeningInTheWindow()
{
    if (!openTables())
        return;
    QSignalSpy manual(m_door.get(), &Vrata::OtvorenaRucno);
    m_door->Dozvola(77);
    at(2);
    m_door->NovoStanje(true);
    at(4);
    m_door->NovoStanje(false);
    // The permission served the first opening; its time still covers the second.
    at(5);
    m_door->NovoStanje(true);
    at(6);
    m_door->NovoStanje(false);
    QCOMPARE(manual.count(), 0);
    // The second row has no holder and no permission time, since the first opening used them up.
    // Yet no manual opening was signalled, because second 5 still lies within the 10.
    QCOMPARE(logRows(), QList<QVariantList>({ row(77, 2, 2, 0), row(0, 0, 1, 0) }));
}

void tst_vrata::muteSilencesTheOutputOnly()
{
    if (!openTables())
        return;
    QSignalSpy alarm(m_door.get(), &Vrata::Alarm);
    // Permission and opening fall in the same second, so the row below has holder 1 with a
    // permission time of 0.
    m_door->Dozvola(1);
    m_door->NovoStanje(true);
    at(11);
    m_door->NovoStanje(true);
    QCOMPARE(alarm.takeLast().at(0).toBool(), true);
    m_door->AlarmMute(true);
    at(12);
    m_door->NovoStanje(true);
    // Muting turns off the signalled value alone: the alarm member remains true, and the row
    // written at closing still records the alarm.
    QCOMPARE(alarm.takeLast().at(0).toBool(), false);
    QVERIFY(m_door->alarm);
    at(13);
    m_door->NovoStanje(false);
    QCOMPARE(logRows(), QList<QVariantList>({ row(1, 0, 13, 1) }));
}

void tst_vrata::repeatedReportsLogOnce()
{
    if (!openTables())
        return;
    LogCapture log;
    // A closed report for a door that is already closed writes no row and no message.
    m_door->NovoStanje(false);
    m_door->NovoStanje(true);
    m_door->NovoStanje(true);
    at(5);
    m_door->NovoStanje(false);
    m_door->NovoStanje(false);
    QCOMPARE(logRows(), QList<QVariantList>({ row(0, 0, 5, 0) }));
    QCOMPARE(log.count(QStringLiteral("Ulaz zatvorena")), 1);
    // Back to 0 after closing, so a further closed report has no row left to complete.
    QCOMPARE(m_door->logID, 0u);
}

void tst_vrata::failedInsert()
{
    if (!openTables())
        return;
    // Removing the log table makes the insert at the next opening fail.
    QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE VrataLog")));
    LogCapture log;
    m_door->Dozvola(3);
    m_door->NovoStanje(true);
    QCOMPARE(m_door->logID, 0u);
    // The permission is used up even though its row could not be written.
    QCOMPARE(m_door->imeID, 0u);
    QVERIFY(log.contains(QStringLiteral("Ulaz"), QtCriticalMsg));
    log.clear();
    m_door->NovoStanje(false);
    // With no row number kept from the opening, closing cannot complete anything and reports an
    // error instead.
    QVERIFY(log.contains(QStringLiteral("Ulaz zatvorena, nepoznat id otvaranja !!"), QtCriticalMsg));
}

void tst_vrata::definitions()
{
    QFETCH(QString, driver);
    if (!TestDatabase::available(driver))
        QSKIP(TestDatabase::skipReason());
    // Opens the database without openTables, which would create tables and a substitute log table
    // before the warnings are counted.
    m_database = std::make_unique<TestDatabase>(driver);
    QVERIFY(m_database->open());
    const bool sqlite = driver == QLatin1String("QSQLITE");
    LogCapture log;
    Vrata::NapraviTabele();
    // SQLite does not take the log table's server syntax.
    QCOMPARE(log.count(QString(), QtWarningMsg), sqlite ? 1 : 0);
    Vrata::NapraviTabele();
    // The count runs on from the first call: the repetition adds two warnings on either kind of
    // database, 1 + 2 on SQLite and 0 + 2 elsewhere.
    QCOMPARE(log.count(QString(), QtWarningMsg), sqlite ? 3 : 2);
    // Door 4 leaves out SecDozvola and door 6 leaves out SecOtvorena; both come back as 15. The
    // explicit NULL for door 6 is read as 0 instead.
    QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO Vrata (ID, Opis, SecOtvorena) VALUES (4, 'Ulaz', 20)")));
    QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO Vrata (ID, Opis, SecDozvola) VALUES (6, 'Izlaz', NULL)")));

    // Drops the messages of the table creation, so those checked next come from loading the doors.
    log.clear();
    Vrata::DefinisiVrata();
    QVERIFY(log.contains(QStringLiteral(" - - Vrata - - ")));
    QVERIFY(log.contains(QStringLiteral("ID\tVrstaID\tOpis\tSecOtvorena\tSecDozvola")));
    QCOMPARE(Vrata::mapa.keys(), QList<int>({ 4, 6 }));
    QCOMPARE(Vrata::mapa.value(4)->Opis, QStringLiteral("Ulaz"));
    QCOMPARE(Vrata::mapa.value(4)->SecOtvorena, 20);
    QCOMPARE(Vrata::mapa.value(4)->SecDozvola, 15);
    QCOMPARE(Vrata::mapa.value(6)->SecOtvorena, 15);
    QCOMPARE(Vrata::mapa.value(6)->SecDozvola, 0);
    QVERIFY(!Vrata::mapa.value(6)->otvorena);
}

QTEST_MAIN(tst_vrata)
#include "tst_vrata.moc"
