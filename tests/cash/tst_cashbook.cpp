/*
 * Moves banknotes between two stocks through CashBook and compares the counts held in memory, the
 * item_log rows and the stock rows, on each test database driver. A move changes the stocks at
 * once and is then written in one transaction together with an optional callback. When that write
 * fails the move waits in a queue, which CashBook::write or ServiceOwner::resetTables works off
 * later. The queue is shared by the whole program, so each test leaves it empty for the next one.
 */
#include "cash/banknotestock.h"
#include "cash/cashbook.h"
#include "cashfixture.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "logcapture.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Ties a stock to the number its rows carry in the database; the name is what the log messages
// quote. The tests use 4 for the source and 6 for the destination.
std::unique_ptr<BanknoteStock> stock(const QString &name, int subject)
{
    auto made = std::make_unique<BanknoteStock>();
    made->setObjectName(name);
    made->setDbStock(QString::number(subject));
    return made;
}

} // namespace

// The moves of money between stocks: their item_log rows, the stock rows written with them, and the queue of moves
// that could not be written yet.
class TestCashBook : public QObject
{
    Q_OBJECT

private slots:
    void moveBooksTheStocksAndOneRow_data()
    {
        // The logged text reads denomination in cents, source number, destination number and
        // count, with 0 where there is no stock. The cashBox and customer lists hold the rows
        // expected afterwards for stocks 4 and 6, as denomination and count.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("withDestination");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QStringList>("cashBox");
        QTest::addColumn<QStringList>("customer");
        for (const auto &driver : TestDatabase::drivers()) {
            // Stock 4 opens with five pieces, so 5 - 3 leaves 2 there and stock 6 gets 3.
            QTest::newRow(driver.first + "stock to stock") << driver.second << true << true << 3 << "200 4 6 3"
                                                           << QStringList { "200:2" } << QStringList { "200:3" };
            QTest::newRow(driver.first + "from no stock") << driver.second << false << true << 3 << "200 0 6 3"
                                                          << QStringList { "200:5" } << QStringList { "200:3" };
            QTest::newRow(driver.first + "into no stock")
                << driver.second << true << false << 1 << "200 4 0 1" << QStringList { "200:4" } << QStringList();
            // A negative count runs through the same sums: 5 - (-2) gives 7 at the source and the
            // destination ends at -2. The log keeps the sign and the order of the two stocks
            // instead of swapping them.
            QTest::newRow(driver.first + "negative count moves back")
                << driver.second << true << true << -2 << "200 4 6 -2" << QStringList { "200:7" }
                << QStringList { "200:-2" };
        }
    }
    void moveBooksTheStocksAndOneRow()
    {
        QFETCH(bool, withSource);
        QFETCH(bool, withDestination);
        QFETCH(int, count);
        QFETCH(QString, logged);
        QFETCH(QStringList, cashBox);
        QFETCH(QStringList, customer);
        const auto database = cashfixture::openDatabase();
        // A check that fails inside a helper leaves just the helper, so the test has to return by
        // itself when it gets no database.
        if (!database)
            return;
        // The source takes its opening five pieces from this row, which is why it still counts 5
        // below when the move names no source.
        QVERIFY(cashfixture::storeRow(4, QStringLiteral("2 EUR"), 5));
        const auto source = stock(QStringLiteral("Kasa"), 4);
        const auto destination = stock(QStringLiteral("Kupac"), 6);
        QVERIFY(CashBook::move(QStringLiteral("Recycler"), nullptr, withSource ? source.get() : nullptr,
                               withDestination ? destination.get() : nullptr, Banknote("2 EUR"), count));
        QCOMPARE(CashBook::unsaved(), 0);
        QCOMPARE(cashfixture::logRows(), QStringList { logged });
        QCOMPARE(cashfixture::rows(4), cashBox);
        QCOMPARE(cashfixture::rows(6), customer);
        QCOMPARE(source->count(Banknote("2 EUR")), withSource ? 5 - count : 5);
        QCOMPARE(destination->count(Banknote("2 EUR")), withDestination ? count : 0);
    }

