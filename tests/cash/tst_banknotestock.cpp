/*
 * Checks a stock of pieces in memory and against its rows in item_stock. Booking changes the
 * counts and announces the value; setDbStock adds the rows of a subject to what the stock holds,
 * and saveStock writes one row per denomination back. The database tests run once per driver, and
 * each row of a test starts by opening a database and ends with cleanup closing the connections.
 * Further tests cover a lost connection, a second thread that books and saves, and a child process
 * killed after saving.
 */
#include "cash/banknotestock.h"
#include "cash/cash.h"
#include "cashfixture.h"
#include "catalogue/itemstockmodel.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

using Counts = QList<QPair<QString, int>>;
using Rows = QList<QPair<int, int>>;

// Lists the entries by rising cents, so expected lists have to be written in that order.
Counts countsOf(const BanknoteMap &map)
{
    Counts counts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        counts.append(qMakePair(it.key().banknote(), it.value()));
    return counts;
}

// The value and banknote signals of a stock, in the order they came.
QStringList *recordSignals(BanknoteStock *stock)
{
    // The list lives as long as the stock and is deleted by its destroyed signal, so the returned
    // pointer must not be used once the stock is gone.
    auto *events = new QStringList;
    QObject::connect(stock, &BanknoteStock::valueChanged, stock,
                     [events](double value) { events->append(QStringLiteral("value %1").arg(value)); });
    QObject::connect(stock, &BanknoteStock::banknoteChanged, stock,
                     [events](const QString &text) { events->append(QStringLiteral("banknote ") + text); });
    QObject::connect(stock, &QObject::destroyed, [events]() { delete events; });
    return events;
}

