/*
 * Drives the entry and exit controls against a real test database, once per available driver in
 * most tests. An entry takes a place, writes a document and waits for its ticket; the confirmation
 * opens the barrier, a failure gives the place back. An exit looks the document up, decides by
 * type, area and time, and frees the place. The tests compare three things that must agree: the
 * signals sent, the counter, and the stored rows. The clock is set by hand, so time limits can be
 * tested to the second.
 */
#include "core/clock.h"
#include "fiscal/ticketprinter.h"
#include "io/peripherals/keypad.h"
#include "io/stock.h"
#include "keptdatabase.h"
#include "logcapture.h"
#include "parking/parking.h"
#include "parking/parkingaccesscontrol.h"
#include "parkingdatabase.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"
#include "testprogram.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace parkingdatabase;

// Lets the record be taken back out of a signal spy as a typed value. The registration by name in
// initTestCase goes with it, as connections loaded from text need the type by its name.
Q_DECLARE_METATYPE(QSqlRecord)

namespace {

// Each test starts with the clock at this moment. The paid ticket test repeats the same moment as
// text in its SQL, so the two have to be changed together.
const QDateTime noon(QDate(2026, 12, 17), QTime(12, 0, 0));

// An entry or exit control beside a place counter of 10 places, 9 of them taken, filed at "/stock".
struct Lane
{
    // One place is left free, so a single entry fills the parking and moves the counter from 9 to
    // 10. Both controls name the same path, which makes entry and exit work on one count.
    Lane()
    {
        counter.setObjectName(QStringLiteral("Parking mjesta"));
        counter.setCapacity(10);
        counter.setOccupied(9);
        ObjectModel::instance()->registerObject(QStringLiteral("/stock"), &counter);
        entry.setObjectName(QStringLiteral("Ulazni parking kontroler"));
        entry.setEnterArea(1);
        entry.setLot(QStringLiteral("/stock"));
        exit.setObjectName(QStringLiteral("Izlazni parking kontroler"));
        exit.setLeaveArea(1);
        exit.setLot(QStringLiteral("/stock"));
    }

    // A confirmed entry: its ticket number.
    int enter()
    {
        QSignalSpy created(&entry, &ParkingAccessControl::recordCreated);
        entry.createRecord();
        // A refused or failed entry has no record to read, so the result is 0; callers check for a
        // number above 0 before they go on.
        if (created.count() != 1)
            return 0;
        // The confirmation is given by hand in place of a printer. Without it the entry would stay
        // pending and refuse the next car.
        entry.onTicketCompleted();
        return created.first().first().value<QSqlRecord>().value(QStringLiteral("id")).toInt();
    }

    Stock counter;
    ParkingAccessControl entry;
    ParkingAccessControl exit;
};

} // namespace

// Entries as parking documents with their tickets, exits within the free or paid time, card access, and the
// place counter through faults of the database and of the process.
class TestParkingAccessControl : public QObject
{
    Q_OBJECT

private:
    KeptDatabases m_databases;