    // A failed write inside the move's transaction leaves the move queued with the stocks as booked; the next write
    // books it once, with what was to be written alongside it.
    void failedAlongsideKeepsTheMoveForTheNextWrite_data() { TestDatabase::driverRows(); }
    void failedAlongsideKeepsTheMoveForTheNextWrite()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(cashfixture::storeRow(4, QStringLiteral("0.5 EUR"), 4));
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE marker (count INTEGER)")));
        const auto source = stock(QStringLiteral("Kasa"), 4);
        const auto destination = stock(QStringLiteral("Kupac"), 6);
        bool refuse = true;
        int calls = 0;
        const auto alongside = [&](QSqlDatabase &db) {
            ++calls;
            QSqlQuery query(db);
            // The insert runs before the refusal, so the transaction holds a row that has to be
            // rolled back. The value is the number of the call and so tells which attempt left its
            // row.
            return query.exec(QStringLiteral("INSERT INTO marker (count) VALUES (%1)").arg(calls)) && !refuse;
        };
        {
            LogCapture log;
            QVERIFY(!CashBook::move(QStringLiteral("Recycler"), nullptr, source.get(), destination.get(),
                                    Banknote("0.5 EUR"), 1, alongside));
            QVERIFY2(log.contains(QStringLiteral("\"Recycler\" Log pomjeranja novcanice nije sacuvan \"0.5 EUR\" "
                                                 "\"Kasa\"  ->  \"Kupac\""),
                                  QtCriticalMsg),
                     qPrintable(log.text()));
        }
        QCOMPARE(CashBook::unsaved(), 1);
        QCOMPARE(cashfixture::logRows(), QStringList());
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT count FROM marker")), QStringList());
        // The database still shows the four pieces from before the move, while the stocks in
        // memory already stand at 3 and 1.
        QCOMPARE(cashfixture::rows(4), QStringList { "50:4" });
        QCOMPARE(source->count(Banknote("0.5 EUR")), 3);
        QCOMPARE(destination->count(Banknote("0.5 EUR")), 1);

        refuse = false;
        QVERIFY(CashBook::write());
        QCOMPARE(CashBook::unsaved(), 0);
        // With the queue empty a further write succeeds without running the callback, so calls
        // stays at 2: one failed attempt and one good one.
        QVERIFY(CashBook::write());
        QCOMPARE(calls, 2);
        QCOMPARE(cashfixture::logRows(), QStringList { "50 4 6 1" });
        // Just the second call's row is there; the 1 from the first attempt went with its
        // rollback.
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT count FROM marker")), QStringList { "2" });
        // Replaying the log from the opening four pieces of 50 in stock 4 has to give the stock
        // rows, so a move booked twice or half booked would show here.
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { { 4, 50 }, 4 } }));
    }

    // Moves still queued as the queue goes (the tables are reset, the program ends) are written then; each one that
    // still fails is named in the log in full, as the stocks hold money the database does not.
    void queueWritesOrNamesItsMovesAsItGoes_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("refused");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "written at last") << driver.second << false;
            QTest::newRow(driver.first + "still refused") << driver.second << true;
        }
    }
    void queueWritesOrNamesItsMovesAsItGoes()
    {
        QFETCH(bool, refused);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(cashfixture::storeRow(4, QStringLiteral("0.5 EUR"), 4));
        const auto source = stock(QStringLiteral("Kasa"), 4);
        const auto destination = stock(QStringLiteral("Kupac"), 6);
        bool refuse = true;
        // The queue runs this again after move has returned, so refuse is captured by reference
        // and has to outlive the queued move. Changing it later decides how the second attempt
        // ends.
        const auto alongside = [&refuse](QSqlDatabase &) { return !refuse; };
        {
            // This capture ends with its block, so the message of the first failure can't be taken
            // for the one checked after the reset.
            LogCapture log;
            QVERIFY(!CashBook::move(QStringLiteral("Recycler"), nullptr, source.get(), destination.get(),
                                    Banknote("0.5 EUR"), 1, alongside));
        }
        QCOMPARE(CashBook::unsaved(), 1);

        refuse = refused;
        {
            LogCapture log;
            ServiceOwner::resetTables();
            QCOMPARE(
                log.contains(QStringLiteral("\"Recycler\" Pomjeranje novcanice izgubljeno, nije upisano \"0.5 EUR\" "
                                            "\"Kasa\"  ->  \"Kupac\" 1 0"),
                             QtCriticalMsg),
                refused);
        }
        // The queue is empty in both cases: a move refused at this last attempt is dropped after
        // it has been logged, not kept for another try.
        QCOMPARE(CashBook::unsaved(), 0);
        QCOMPARE(cashfixture::logRows(), refused ? QStringList() : QStringList { "50 4 6 1" });
        QCOMPARE(cashfixture::rows(4), refused ? QStringList { "50:4" } : QStringList { "50:3" });
    }
};

QTEST_MAIN(TestCashBook)
#include "tst_cashbook.moc"