// The item id of a row is the denomination in cents and the quantity the number of pieces: { 250,
// 2 } stands for two pieces of 2.5 EUR. Stops at the first insert that fails.
bool storeRows(int subject, const Rows &rows)
{
    for (const auto &row : rows) {
        if (!TestDatabase::exec(
                QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES (%1, %2, %3)")
                    .arg(subject)
                    .arg(row.first)
                    .arg(row.second)))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(Rows)

// A stock of pieces per denomination: its default banknote, its counts, its rows in item_stock.
class TestBanknoteStock : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, so no connection is carried
    // from one to the next.
    void cleanup() { TestDatabase::closeAll(); }

    // The before column is set ahead of the recording, so events lists just what the second
    // setBanknote call causes.
    void setsTheDefaultBanknote_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("defaultBanknote");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("message");
        // The property gives the parsed text "10 EUR", while the signal carries the text as it was
        // passed in. The value signal comes first because the denomination is entered with a count
        // of zero before the change is announced.
        QTest::newRow("lower case") << QString() << "10 eur"
                                    << "10 EUR"
                                    << "10 EUR" << Counts { { "10 EUR", 0 } }
                                    << QStringList { "value 0", "banknote 10 eur" } << QString();
        // Compared with the property text: the text as given parses again and changes nothing.
        QTest::newRow("same text again") << "10 eur"
                                         << "10 eur"
                                         << "10 EUR"
                                         << "10 EUR" << Counts { { "10 EUR", 0 } }
                                         << QStringList { "value 0", "banknote 10 eur" } << QString();
        // Equal to what the property already returns, so the call ends without any signal.
        QTest::newRow("the property text") << "10 eur"
                                           << "10 EUR"
                                           << "10 EUR"
                                           << "10 EUR" << Counts { { "10 EUR", 0 } } << QStringList() << QString();
        // The entry of the former default stays in the map beside the new one, both with count
        // zero.
        QTest::newRow("second denomination") << "5 EUR"
                                             << "0.5eur"
                                             << "0.5 EUR"
                                             << "0.5 EUR" << Counts { { "0.5 EUR", 0 }, { "5 EUR", 0 } }
                                             << QStringList { "value 0", "banknote 0.5eur" } << QString();
        // A text worth less than a cent makes no entry and no signal and leaves the property as it
        // was; defaultBanknote() nevertheless returns the new text.
        QTest::newRow("below a cent") << "5 EUR"
                                      << "0.001 EUR"
                                      << "5 EUR"
                                      << "0.001 EUR" << Counts { { "5 EUR", 0 } } << QStringList()
                                      << "\"Recycler 5\" invalid banknote  \"0.001 EUR\"";
        QTest::newRow("zero") << QString() << "0 EUR" << QString() << "0 EUR" << Counts() << QStringList()
                              << "\"Recycler 5\" invalid banknote  \"0 EUR\"";
    }
    void setsTheDefaultBanknote()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, property);
        QFETCH(QString, defaultBanknote);
        QFETCH(Counts, counts);
        QFETCH(QStringList, events);
        QFETCH(QString, message);
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Recycler 5"));
        if (!before.isEmpty())
            stock.setBanknote(before);
        QStringList *seen = recordSignals(&stock);
        LogCapture log;
        stock.setBanknote(text);
        QCOMPARE(stock.banknote(), property);
        QCOMPARE(stock.property("banknote").toString(), property);
        QCOMPARE(stock.defaultBanknote().banknote(), defaultBanknote);
        QCOMPARE(countsOf(stock.banknoteMap()), counts);
        QCOMPARE(*seen, events);
        // Setting a denomination makes an entry but books no piece.
        QCOMPARE(stock.occupied(), 0);
        if (!message.isEmpty())
            QVERIFY2(log.contains(message, QtCriticalMsg), qPrintable(log.text()));
        else
            QCOMPARE(log.count(QStringLiteral("invalid banknote")), 0);
    }

    // The bookings leave 3 - 1 + 1 + 0 = 3 pieces worth 15 - 0.2 + 10 = 24.8 EUR. Each of the five
    // calls announces the value, the one with zero pieces too.
    void booksPieces()
    {
        BanknoteStock stock;
        stock.setBanknote(QStringLiteral("5 EUR"));
        QStringList *seen = recordSignals(&stock);
        stock.addDefaultBanknote();
        stock.addDefaultBanknote(2);
        stock.addBanknote(Banknote("0.2 EUR"), -1);
        stock.addBanknote(Banknote("10 EUR"));
        stock.addBanknote(Banknote("1 EUR"), 0);
        QCOMPARE(countsOf(stock.banknoteMap()),
                 (Counts { { "0.2 EUR", -1 }, { "1 EUR", 0 }, { "5 EUR", 3 }, { "10 EUR", 1 } }));
        QCOMPARE(stock.occupied(), 3);
        // Pieces are looked up by cents, so "5.00 EUR" finds the count of "5 EUR"; a denomination
        // never booked counts as 0.
        QCOMPARE(stock.count(Banknote("5.00 EUR")), 3);
        QCOMPARE(stock.count(Banknote("2 EUR")), 0);
        QVERIFY(qAbs(stock.value() - 24.8) < 1e-9);
        QCOMPARE(seen->size(), 5);
        QCOMPARE(seen->last(), QStringLiteral("value 24.8"));

        // The default denomination's count becomes the given one; the others stay.
        stock.setDefaultBanknoteCount(7);
        QCOMPARE(stock.count(Banknote("5 EUR")), 7);
        // The total follows the new count: 7 - 1 + 1 + 0 = 7.
        QCOMPARE(stock.occupied(), 7);
        QCOMPARE(stock.count(Banknote("10 EUR")), 1);

        stock.setReservedSpace(2);
        seen->clear();
        // Clearing also gives up the reserved space and announces the value once, not once per
        // denomination.
        stock.clear();
        QCOMPARE(countsOf(stock.banknoteMap()),
                 (Counts { { "0.2 EUR", 0 }, { "1 EUR", 0 }, { "5 EUR", 0 }, { "10 EUR", 0 } }));
        QCOMPARE(stock.occupied(), 0);
        QCOMPARE(stock.reservedSpace(), 0);
        QCOMPARE(*seen, QStringList { "value 0" });
        // Nothing to announce when the stock was worth nothing.
        stock.clear();
        QCOMPARE(seen->size(), 1);
    }

    // With no default set the piece goes under the "0 EUR" key and still takes up space in the
    // stock.
    void withoutABanknoteCountsUnderZero()
    {
        BanknoteStock stock;
        stock.addDefaultBanknote();
        QCOMPARE(countsOf(stock.banknoteMap()), (Counts { { "0 EUR", 1 } }));
        QCOMPARE(stock.occupied(), 1);
    }

    // Setting the same value twice announces it once. The error changes twice, to the text and
    // back to empty, but only the text is logged.
    void propertiesAnnounceChanges()
    {
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Escrow"));
        QSignalSpy active(&stock, &BanknoteStock::activeChanged);
        QSignalSpy error(&stock, &BanknoteStock::lastErrorChanged);
        QCOMPARE(stock.role, 0);
        QVERIFY(!stock.active());
        stock.setActive(true);
        stock.setActive(true);
        QCOMPARE(active.count(), 1);
        LogCapture log;
        stock.setLastError(QStringLiteral("Zaglavljena novcanica"));
        stock.setLastError(QStringLiteral("Zaglavljena novcanica"));
        stock.setLastError(QString());
        QCOMPARE(error.count(), 2);
        QCOMPARE(log.count(QStringLiteral("\"Escrow\" \"Zaglavljena novcanica\""), QtCriticalMsg), 1);
        // An empty search text matches any message, so this counts all critical messages.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
    }

    // Gives one data row for each database driver, as do the other _data functions with this body.
    void loadsTheRowsOfItsSubject_data() { TestDatabase::driverRows(); }
    void loadsTheRowsOfItsSubject()
    {
        const auto database = cashfixture::openDatabase();
        // Without a database the row ends here, before any statement is run.
        if (!database)
            return;
        // Covers a sum with pieces already held, a fraction, a zero and a negative quantity. With
        // the two 10 EUR pieces booked below, the total is 2 + 1 + 2 + 3 + 0 - 1 + 4 = 11 pieces.
        // The row of subject 6 must not be loaded along with these.
        QVERIFY(storeRows(5, { { 1000, 1 }, { 250, 2 }, { 10, 3 }, { 2050, 0 }, { 12000, -1 }, { 5, 4 } }));
        QVERIFY(storeRows(6, { { 500, 9 } }));
        BanknoteStock stock;
        stock.addBanknote(Banknote("10 EUR"), 2);
        QSignalSpy subject(&stock, &BanknoteStock::dbStockChanged);
        QSignalSpy value(&stock, &BanknoteStock::valueChanged);
        stock.setDbStock(QStringLiteral("5"));
        QCOMPARE(subject.count(), 1);
        QCOMPARE(subject.first().first().toString(), QStringLiteral("5"));
        // Added to what the stock held; one announcement per row.
        QCOMPARE(countsOf(stock.banknoteMap()),
                 (Counts { { "0.05 EUR", 4 },
                           { "0.1 EUR", 3 },
                           { "2.5 EUR", 2 },
                           { "10 EUR", 3 },
                           { "20.5 EUR", 0 },
                           { "120 EUR", -1 } }));
        QCOMPARE(value.count(), 6);
        QCOMPARE(stock.occupied(), 11);
        QCOMPARE(stock.stockModel()->rowCount(), 6);

        // The same subject again loads nothing.
        stock.setDbStock(QStringLiteral("5"));
        QCOMPARE(subject.count(), 1);
        QCOMPARE(stock.count(Banknote("10 EUR")), 3);
        // Changing the subject adds its rows to the counts and does not empty the stock first: the
        // 10 EUR pieces stay at 3. The table model, in contrast, shows the new subject alone.
        stock.setDbStock(QStringLiteral("6"));
        QCOMPARE(stock.count(Banknote("5 EUR")), 9);
        QCOMPARE(stock.count(Banknote("10 EUR")), 3);
        QCOMPARE(stock.stockModel()->rowCount(), 1);
    }

    // The configuration text of a recycling stock: its rows load first, the default banknote keeps their count.
    void configuredFromItsText_data() { TestDatabase::driverRows(); }
    void configuredFromItsText()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(storeRows(5, { { 500, 12 }, { 1000, 1 } }));
        Cash::registerObjects();
        // Made by class name, as a configured object is, so registerObjects has to run first.
        const std::unique_ptr<QObject> object(ObjectModel::newObject(QStringLiteral("BanknoteStock")));
        auto *stock = qobject_cast<BanknoteStock *>(object.get());
        QVERIFY(stock);
        // The order of the assignments is what is tested: the 12 pieces of 5 EUR are loaded first,
        // and naming 5 EUR as the default then adds nothing to them. 12 + 1 = 13 pieces in a
        // capacity of 52 leave 39 free.
        ObjectModel::instance()->init(stock, QStringLiteral("dbStock=5;banknote=5 EUR;capacity=52"));
        QCOMPARE(stock->dbStock(), QStringLiteral("5"));
        QCOMPARE(stock->banknote(), QStringLiteral("5 EUR"));
        QCOMPARE(stock->capacity(), 52);
        QCOMPARE(countsOf(stock->banknoteMap()), (Counts { { "5 EUR", 12 }, { "10 EUR", 1 } }));
        QCOMPARE(stock->occupied(), 13);
        QCOMPARE(stock->availableSpace(), 39);
    }

    // Money left in a stock with role 2 is reported with its value, here 2 x 2 + 0.5 = 4.5 EUR.
    // Rows with quantity 0 are worth nothing and pass in silence, as does the same money in a
    // stock with role 0.
    void escrowThatStartsWithMoneyIsReported_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("role");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "escrow with money")
                << driver.second << 2 << Rows { { 200, 2 }, { 50, 1 } }
                << "\"Escrow\" Dinamicki magacin (Escrow) nije prazan, zaostala vrijednost  4.5";
            QTest::newRow(driver.first + "escrow with empty rows")
                << driver.second << 2 << Rows { { 200, 0 } } << QString();
            QTest::newRow(driver.first + "no role yet")
                << driver.second << 0 << Rows { { 200, 2 }, { 50, 1 } } << QString();
        }
    }
    void escrowThatStartsWithMoneyIsReported()
    {
        QFETCH(int, role);
        QFETCH(Rows, rows);
        QFETCH(QString, message);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(storeRows(3, rows));
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Escrow"));
        // The role has to be set before setDbStock, because the check is made while the rows load.
        stock.role = role;
        LogCapture log;
        stock.setDbStock(QStringLiteral("3"));
        if (message.isEmpty())
            QCOMPARE(log.count(QStringLiteral("Dinamicki magacin")), 0);
        else
            QVERIFY2(log.contains(message, QtCriticalMsg), qPrintable(log.text()));
        // The money stays where it is.
        QCOMPARE(stock.count(Banknote("2 EUR")), rows.first().second);
    }

    void savesOneRowPerDenomination_data() { TestDatabase::driverRows(); }
    // Follows one set of rows through three saves: created, updated in place, then set to zero.
    void savesOneRowPerDenomination()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(storeRows(5, { { 500, 4 } }));
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Recycler"));
        stock.setDbStock(QStringLiteral("5"));
        stock.setBanknote(QStringLiteral("10 EUR"));
        stock.addBanknote(Banknote("0.2 EUR"), -1);
        // The row ids are kept to prove that a later save updates the same row and does not delete
        // it and insert another.
        const QString before
            = TestDatabase::value(QStringLiteral("SELECT id FROM item_stock WHERE item_id = 500")).toString();
        LogCapture log;
        QVERIFY(stock.saveStock());
        // The default denomination gets a row although no piece of it was ever booked, and a
        // negative count is stored as it is. The row for 500 already existed, so a creation
        // message is expected for the other two only.
        QCOMPARE(cashfixture::rows(5), (QStringList { "20:-1", "500:4", "1000:0" }));
        QCOMPARE(log.count(QStringLiteral("\"Recycler\" Kreiram stanje za artikal 20 -1"), QtDebugMsg), 1);
        QCOMPARE(log.count(QStringLiteral("\"Recycler\" Kreiram stanje za artikal 1000 0"), QtDebugMsg), 1);
        const QString created
            = TestDatabase::value(QStringLiteral("SELECT id FROM item_stock WHERE item_id = 1000")).toString();

        // The second save finds the rows the first one made and updates them in place.
        log.clear();
        stock.addDefaultBanknote(3);
        // Takes out all four pieces; the row must stay with quantity 0, or a reload would bring
        // back the old count.
        stock.addBanknote(Banknote("5 EUR"), -4);
        QVERIFY(stock.saveStock());
        QCOMPARE(cashfixture::rows(5), (QStringList { "20:-1", "500:0", "1000:3" }));
        QCOMPARE(log.count(QStringLiteral("Kreiram stanje")), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT id FROM item_stock WHERE item_id = 1000")).toString(),
                 created);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT id FROM item_stock WHERE item_id = 500")).toString(),
                 before);

        // After clear every denomination the stock held is written as 0.
        stock.clear();
        QVERIFY(stock.saveStock());
        QCOMPARE(cashfixture::rows(5), (QStringList { "20:0", "500:0", "1000:0" }));
        QCOMPARE(stock.stockModel()->rowCount(), 3);
    }

    void withoutSubjectNothingIsSaved_data() { TestDatabase::driverRows(); }
    // A save without a subject fails with a message and writes no row, while the pieces stay
    // booked in memory.
    void withoutSubjectNothingIsSaved()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Kasa"));
        stock.addBanknote(Banknote("5 EUR"), 2);
        LogCapture log;
        QVERIFY(!stock.saveStock());
        QVERIFY(log.contains(QStringLiteral("\"Kasa\" Cannot save, dbStock is not set"), QtCriticalMsg));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_stock")).toInt(), 0);
    }

    // The server drops the connection (or the file refuses writes): the rows not written are written by the next save.
    void lostConnectionIsCaughtUpByTheNextSave_data() { TestDatabase::driverRows(); }
    void lostConnectionIsCaughtUpByTheNextSave()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(storeRows(5, { { 500, 4 }, { 1000, 1 } }));
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Recycler"));
        stock.setDbStock(QStringLiteral("5"));
        stock.addBanknote(Banknote("0.5 EUR"), 6);
        stock.addBanknote(Banknote("5 EUR"), 2);
        stock.addBanknote(Banknote("10 EUR"), -1);
        // The failure is made to suit the driver: the MySQL server is told to kill this very
        // connection, while the SQLite file is switched to refuse writes until query_only is
        // turned off.
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connection)));
        } else {
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        {
            LogCapture log;
            // The message names the denomination in cents and its count: six pieces of 50 cents,
            // the first entry in key order.
            QVERIFY(!stock.saveStock());
            QVERIFY2(log.contains(QStringLiteral("\"Recycler\" Greška cuvanja stanja novčanice  50 6"), QtCriticalMsg),
                     qPrintable(log.text()));
        }
        if (!server)
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // A failed save leaves the counts alone: 0 + 6 = 6, 4 + 2 = 6 and 1 - 1 = 0. That is what
        // lets the next save catch up.
        QCOMPARE(countsOf(stock.banknoteMap()), (Counts { { "0.5 EUR", 6 }, { "5 EUR", 6 }, { "10 EUR", 0 } }));
        // The test does nothing to reconnect after the kill, so saveStock itself has to get
        // through to the server again.
        QVERIFY(stock.saveStock());
        QCOMPARE(cashfixture::rows(5), (QStringList { "50:6", "500:6", "1000:0" }));
        // Saved again, nothing changes: each denomination keeps one row.
        QVERIFY(stock.saveStock());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_stock")).toInt(), 3);
    }

    // A driver thread books and saves while the main thread reads the stock.
    void savedFromAnotherThreadWhileRead_data() { TestDatabase::driverRows(); }
    // Runs 40 rounds of two bookings and a save on one thread while this one keeps reading. Each
    // copy it reads must be a state that really existed between two bookings.
    void savedFromAnotherThreadWhileRead()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        BanknoteStock stock;
        stock.setObjectName(QStringLiteral("Hopper"));
        stock.setDbStock(QStringLiteral("5"));
        const int rounds = 40;
        // Written by the driver thread and read here, hence atomic; one failed save is enough to
        // turn it false for good.
        std::atomic<bool> saved { true };
        QThread *driver = QThread::create([&stock, &saved]() {
            for (int round = 0; round < rounds; ++round) {
                stock.addBanknote(Banknote("0.5 EUR"), 1);
                stock.addBanknote(Banknote("1 EUR"), 1);
                if (!stock.saveStock())
                    saved = false;
            }
            // A database connection belongs to the thread that uses it, so it is closed here
            // before that thread ends.
            Baza::instance()->closeThreadConnection();
        });
        driver->start();
        double lastValue = 0;
        bool consistent = true;
        while (!driver->isFinished()) {
            // Both counts and the value come from this one copy. Asking the stock for them one
            // after another could mix two states and make the checks below fail without cause.
            const BanknoteMap seen = stock.banknoteMap();
            // The entry is missing until the first booking, and the end iterator must not be read.
            const int halves = seen.contains(Banknote("0.5 EUR")) ? seen.find(Banknote("0.5 EUR")).value() : 0;
            const int ones = seen.contains(Banknote("1 EUR")) ? seen.find(Banknote("1 EUR")).value() : 0;
            // The 1 EUR piece of a round is booked after its 0.5 EUR piece.
            if (ones > halves || halves > ones + 1 || seen.value() < lastValue)
                consistent = false;
            // Pieces are only ever added, so the value may not fall from one copy to the next.
            lastValue = seen.value();
            QCoreApplication::processEvents();
        }
        // The thread has to be finished before its object is deleted.
        QVERIFY(driver->wait(60000));
        delete driver;
        QVERIFY(consistent);
        QVERIFY(saved);
        QCOMPARE(stock.count(Banknote("0.5 EUR")), rounds);
        QCOMPARE(stock.occupied(), 2 * rounds);
        QCOMPARE(cashfixture::rows(5), (QStringList { "50:40", "100:40" }));
    }

    // Runs in a child process: saves and waits to be killed.
    void saveThenWait()
    {
        // QtTest would also run this function as an ordinary test, where nobody kills the process
        // and the wait would be pointless.
        if (!cashfixture::runsAsChild())
            QSKIP("runs only as the child of killedAfterSaveReloadsTheSavedCounts");
        QVERIFY(cashfixture::connectAsChild());
        BanknoteStock stock;
        stock.setDbStock(QStringLiteral("4"));
        stock.addBanknote(Banknote("20 EUR"), 3);
        stock.addBanknote(Banknote("50 EUR"), 2);
        stock.addBanknote(Banknote("0.1 EUR"), 17);
        QVERIFY(stock.saveStock());
        // A second save over the first: the reloaded count must be 3 + 1 = 4, from an updated row
        // and not from two rows.
        stock.addBanknote(Banknote("20 EUR"), 1);
        QVERIFY(stock.saveStock());
        // Booked but never saved: must not reappear.
        stock.addBanknote(Banknote("50 EUR"), 5);
        cashfixture::waitToBeKilled("saved");
    }

    void killedAfterSaveReloadsTheSavedCounts_data() { TestDatabase::driverRows(); }
    // Shows that a finished save survives the sudden death of its process, and that pieces booked
    // after it are not stored.
    void killedAfterSaveReloadsTheSavedCounts()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        // The child opens the same database on its own connection.
        cashfixture::ChildRun child(*database);
        // The child is killed once it reports "saved", which it does only after both saves and the
        // unsaved booking.
        if (!child.killAt(QStringLiteral("saveThenWait"), "saved"))
            return;

        // The parent needs a connection of its own again to read what the child left.
        QVERIFY(Baza::instance()->dbConnect());
        BanknoteStock reloaded;
        reloaded.setDbStock(QStringLiteral("4"));
        // 50 EUR stays at 2: the five pieces booked after the last save are gone. 17 + 4 + 2 = 23
        // pieces in all.
        QCOMPARE(countsOf(reloaded.banknoteMap()), (Counts { { "0.1 EUR", 17 }, { "20 EUR", 4 }, { "50 EUR", 2 } }));
        QCOMPARE(reloaded.occupied(), 23);
    }

    // Each call of showTable opens a further window titled with the stock's name; a window already
    // open is not used again.
    void showsItsRowsInAWindow()
    {
        auto *stock = new BanknoteStock;
        stock->setObjectName(QStringLiteral("Recycler 10"));
        stock->showTable();
        stock->showTable();
        QList<QAbstractItemView *> views;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *view = qobject_cast<QAbstractItemView *>(widget))
                views.append(view);
        }
        QCOMPARE(views.size(), 2);
        QCOMPARE(views.first()->windowTitle(), QStringLiteral("Recycler 10"));
        QVERIFY(views.first()->isVisible());
        // The guarded pointer turns null when the view is destroyed. Deleting the stock must take
        // its window along, and the check keeps trying because this may need a turn of the event
        // loop.
        QPointer<QAbstractItemView> first = views.first();
        delete stock;
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 60000);
    }
};

QTEST_MAIN(TestBanknoteStock)
#include "tst_banknotestock.moc"