    // The kept database of the row's driver, open; null when the row is skipped or has failed.
    TestDatabase *open()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            // The function is called instead of the macro because the macro's plain return would
            // leave just this helper, and a return without a value does not fit its pointer
            // result.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return nullptr;
        }
        resetTables();
        TestDatabase *database = m_databases.take(driver, &parkingdatabase::store);
        if (!database)
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return database;
    }

    // Fills the object tables as an installation would have them and then lets the model build the
    // objects. The first failed insert returns false before the model has loaded anything.
    static bool loadObjects(const QStringList &objects, const QStringList &connections)
    {
        for (const QString &values : objects) {
            // The word group is an SQL keyword, so the column has to be quoted.
            if (!TestDatabase::exec(QStringLiteral("INSERT INTO object (id, path, pid, `group`, class, name, config, "
                                                   "active) VALUES (%1)")
                                        .arg(values)))
                return false;
        }
        for (const QString &values : connections) {
            if (!TestDatabase::exec(QStringLiteral("INSERT INTO object_connection (emiter_id, `signal`, receiver_id, "
                                                   "`slot`, active) VALUES (%1, 1)")
                                        .arg(values)))
                return false;
        }
        ObjectModel *model = ObjectModel::instance();
        model->loadTable();
        // Connections name their sender and receiver by path, so the objects are loaded before
        // them.
        model->loadConnections();
        model->configureObjects();
        return true;
    }

    // Null when the path is unknown or the object there is of another class, which is why the
    // tests verify the pointers before using them.
    template<typename T> static T *object(const QString &path)
    {
        return qobject_cast<T *>(ObjectModel::instance()->findObject(path, QString()));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QSqlRecord>("QSqlRecord");
        Parking::registerObjects();
        // The scenarios also create a counter, a printer and a reader from table rows, and those
        // classes have to be known by name in addition to the parking ones.
        ObjectModel::instance()->registerMetaObject(&Stock::staticMetaObject);
        ObjectModel::instance()->registerMetaObject(&TicketPrinter::staticMetaObject);
        ObjectModel::instance()->registerMetaObject(&KeyPad::staticMetaObject);
    }
    void init()
    {
        // Every row registers its counter at the same path, so an entry left from before must not
        // be found.
        ObjectModel::instance()->pathMap.clear();
        Clock::setNow(noon);
    }
    // Qt Test calls this after each row, also when a check failed or the row was skipped, so the
    // clock and the model do not leak into the next one.
    void cleanup()
    {
        ObjectModel::instance()->shutdown();
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
        resetTables();
        m_databases.release();
    }
    void cleanupTestCase() { m_databases.clear(); }

    void entryWaitsForItsTicket_data() { TestDatabase::driverRows(); }
    void entryWaitsForItsTicket()
    {
        if (!open())
            return;
        // The leading 2 and 1 in the connection texts are the codes Qt's own macros put before
        // signals and slots. The wiring makes a loop: a created record goes to the printer, and
        // the printer answers with completed or failed. The %0A in the ticket text stands for a
        // line break.
        QVERIFY(loadObjects({ "1, '/pk-ulaz', NULL, 'parking', 'ParkingAccessControl', 'Ulazni parking kontroler', "
                              "'enterArea=1;lot=/stock', 3",
                              "2, '/stock', NULL, 'parking', 'Stock', 'Parking mjesta', 'capacity=10;occupied=9', 3",
                              "3, '/ulaz-stampac', NULL, 'parking', 'TicketPrinter', 'Ulazni stampac', "
                              "'ticketData=Ulaznica [id]%0A[issue_date]%0A', 3" },
                            { "'/pk-ulaz', '2recordCreated(QSqlRecord)', '/ulaz-stampac', '1printTicket(QSqlRecord)'",
                              "'/ulaz-stampac', '2ticketCompleted()', '/pk-ulaz', '1onTicketCompleted()'",
                              "'/ulaz-stampac', '2ticketFailed()', '/pk-ulaz', '1cancelRecord()'" }));
        auto *entry = object<ParkingAccessControl>(QStringLiteral("/pk-ulaz"));
        auto *counter = object<Stock>(QStringLiteral("/stock"));
        auto *printer = object<TicketPrinter>(QStringLiteral("/ulaz-stampac"));
        QVERIFY(entry && counter && printer);
        QCOMPARE(entry->placeCounter(), counter);
        QSignalSpy created(entry, &ParkingAccessControl::recordCreated);
        QSignalSpy granted(entry, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(entry, &ParkingAccessControl::accessDenied);
        QSignalSpy printed(printer, &TicketPrinter::sent);

        entry->createRecord();
        QCOMPARE(created.count(), 1);
        QCOMPARE(granted.count(), 0);
        // The place is taken as soon as the record exists, before the barrier opens; otherwise a
        // second request could claim the same last place while the ticket prints.
        QCOMPARE(counter->occupied(), 10);
        const QSqlRecord record = created.first().first().value<QSqlRecord>();
        const int id = record.value(QStringLiteral("id")).toInt();
        QVERIFY(id > 0);
        const QSqlRecord stored = row(id);
        // The record handed to the printer must equal the stored row column by column, including
        // values the database filled in, because the ticket text takes its fields from it.
        QCOMPARE(record.count(), stored.count());
        for (int i = 0; i < stored.count(); ++i)
            QCOMPARE(record.value(stored.fieldName(i)), stored.value(i));
        QCOMPARE(stored.value("type").toString(), QStringLiteral("parking"));
        QCOMPARE(stored.value("status").toString(), QStringLiteral("open"));
        // For a parking document the supplier column holds the area, here the entry's area 1. The
        // exit later compares this value with its own area.
        QCOMPARE(stored.value("supplier_id").toInt(), 1);
        QVERIFY(stored.isNull("customer_id"));
        QCOMPARE(stored.value("description").toString(), QStringLiteral("Ulazni parking kontroler"));
        // The receipt date is empty until the ticket is confirmed, and this is what tells a
        // printed ticket from one still in progress.
        QVERIFY(stored.isNull("receipt_date"));
        QVERIFY(stored.value("issue_date").toDateTime().isValid());
        QCOMPARE(printed.count(), 1);
        QVERIFY(printed.first().first().toByteArray().startsWith("Ulaznica " + QByteArray::number(id) + "\n"));

        {
            LogCapture log;
            // The first ticket is still pending, so this request is denied without a new record or
            // another place. The warning names the ticket being waited for.
            entry->createRecord();
            QVERIFY2(log.contains(QStringLiteral(" zauzet, u toku je ulaz  %1").arg(id), QtWarningMsg),
                     qPrintable(log.text()));
        }
        QCOMPARE(denied.count(), 1);
        QCOMPARE(created.count(), 1);
        QCOMPARE(counter->occupied(), 10);

        // The printer's confirmation, as it comes with its status answer.
        emit printer->ticketCompleted();
        QCOMPARE(granted.count(), 1);
        QCOMPARE(dateOf(id, "receipt_date"), noon);
        // Clearing the pending record is what frees the control for the next request.
        QVERIFY(entry->pendingRecord().isEmpty());

        {
            LogCapture log;
            // The control is free again but the counter stands at 10 of 10, so the reason for the
            // refusal changes from a running entry to no free place.
            entry->createRecord();
            QVERIFY2(log.contains(QStringLiteral(" zauzet, nema slobodnih mjesta"), QtWarningMsg),
                     qPrintable(log.text()));
        }
        QCOMPARE(denied.count(), 2);
        QCOMPARE(created.count(), 1);
        QCOMPARE(counter->occupied(), 10);
        // Each line reads number, status, area and customer, with a dash for an empty value. Both
        // refused requests left no row behind.
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 open 1 -").arg(id) });
    }

    // The scenario's wiring with a printer file and the exit's bar-code reader: in, out, and the counter back.
    void ticketFromFileOutByReader_data() { TestDatabase::driverRows(); }
    void ticketFromFileOutByReader()
    {
        if (!open())
            return;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("printer"));
        {
            // Creates the file empty and closes it, so that the path given to the printer already
            // exists.
            QFile made(file);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        QVERIFY(loadObjects({ "1, '/izlaz-citac', NULL, 'parking', 'KeyPad', 'Izlazni citac', NULL, 3",
                              "2, '/pk-izlaz', NULL, 'parking', 'ParkingAccessControl', 'Izlazni parking kontroler', "
                              "'leaveArea=1;lot=/stock', 3",
                              "3, '/pk-ulaz', NULL, 'parking', 'ParkingAccessControl', 'Ulazni parking kontroler', "
                              "'enterArea=1;lot=/stock', 3",
                              "4, '/stock', NULL, 'parking', 'Stock', 'Parking mjesta', 'capacity=10;occupied=9', 3",
                              QStringLiteral("5, '/ulaz-stampac', NULL, 'parking', 'TicketPrinter', 'Ulazni stampac', "
                                             "'ticketData=[id]%0A;localPrinter=")
                                  + file + QStringLiteral("', 3") },
                            { "'/pk-ulaz', '2recordCreated(QSqlRecord)', '/ulaz-stampac', '1printTicket(QSqlRecord)'",
                              "'/ulaz-stampac', '2ticketCompleted()', '/pk-ulaz', '1onTicketCompleted()'",
                              "'/ulaz-stampac', '2ticketFailed()', '/pk-ulaz', '1cancelRecord()'",
                              "'/izlaz-citac', '2inputInt(int)', '/pk-izlaz', '1completeRecordId(int)'" }));
        auto *entry = object<ParkingAccessControl>(QStringLiteral("/pk-ulaz"));
        auto *exit = object<ParkingAccessControl>(QStringLiteral("/pk-izlaz"));
        auto *counter = object<Stock>(QStringLiteral("/stock"));
        auto *reader = object<KeyPad>(QStringLiteral("/izlaz-citac"));
        QVERIFY(entry && exit && counter && reader);
        QSignalSpy entered(entry, &ParkingAccessControl::accessGranted);
        QSignalSpy left(exit, &ParkingAccessControl::accessGranted);
        QSignalSpy refused(exit, &ParkingAccessControl::accessDenied);

        entry->createRecord();
        // With a file as its printer the ticket is confirmed inside createRecord, so unlike in the
        // test before, the grant is there when the call returns.
        QCOMPARE(entered.count(), 1);
        QCOMPARE(counter->occupied(), 10);
        QFile ticket(file);
        QVERIFY(ticket.open(QIODevice::ReadOnly));
        const QByteArray number = ticket.readAll().trimmed();
        QVERIFY(number.toInt() > 0);
        const int id = number.toInt();
        QCOMPARE(dateOf(id, "receipt_date"), noon);

        // The time is counted from the stored issue date and not from noon, so the ticket is 120
        // seconds old whatever time the row was given. No free time is configured here, so the
        // exit's default has to cover it.
        Clock::setNow(dateOf(id, "issue_date").addSecs(120));
        // The line end completes the reading; the number then travels over the loaded connection
        // to the exit, as no test code calls the exit here.
        reader->read(number + "\r\n");
        QCOMPARE(left.count(), 1);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(counter->occupied(), 9);
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 ok 1 -").arg(id) });
        // A granted exit closes the document with status ok and writes the moment of leaving into
        // the due date.
        QCOMPARE(dateOf(id, "due_date"), Clock::now());

        // A line that is no number is ticket 0.
        LogCapture log;
        reader->read("abc\r\n");
        QCOMPARE(refused.count(), 1);
        QVERIFY2(log.contains(QStringLiteral(" nije pronadjena ulaznica broj  0"), QtCriticalMsg),
                 qPrintable(log.text()));
    }

    // The limit belongs to the free time: at 300 seconds the ticket still passes, at 301 it is
    // refused as not activated.
    void unpaidTicketWithinItsFreeTime_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "just issued")
                << driver.second << 0 << true << " dozvoljen prolaz za ulaznicu broj";
            QTest::newRow(driver.first + "at the free time")
                << driver.second << 300 << true << ", besplatno vrijeme  300";
            QTest::newRow(driver.first + "a second later") << driver.second << 301 << false << " nije aktivirana ";
        }
    }
    void unpaidTicketWithinItsFreeTime()
    {
        QFETCH(int, age);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        if (!open())
            return;
        Lane lane;
        lane.exit.setParkTime(300);
        const int id = lane.enter();
        QVERIFY(id > 0);
        QCOMPARE(lane.counter.occupied(), 10);
        QSignalSpy granted(&lane.exit, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.exit, &ParkingAccessControl::accessDenied);
        // Moves the clock to the wanted age. An entry made at issue time and a clock at plus 301
        // give an age of exactly 301.
        Clock::setNow(dateOf(id, "issue_date").addSecs(age));
        LogCapture log;
        lane.exit.completeRecordId(id);
        // The severity is part of the check: a pass is logged as information, a refusal as
        // critical.
        QVERIFY2(log.contains(message, passes ? QtInfoMsg : QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(granted.count(), passes ? 1 : 0);
        QCOMPARE(denied.count(), passes ? 0 : 1);
        QCOMPARE(lane.counter.occupied(), passes ? 9 : 10);
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 %2 1 -").arg(id).arg(passes ? "ok" : "open") });
        // A refusal leaves the due date empty, which reads back as an invalid date and time equal
        // to a default one.
        QCOMPARE(dateOf(id, "due_date"), passes ? Clock::now() : QDateTime());
    }

    // A paid ticket passes up to its due time; read again it is refused, at first as just used.
    void paidTicketUntilItsDueTime_data() { TestDatabase::driverRows(); }
    void paidTicketUntilItsDueTime()
    {
        if (!open())
            return;
        Lane lane;
        const int id = lane.enter();
        QVERIFY(id > 0);
        // Turns the ticket into a paid one as the pay desk would leave it: an invoice with status
        // ok that is valid until noon.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("UPDATE document SET type = 'invoice', status = 'ok', due_date = '2026-12-17 12:00:00' "
                           "WHERE id = %1")
                .arg(id)));
        QSignalSpy granted(&lane.exit, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.exit, &ParkingAccessControl::accessDenied);

        Clock::setNow(noon);
        // The clock equals the due time exactly, so this shows that the last valid second still
        // passes.
        lane.exit.completeRecordId(id);
        QCOMPARE(granted.count(), 1);
        QCOMPARE(lane.counter.occupied(), 9);
        QCOMPARE(dateOf(id, "due_date"), noon);

        const struct
        {
            int after;
            const char *message;
            QtMsgType type;
        } reads[] = { { 3, " upravo iskoriscena ", QtWarningMsg },
                      { 5, " upravo iskoriscena ", QtWarningMsg },
                      { 6, " je istekla ", QtCriticalMsg } };
        for (const auto &read : reads) {
            Clock::setNow(noon.addSecs(read.after));
            LogCapture log;
            lane.exit.completeRecordId(id);
            QVERIFY2(log.contains(QString::fromLatin1(read.message), read.type), qPrintable(log.text()));
        }
        // All three repeats are denied and none of them frees a place. Otherwise one ticket read
        // twice would lower the counter twice for one car.
        QCOMPARE(granted.count(), 1);
        QCOMPARE(denied.count(), 3);
        QCOMPARE(lane.counter.occupied(), 9);
    }

    // An area of 0 is written as NULL, so the second row stands for a ticket that belongs to no
    // area. It must be refused like one from a foreign area.
    void refusedTickets_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "another area") << driver.second << 2 << true << false << " ne vazi u zoni  1";
            QTest::newRow(driver.first + "no area") << driver.second << 0 << true << false << " ne vazi u zoni  1";
            QTest::newRow(driver.first + "not on file")
                << driver.second << 1 << false << false << " nije pronadjena ulaznica broj ";
            QTest::newRow(driver.first + "busy exit")
                << driver.second << 1 << true << true << " zauzet, zahtjev odbijen";
        }
    }
    void refusedTickets()
    {
        QFETCH(int, area);
        QFETCH(bool, known);
        QFETCH(bool, busy);
        QFETCH(QString, message);
        if (!open())
            return;
        Lane lane;
        const int id = lane.enter();
        QVERIFY(id > 0);
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET supplier_id = %1 WHERE id = %2")
                                       .arg(area ? QString::number(area) : "NULL")
                                       .arg(id)));
        // Set after the entry was made, since the flag concerns the exit alone.
        lane.exit.setBusy(busy);
        QSignalSpy granted(&lane.exit, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.exit, &ParkingAccessControl::accessDenied);
        // The ticket has age 0, so its time cannot be the reason for the refusal.
        Clock::setNow(dateOf(id, "issue_date"));
        LogCapture log;
        // The ticket just created has the highest number, so the one after it is not in the table.
        lane.exit.completeRecordId(known ? id : id + 1);
        QVERIFY2(log.contains(message, QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(granted.count(), 0);
        QCOMPARE(denied.count(), 1);
        QCOMPARE(lane.counter.occupied(), 10);
        // The row keeps its open status and its changed area, so a refusal writes nothing to it.
        QCOMPARE(documents("parking"),
                 QStringList { QStringLiteral("%1 open %2 -").arg(id).arg(area ? QString::number(area) : "-") });
    }

    // Only a parking ticket of the area opens the exit: another row of the area never does, nor a ticket
    // without an entry time.
    void rowsThatAreNoTicket_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dueLater");
        QTest::addColumn<bool>("noEntryTime");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "an access record, no due time")
                << driver.second << "access"
                << "pending" << false << false << " nije parking ulaznica ";
            QTest::newRow(driver.first + "another document, due later")
                << driver.second << "order"
                << "ok" << true << false << " nije parking ulaznica ";
            QTest::newRow(driver.first + "a ticket without an entry time")
                << driver.second << "parking"
                << "open" << false << true << " nema vrijeme ulaza";
        }
    }
    void rowsThatAreNoTicket()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(bool, dueLater);
        QFETCH(bool, noEntryTime);
        QFETCH(QString, message);
        if (!open())
            return;
        Lane lane;
        const int id = lane.enter();
        QVERIFY(id > 0);
        const QDateTime issued = dateOf(id, "issue_date");
        // One hour after issue while the clock stays at issue time, so the due time is surely not
        // over. The quotes are part of the value, because NULL has to go into the statement
        // without them.
        const QString due = dueLater ? QLatin1Char('\'')
                + issued.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'')
                                     : QStringLiteral("NULL");
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET type = '%1', status = '%2', due_date = %3 "
                                                  "WHERE id = %4")
                                       .arg(type, status, due)
                                       .arg(id)));
        QSignalSpy granted(&lane.exit, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.exit, &ParkingAccessControl::accessDenied);
        Clock::setNow(issued);
        LogCapture log;
        if (noEntryTime) {
            // As a row whose entry time reads empty.
            QSqlRecord ticket = row(id);
            ticket.setNull(QStringLiteral("issue_date"));
            // Handing over the record skips the lookup by number, so the exit sees the emptied
            // field and not the stored one.
            lane.exit.completeRecord(ticket);
        } else {
            lane.exit.completeRecordId(id);
        }
        QVERIFY2(log.contains(message, QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(granted.count(), 0);
        QCOMPARE(denied.count(), 1);
        QCOMPARE(lane.counter.occupied(), 10);
        QCOMPARE(row(id).value("status").toString(), status);
    }

    void entryRefusals_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "busy") << driver.second << 10 << true << " zauzet, zahtjev odbijen";
            // A capacity of 0 means full and not unlimited, even with no car inside.
            QTest::newRow(driver.first + "no place counted")
                << driver.second << 0 << false << " zauzet, nema slobodnih mjesta";
        }
    }
    void entryRefusals()
    {
        QFETCH(int, capacity);
        QFETCH(bool, busy);
        QFETCH(QString, message);
        if (!open())
            return;
        Lane lane;
        // The occupied count goes to 0 before the capacity does, so the capacity never falls below
        // it on the way.
        lane.counter.setOccupied(0);
        lane.counter.setCapacity(capacity);
        lane.entry.setBusy(busy);
        QSignalSpy created(&lane.entry, &ParkingAccessControl::recordCreated);
        QSignalSpy denied(&lane.entry, &ParkingAccessControl::accessDenied);
        LogCapture log;
        lane.entry.createRecord();
        QVERIFY2(log.contains(message), qPrintable(log.text()));
        QCOMPARE(created.count(), 0);
        QCOMPARE(denied.count(), 1);
        QCOMPARE(lane.counter.occupied(), 0);
        // The request is refused before anything is stored, so there is no document left to
        // cancel.
        QCOMPARE(documents("parking"), QStringList());
    }

    // Without a place counter nothing is refused for space and nothing given back.
    void withoutAPlaceCounter_data() { TestDatabase::driverRows(); }
    void withoutAPlaceCounter()
    {
        if (!open())
            return;
        // No lot is set on either control, so there is no count to check or to change.
        ParkingAccessControl entry;
        entry.setEnterArea(1);
        ParkingAccessControl exit;
        exit.setLeaveArea(1);
        QSignalSpy granted(&exit, &ParkingAccessControl::accessGranted);
        entry.createRecord();
        entry.onTicketCompleted();
        // The second entry works because the first was confirmed; a pending ticket blocks even
        // when places are not counted.
        entry.createRecord();
        entry.onTicketCompleted();
        QCOMPARE(documents("parking").size(), 2);
        // The number is the text before the first space of the document line.
        const int id = documents("parking").first().section(QLatin1Char(' '), 0, 0).toInt();
        Clock::setNow(dateOf(id, "issue_date"));
        exit.completeRecordId(id);
        QCOMPARE(granted.count(), 1);
    }

    // A confirmation no entry asked for opens nothing; a failed ticket gives its place back.
    void strayAndFailedTickets_data() { TestDatabase::driverRows(); }
    void strayAndFailedTickets()
    {
        if (!open())
            return;
        Lane lane;
        QSignalSpy granted(&lane.entry, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.entry, &ParkingAccessControl::accessDenied);
        {
            LogCapture log;
            // Nothing is pending, so both calls may warn but must not grant, deny or move the
            // counter. Giving a place back here would lower 9 to 8 for a car that never came.
            lane.entry.onTicketCompleted();
            lane.entry.cancelRecord();
            QCOMPARE(log.count(QString(), QtWarningMsg), 2);
        }
        QCOMPARE(granted.count(), 0);
        QCOMPARE(denied.count(), 0);
        QCOMPARE(lane.counter.occupied(), 9);

        QSignalSpy created(&lane.entry, &ParkingAccessControl::recordCreated);
        lane.entry.createRecord();
        QCOMPARE(lane.counter.occupied(), 10);
        const int id = created.first().first().value<QSqlRecord>().value("id").toInt();
        lane.entry.cancelRecord();
        // The failed entry returns the place it took, 10 back to 9, and its row stays on file with
        // status failed instead of being deleted.
        QCOMPARE(lane.counter.occupied(), 9);
        QCOMPARE(granted.count(), 0);
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 failed 1 -").arg(id) });
        QVERIFY(row(id).isNull("receipt_date"));
        // The confirmation after the failure finds no entry.
        lane.entry.onTicketCompleted();
        QCOMPARE(granted.count(), 0);
        QVERIFY(row(id).isNull("receipt_date"));
        // And the next car is served.
        QVERIFY(lane.enter() > id);
        QCOMPARE(granted.count(), 1);
    }

    void entryWhileTheDatabaseIsCut_data() { TestDatabase::driverRows(); }
    // The order of steps matters on failure: the place must not stay taken when the document
    // cannot be stored, and the control must not stay occupied by an entry that does not exist.
    void entryWhileTheDatabaseIsCut()
    {
        QFETCH(QString, driver);
        if (!open())
            return;
        Lane lane;
        QSignalSpy created(&lane.entry, &ParkingAccessControl::recordCreated);
        QSignalSpy denied(&lane.entry, &ParkingAccessControl::accessDenied);
        QVERIFY(cut(driver));
        {
            LogCapture log;
            lane.entry.createRecord();
            QVERIFY2(log.contains(QStringLiteral(" greška registrovanja ulaza "), QtCriticalMsg),
                     qPrintable(log.text()));
        }
        QCOMPARE(denied.count(), 1);
        QCOMPARE(created.count(), 0);
        QCOMPARE(lane.counter.occupied(), 9);
        QVERIFY(lane.entry.pendingRecord().isEmpty());
        // The connection has to work again before the rows can be read, so the checks on stored
        // data come after this line and those on memory before it.
        QVERIFY(mend(driver));
        QCOMPARE(documents("parking"), QStringList());
        // The next request is served normally.
        const int id = lane.enter();
        QVERIFY(id > 0);
        QCOMPARE(lane.counter.occupied(), 10);
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 open 1 -").arg(id) });
    }

    // A ticket whose print date cannot be written opens nothing, gives its place back and stays not valid.
    void confirmationWhileTheDatabaseIsCut_data() { TestDatabase::driverRows(); }
    void confirmationWhileTheDatabaseIsCut()
    {
        QFETCH(QString, driver);
        if (!open())
            return;
        Lane lane;
        QSignalSpy created(&lane.entry, &ParkingAccessControl::recordCreated);
        QSignalSpy granted(&lane.entry, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.entry, &ParkingAccessControl::accessDenied);
        lane.entry.createRecord();
        QCOMPARE(created.count(), 1);
        const int id = created.first().first().value<QSqlRecord>().value("id").toInt();
        QVERIFY(cut(driver));
        {
            LogCapture log;
            // The entry was stored while the database still worked; just the writing of the
            // receipt date fails. The driver is denied, as the barrier must not open for a ticket
            // without that date.
            lane.entry.onTicketCompleted();
            QVERIFY2(log.contains(QStringLiteral(" greška upisa datuma ulaznice "), QtCriticalMsg),
                     qPrintable(log.text()));
        }
        QVERIFY(mend(driver));
        QCOMPARE(granted.count(), 0);
        QCOMPARE(denied.count(), 1);
        // Back from 10 to 9, since the car did not get in.
        QCOMPARE(lane.counter.occupied(), 9);
        QVERIFY(lane.entry.pendingRecord().isEmpty());
        QVERIFY(row(id).isNull("receipt_date"));
    }

    // A grant stands when its write fails: the barrier opens and the place is back, the row as it was.
    void exitWhoseWriteFails_data() { TestDatabase::driverRows(); }
    void exitWhoseWriteFails()
    {
        QFETCH(QString, driver);
        if (!open())
            return;
        Lane lane;
        const int id = lane.enter();
        QVERIFY(id > 0);
        // Read before the cut and passed on directly. A lookup by number would fail without the
        // database and the exit would refuse, which is the case of the next test.
        const QSqlRecord ticket = row(id);
        Clock::setNow(dateOf(id, "issue_date").addSecs(10));
        QSignalSpy granted(&lane.exit, &ParkingAccessControl::accessGranted);
        QVERIFY(cut(driver));
        {
            LogCapture log;
            lane.exit.completeRecord(ticket);
            QVERIFY2(log.contains(QStringLiteral(" greška izmjene zapisa "), QtCriticalMsg), qPrintable(log.text()));
        }
        QVERIFY(mend(driver));
        // The decision was made from the record in hand, so the car is let out and its place freed
        // although the row still says open.
        QCOMPARE(granted.count(), 1);
        QCOMPARE(lane.counter.occupied(), 9);
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 open 1 -").arg(id) });
        QVERIFY(row(id).isNull("due_date"));
    }

    // A ticket read while the server has dropped the session is refused; read again it passes once.
    void exitReadWhileTheServerDroppedTheSession_data()
    {
        QTest::addColumn<QString>("driver");
        // One row for the server database, because a session dropped by a server is what this case
        // is about.
        QTest::newRow("mysql") << QStringLiteral("QMYSQL");
    }
    void exitReadWhileTheServerDroppedTheSession()
    {
        QFETCH(QString, driver);
        if (!open())
            return;
        Lane lane;
        const int id = lane.enter();
        QVERIFY(id > 0);
        Clock::setNow(dateOf(id, "issue_date").addSecs(10));
        QSignalSpy granted(&lane.exit, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&lane.exit, &ParkingAccessControl::accessDenied);
        // There is no matching mend in this test: the second reading has to get through by itself.
        QVERIFY(cut(driver));
        {
            LogCapture log;
            lane.exit.completeRecordId(id);
            // A lookup that fails looks the same as a missing ticket. The car is held, the counter
            // stays at 10, and nothing is lost by reading the ticket again.
            QVERIFY2(log.contains(QStringLiteral(" nije pronadjena ulaznica broj "), QtCriticalMsg),
                     qPrintable(log.text()));
        }
        QCOMPARE(denied.count(), 1);
        QCOMPARE(lane.counter.occupied(), 10);
        lane.exit.completeRecordId(id);
        QCOMPARE(granted.count(), 1);
        QCOMPARE(lane.counter.occupied(), 9);
        QCOMPARE(documents("parking"), QStringList { QStringLiteral("%1 ok 1 -").arg(id) });
    }

    // The previous column puts an open access record of customer 10 on file, which means the
    // person is still inside. The access column gives the rows expected afterwards, with status
    // pending for an open stay and ok for a closed one.
    void cardAccess_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("enterArea");
        QTest::addColumn<int>("leaveArea");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("access");
        for (const auto &driver : TestDatabase::drivers()) {
            // With both areas set, one reading does two things: it closes record 1 as ok and opens
            // record 2 as pending.
            QTest::newRow(driver.first + "both areas close the last and open one")
                << driver.second << "C-100" << 1 << 1 << true << true << " uparen izlaz"
                << QStringList { "1 ok 1 10", "2 pending 1 10" };
            QTest::newRow(driver.first + "entry after a paired exit")
                << driver.second << "C-100" << 1 << 0 << false << true << " dozvoljen prolaz"
                << QStringList { "1 pending 1 10" };
            // A repeated entry is let through with a message. The old record stays pending beside
            // the new one, so nothing is closed by guesswork.
            QTest::newRow(driver.first + "entry while still inside")
                << driver.second << "C-100" << 1 << 0 << true << true << " ponovljen ulaz"
                << QStringList { "1 pending 1 10", "2 pending 1 10" };
            // Leaving without a known entry also passes, and no document is made up for it.
            QTest::newRow(driver.first + "exit with no entry")
                << driver.second << "C-100" << 0 << 1 << false << true
                << "Ne postoji odgovarajuci ulaz koji treba upariti" << QStringList();
            QTest::newRow(driver.first + "no right of the zone")
                << driver.second << "C-200" << 1 << 1 << false << false << " nema pravo pristupa zoni" << QStringList();
            QTest::newRow(driver.first + "unknown card")
                << driver.second << "C-999" << 1 << 1 << false << false << "Nije pronadjena kartica: " << QStringList();
        }
    }
    void cardAccess()
    {
        QFETCH(QString, card);
        QFETCH(int, enterArea);
        QFETCH(int, leaveArea);
        QFETCH(bool, previous);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        QFETCH(QStringList, access);
        if (!open())
            return;
        if (previous)
            QVERIFY(
                TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, issue_date, receipt_date, "
                                                  "customer_id, supplier_id, status) VALUES (1, 'access', "
                                                  "'2026-12-17 08:00:00', '2026-12-17 08:00:00', 10, 1, 'pending')")));
        ParkingAccessControl control;
        control.setObjectName(QStringLiteral("Kartice"));
        control.setEnterArea(enterArea);
        control.setLeaveArea(leaveArea);
        // The control is busy on purpose: the flag refuses tickets in the tests above but must not
        // stop a card.
        control.setBusy(true);
        QSignalSpy granted(&control, &ParkingAccessControl::accessGranted);
        QSignalSpy denied(&control, &ParkingAccessControl::accessDenied);
        LogCapture log;
        control.cardAccessRequest(card);
        QVERIFY2(log.contains(message), qPrintable(log.text()));
        QCOMPARE(granted.count(), passes ? 1 : 0);
        QCOMPARE(denied.count(), passes ? 0 : 1);
        QStringList rows = documents("access");
        // The new document's id is the database's; the rows are compared by their order.
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = QString::number(i + 1) + rows.at(i).mid(rows.at(i).indexOf(QLatin1Char(' ')));
        QCOMPARE(rows, access);
        // The old record is closed just when there was one and the control has a leave area. The
        // leaving time then goes into both dates, and the clock stands at noon.
        if (previous && leaveArea) {
            QCOMPARE(dateOf(1, "payment_date"), noon);
            QCOMPARE(dateOf(1, "due_date"), noon);
        }
    }

    // Runs in a child process: one car in with its ticket, a second while its ticket prints; then waits to be
    // killed.
    void enterThenWait()
    {
        // It is a test slot like the others, so a normal run would call it too; the variable lets
        // it go on in the child alone.
        if (!qEnvironmentVariableIsSet("KASA_PARKING_CHILD"))
            QSKIP("runs only as the child of killedWhilePrinting");
        // The child is a new process and shares no connection, so it opens the parent's database
        // from the settings in its environment.
        Baza::dbType = qEnvironmentVariable("KASA_PARKING_DRIVER");
        Baza::dbName = qEnvironmentVariable("KASA_PARKING_NAME");
        Baza::dbUsername = qEnvironmentVariable("KASA_PARKING_USER");
        Baza::dbHost = QStringLiteral("localhost");
        Baza::setDbPassword(QStringLiteral("Tajna-lozinka-7"));
        QVERIFY(Baza::instance()->dbConnect());
        Lane lane;
        // Ten free places, so the second car is not refused for space. With the usual 9 taken, the
        // first entry would already fill the parking.
        lane.counter.setOccupied(0);
        QVERIFY(lane.enter() > 0);
        // Never confirmed, which leaves exactly the state the parent wants to find after the kill:
        // one ticket finished and one still printing.
        lane.entry.createRecord();
        QVERIFY(!lane.entry.pendingRecord().isEmpty());
        fputs("printing\n", stdout);
        // Output to a pipe is buffered, so without the flush the marker could stay in this process
        // while the parent waits for it.
        fflush(stdout);
        // Keeps the process in that state until it is killed. The time is limited, so it also ends
        // by itself if the parent is gone.
        QThread::sleep(600);
    }

    // What the killed process wrote stands: the confirmed ticket passes, the one left printing stays unconfirmed,
    // and a new process serves the next car.
    void killedWhilePrinting_data() { TestDatabase::driverRows(); }
    void killedWhilePrinting()
    {
        TestDatabase *database = open();
        if (!database)
            return;
        // The parent lets go of its connections before the child starts to work on the same
        // database.
        TestDatabase::closeAll();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KASA_PARKING_CHILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KASA_PARKING_DRIVER"), database->driver());
        environment.insert(QStringLiteral("KASA_PARKING_NAME"), database->name());
        environment.insert(QStringLiteral("KASA_PARKING_USER"), database->user());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Starts a test program with the name of one test function, so the child runs that
        // function and not the whole suite.
        child.start(testprogram::program(), testprogram::arguments({ QStringLiteral("enterThenWait") }));
        QVERIFY(child.waitForStarted(60000));
        QByteArray output;
        // The marker may come in pieces or after other test output, so everything read is
        // collected and searched as a whole. The loop ends with the marker, with the end of the
        // child, or after a minute without output.
        while (!output.contains("printing\n") && child.state() == QProcess::Running) {
            if (!child.waitForReadyRead(60000))
                break;
            output += child.readAllStandardOutput();
        }
        output += child.readAllStandardOutput();
        QVERIFY2(output.contains("printing\n"), output + child.readAllStandardError());
        child.kill();
        QVERIFY(child.waitForFinished(60000));
        // A crash exit proves that the child was killed and did not finish normally, so none of
        // its cleanup can have changed the rows.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QVERIFY(Baza::instance()->dbConnect());
        const QStringList rows = documents("parking");
        QCOMPARE(rows.size(), 2);
        const int confirmed = rows.first().section(QLatin1Char(' '), 0, 0).toInt();
        const int printing = rows.last().section(QLatin1Char(' '), 0, 0).toInt();
        // Both rows are open and look alike in this form; the receipt date checked next is the one
        // thing that sets them apart.
        QCOMPARE(rows,
                 (QStringList { QStringLiteral("%1 open 1 -").arg(confirmed),
                                QStringLiteral("%1 open 1 -").arg(printing) }));
        // The child ran the same init, so its clock stood at noon when it confirmed the first
        // ticket.
        QCOMPARE(dateOf(confirmed, "receipt_date"), noon);
        QVERIFY(row(printing).isNull("receipt_date"));

        // The count lived in the killed process and is not restored here: this lane starts with 9
        // taken again.
        Lane lane;
        QSignalSpy left(&lane.exit, &ParkingAccessControl::accessGranted);
        Clock::setNow(dateOf(confirmed, "issue_date").addSecs(60));
        lane.exit.completeRecordId(confirmed);
        QCOMPARE(left.count(), 1);
        // The ticket left printing belongs to the dead process and does not block the new entry,
        // which gets a higher number.
        QVERIFY(lane.enter() > printing);
    }
};

QTEST_MAIN(TestParkingAccessControl)
#include "tst_parkingaccesscontrol.moc"
