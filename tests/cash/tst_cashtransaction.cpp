/*
 * Runs cash transactions on a CashPoint, whose top recycler plans and closes them while its note
 * and coin devices move the pieces. A session opens a document, notes raise the change, and
 * accept() followed by the return state leads to dispensing and the closing lines. Moves go both
 * into the stocks in memory and into item_log, with a queue for those that could not be written.
 * The recurring check is that the item_stock rows equal the start figures plus the logged moves.
 * Start rows must therefore be stored before the stocks load them.
 */
#include "cash/banknotestock.h"
#include "cash/cashrecycler.h"
#include "cash/multirecycler.h"
#include "cashfixture.h"
#include "cashpoint.h"
#include "commitdropproxy.h"
#include "database/baza.h"
#include "lineproxy.h"
#include "logcapture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

using Counts = QMap<QString, int>;

// Turns a map keyed by banknote into one keyed by its text, so that it compares and prints easily.
// Zero entries are dropped unless asked for: a stock that has run out of a denomination then
// equals one that has no entry for it.
Counts countsOf(const BanknoteMap &map, bool withZero = false)
{
    Counts counts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (withZero || it.value() != 0)
            counts.insert(it.key().banknote(), it.value());
    }
    return counts;
}

// "5 EUR:2,0.5 EUR:1" as counts.
Counts parseCounts(const QString &text)
{
    Counts counts;
    // An empty text gives empty counts, because the single empty part that split() would return is
    // skipped.
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // An entry must hold a colon, since both parts are read without a check.
        const QStringList parts = entry.split(QLatin1Char(':'));
        counts.insert(parts.at(0), parts.at(1).toInt());
    }
    return counts;
}

// Rows of item_stock for the subject, before the stocks load them.
bool storeRows(int subject, const Counts &counts)
{
    // Stops at the first row that fails; rows stored before it stay in the table.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (!cashfixture::storeRow(subject, it.key(), it.value()))
            return false;
    }
    return true;
}

// The start rows of the charge scenario: a customer with notes, and the coin stocks.
const cashfixture::Figures chargeStart { { { 6, 1000 }, 5 }, { { 6, 500 }, 5 }, { { 10, 200 }, 1 }, { { 11, 50 }, 4 } };

// Must agree with chargeStart, which states the same pieces by subject and item id. The item id is
// the denomination in cents: 5 pieces of 10 EUR for subject 6 are { { 6, 1000 }, 5 } there, and 4
// of 0.5 EUR for subject 11 are { { 11, 50 }, 4 }.
bool storeChargeStart()
{
    return storeRows(6, { { "10 EUR", 5 }, { "5 EUR", 5 } }) && storeRows(10, { { "2 EUR", 1 } })
        && storeRows(11, { { "0.5 EUR", 4 } });
}

// Gives each line as item, quantity and price, such as "1 x1 @12.00", in the order of their ids.
// The price is rounded to two decimals, so a remain of 0.0051 reads as 0.01.
QStringList documentLines(int documentId)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    QStringList result;
    // A failed query returns its error text as the only entry, so the comparison in the test fails
    // and shows the cause.
    if (!query.exec(
            QStringLiteral("SELECT item_id, quantity, price FROM document_item WHERE document_id = %1 ORDER BY id")
                .arg(documentId)))
        return { query.lastError().text() };
    while (query.next())
        result.append(QStringLiteral("%1 x%2 @%3")
                          .arg(query.value(0).toInt())
                          .arg(query.value(1).toDouble())
                          .arg(QString::number(query.value(2).toDouble(), 'f', 2)));
    return result;
}

// Reads the saved row and not the Document object, since the two can differ when a save fails.
QString documentStatus(int documentId)
{
    return TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = %1").arg(documentId)).toString();
}

// Runs the whole charge: 12.00 paid with a 10 and a 5 EUR note, accepted, change dispensed, closed.
bool runCharge(CashPoint &point, int *documentId)
{
    // Needs a started point whose devices are back in Return. False from any step means the charge
    // did not get through, and the id is written only once the session has opened.
    if (!point.top.startChargeSession(12))
        return false;
    point.top.setTargetStateEscrow();
    *documentId = point.top.currentDocument()->id();
    // The note device changes state through the event loop, so the notes go in only after it
    // reports Escrow.
    if (!QTest::qWaitFor([&] { return point.notes.state() == CashRecycler::Escrow; }, 30000))
        return false;
    point.notes.insert(QStringLiteral("10 EUR"));
    point.notes.insert(QStringLiteral("5 EUR"));
    // 10 + 5 - 12 leaves 3 to give back. The figures are whole numbers, so the exact comparison of
    // doubles holds.
    if (point.top.changeValue() != 3)
        return false;
    // The acceptance comes before the return state, so that the notes are taken as payment by the
    // time the change is given.
    point.top.accept();
    point.top.setTargetStateReturn();
    // Dispensing and closing run on the event loop; the document turning to ok is the sign that
    // both are done.
    return QTest::qWaitFor([&] { return point.top.currentDocument()->status() == QLatin1String("ok"); }, 60000);
}

// On a file database, which enforces no foreign keys, a trigger refuses the moves MariaDB's keys refuse.
bool refuseUnknownReferences()
{
    // The server has the foreign keys in its own tables and needs no trigger.
    if (Baza::dbType == QLatin1String("QMYSQL"))
        return true;
    // Fires before the insert and aborts it when the item, or a source or destination that is
    // named, has no row. A null source or destination passes, because a move may come from or go
    // to no stock. RAISE(ABORT) undoes the one statement and leaves an open transaction open.
    return TestDatabase::exec(QStringLiteral(
        "CREATE TRIGGER item_log_references BEFORE INSERT ON item_log WHEN NOT EXISTS (SELECT 1 FROM item WHERE id = "
        "NEW.item_id) OR (NEW.source_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM subject WHERE id = NEW.source_id)) "
        "OR (NEW.destination_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM subject WHERE id = NEW.destination_id)) "
        "BEGIN SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed'); END"));
}

} // namespace

// Cash transactions with their documents, the change plan and its dispensing, and the moves of money between stocks.
class TestCashTransaction : public QObject
{
    Q_OBJECT

private slots:
    void chargeIsPaidAndChangeDispensedHighestFirst_data() { TestDatabase::driverRows(); }
    void chargeIsPaidAndChangeDispensedHighestFirst()
    {
        // Declared before the CashPoint and so destroyed after it, which keeps the database there
        // for as long as the stocks exist. When there is none, the test ends here.
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Has to come before the CashPoint is made, or its stocks would load without these pieces.
        QVERIFY(storeChargeStart());
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("0.5 EUR") });
        QStringList reserved;
        for (const auto &stock : point.recyclers) {
            BanknoteStock *watched = stock.get();
            // Reservations made; giving out pieces lowers them again.
            auto last = std::make_shared<int>(0);
            // Only a rise is recorded. For two pieces of 0.5 EUR the reservation goes to 2 and is
            // noted, then falls as the pieces leave and is not. The last count sits behind a
            // shared pointer because the lambda holds copies, outlives this loop pass and has to
            // change the count between calls.
            connect(watched, &Stock::reservedItemChanged, watched, [&reserved, watched, last](int count) {
                if (count > *last)
                    reserved.append(QStringLiteral("%1:%2").arg(watched->defaultBanknote().banknote()).arg(count));
                *last = count;
            });
        }
        point.start();
        // The devices start on the event loop; the session is opened once their merged state is
        // Return and nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(point.top.mergedState(), CashRecycler::MergedState(CashRecycler::Return), 60000);

        QVERIFY(point.top.startChargeSession(12));
        point.top.setTargetStateEscrow();
        const int documentId = point.top.currentDocument()->id();
        QVERIFY(documentId != 0);
        // The document is already saved while the charge is still open, which is what a restart
        // after a crash finds.
        QCOMPARE(documentStatus(documentId), QStringLiteral("pending"));
        QTRY_COMPARE_WITH_TIMEOUT(point.notes.state(), CashRecycler::Escrow, 60000);
        QSignalSpy ready(&point.top, &CashRecycler::readyToCharge);
        point.notes.insert(QStringLiteral("10 EUR"));
        // 10 of the 12 is not enough, so the first note must not announce the charge as payable.
        QCOMPARE(ready.count(), 0);
        point.notes.insert(QStringLiteral("5 EUR"));
        // 15 covers the 12, and the signal comes once, with the note that crosses the amount.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(point.top.changeValue(), 3.0);
        // The plan goes from the highest denomination down: the one 2 EUR coin leaves 1.00, which
        // takes two of the four 0.5 EUR coins.
        QCOMPARE(countsOf(point.top.targetReturnMap()), (Counts { { "2 EUR", 1 }, { "0.5 EUR", 2 } }));
        point.top.accept();
        point.top.setTargetStateReturn();
        QTRY_COMPARE_WITH_TIMEOUT(point.top.currentDocument()->status(), QStringLiteral("ok"), 60000);

        // One denomination per tick, the highest first, each reserved whole.
        QCOMPARE(reserved, (QStringList { "2 EUR:1", "0.5 EUR:2" }));
        QCOMPARE(countsOf(point.top.returnMap()), (Counts { { "2 EUR", 1 }, { "0.5 EUR", 2 } }));
        QCOMPARE(documentStatus(documentId), QStringLiteral("ok"));
        // The closed charge has the charge line alone, item 1 at 12.00. The change was given in
        // full, so there is no remain line.
        QCOMPARE(documentLines(documentId), (QStringList { "1 x1 @12.00" }));
        // The customer starts with 5 x 10 + 5 x 5 = 75, pays 15 and gets 3 back, which leaves 63.
        QCOMPARE(point.customer->banknoteMap().value(), 75.0 - 15 + 3);
        QCOMPARE(countsOf(point.noteCashBox->banknoteMap()), (Counts { { "10 EUR", 1 }, { "5 EUR", 1 } }));
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // The table has to equal the start rows plus what item_log says was moved, so a move
        // written to one of them alone would show here.
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog(chargeStart));
    }

    // A return transaction plans its change at once; what cannot be planned closes as the remain line.
    void returnPlansAndBooksTheRemain_data()
    {
        // The columns give the coins of the point, the pieces held, the change asked for, the
        // expected plan and the expected document lines.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("coins");
        QTest::addColumn<QString>("held");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QStringList>("lines");
        for (const auto &driver : TestDatabase::drivers()) {
            // 1.40 takes the 1 EUR coin, and the 0.40 left takes two of the three 0.2 EUR coins,
            // so nothing remains to be booked.
            QTest::newRow(driver.first + "exact from two coins")
                << driver.second << QStringList { "1 EUR", "0.2 EUR" } << "1 EUR:1,0.2 EUR:3" << 1.40
                << "1 EUR:1,0.2 EUR:2" << QStringList();
            // All that is held comes to 1.40, so 0.30 of the 1.70 is booked under item 2.
            QTest::newRow(driver.first + "short by 0.30")
                << driver.second << QStringList { "1 EUR", "0.2 EUR" } << "1 EUR:1,0.2 EUR:2" << 1.70
                << "1 EUR:1,0.2 EUR:2" << QStringList { "2 x1 @0.30" };
            // One 0.2 EUR coin fits into 0.30 and a second would exceed it, so 0.10 remains
            // although four coins are still held.
            QTest::newRow(driver.first + "greedy leaves 0.10")
                << driver.second << QStringList { "0.2 EUR" } << "0.2 EUR:5" << 0.30 << "0.2 EUR:1"
                << QStringList { "2 x1 @0.10" };
            // The stock exists but holds no piece, so the plan is empty and the whole 7.50 becomes
            // the remain line.
            QTest::newRow(driver.first + "nothing to give")
                << driver.second << QStringList { "2 EUR" } << "2 EUR:0" << 7.50 << "" << QStringList { "2 x1 @7.50" };
            // Only a remain beyond half a cent books a line.
            QTest::newRow(driver.first + "half a cent left")
                << driver.second << QStringList { "2 EUR" } << "2 EUR:0" << 0.005 << "" << QStringList();
            // Just past the limit, so a line is booked; with two decimals its price reads 0.01.
            QTest::newRow(driver.first + "just over half a cent left")
                << driver.second << QStringList { "2 EUR" } << "2 EUR:0" << 0.0051 << ""
                << QStringList { "2 x1 @0.01" };
            // 0.209 - 0.2 leaves 0.009. That is under a cent but over half a cent, so it is booked
            // and reads as 0.01.
            QTest::newRow(driver.first + "a tenth short of a cent")
                << driver.second << QStringList { "0.2 EUR" } << "0.2 EUR:1" << 0.209 << "0.2 EUR:1"
                << QStringList { "2 x1 @0.01" };
        }
    }
    void returnPlansAndBooksTheRemain()
    {
        QFETCH(QStringList, coins);
        QFETCH(QString, held);
        QFETCH(double, change);
        QFETCH(QString, plan);
        QFETCH(QStringList, lines);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // The coin at position i is stored for subject 10 + i, the order in which the CashPoint
        // gives subjects to its coin stocks. The first coin of a row is therefore subject 10 and
        // the second 11.
        const Counts heldCounts = parseCounts(held);
        for (int i = 0; i < coins.size(); ++i)
            QVERIFY(storeRows(10 + i, { { coins.at(i), heldCounts.value(coins.at(i)) } }));
        CashPoint point(coins);
        point.start();
        QTRY_COMPARE_WITH_TIMEOUT(point.top.mergedState(), CashRecycler::MergedState(CashRecycler::Return), 60000);
        QVERIFY(point.top.startReturnSession(change));
        // Compared before the event loop runs again, because a denomination leaves the plan once
        // it is reserved for dispensing.
        QCOMPARE(countsOf(point.top.targetReturnMap()), parseCounts(plan));
        const int documentId = point.top.currentDocument()->id();
        QTRY_COMPARE_WITH_TIMEOUT(point.top.currentDocument()->status(), QStringLiteral("ok"), 60000);
        QCOMPARE(documentLines(documentId), lines);
        // In a return transaction the planned pieces end up with the supplier stock, not with the
        // customer.
        QCOMPARE(countsOf(point.supplier->banknoteMap()), parseCounts(plan));
    }

    // A line or the document that cannot be saved on closing is said: critical and the recycler's last error.
    void failedSaveOnClosingIsReported_data()
    {
        // The breaking column is a statement that makes later saves fail, failed lists the reports
        // expected in their order, and status is what the document row must hold afterwards.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("breaking");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QString>("status");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "all saved") << driver.second << "" << QStringList() << "ok";
            // With the table renamed the connection still works but both line inserts fail. The
            // document has its own table and is still saved as ok.
            QTest::newRow(driver.first + "lines refused")
                << driver.second << "ALTER TABLE document_item RENAME TO document_item_gone"
                << QStringList { "Charge line", "Remain line" } << "ok";
            // Here the lines can still be written and only the document is reported. Its table is
            // gone under that name, so the row gives no status to compare.
            QTest::newRow(driver.first + "document refused")
                << driver.second << "ALTER TABLE document RENAME TO document_gone" << QStringList { "Document" } << "";
        }
    }
    void failedSaveOnClosingIsReported()
    {
        QFETCH(QString, breaking);
        QFETCH(QStringList, failed);
        QFETCH(QString, status);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        CashPoint point({ QStringLiteral("2 EUR") });
        point.top.startSession(QStringLiteral("charge"));
        const int documentId = point.top.currentDocument()->id();
        // An id shows that the document row was stored at the start, so what fails later is its
        // saving on closing.
        QVERIFY(documentId != 0);
        // A charge and an undispensed change together make closing write both kinds of line.
        point.top.setChargeValue(2.5);
        point.top.setChangeValue(0.3);
        // Broken only now, after the session has opened, so that the failure falls into
        // endSession().
        if (!breaking.isEmpty())
            QVERIFY(TestDatabase::exec(breaking));
        LogCapture log;
        point.top.endSession();
        // The document in memory turns to ok even when its row could not be saved, so the log and
        // lastError() are what tell of the failure.
        QCOMPARE(point.top.currentDocument()->status(), QStringLiteral("ok"));
        for (const QString &what : failed) {
            const QString text = QStringLiteral("%1 not saved, document %2").arg(what).arg(documentId);
            QVERIFY2(log.count(QStringLiteral("\"Recycler\" \"%1\"").arg(text), QtCriticalMsg) == 1,
                     qPrintable(log.text()));
        }
        // Together with the count of one for each expected text, this total rules out a report
        // that was not expected.
        QCOMPARE(log.count(QStringLiteral("not saved, document"), QtCriticalMsg), failed.size());
        // A later failure replaces an earlier one: with both lines refused the last error names
        // the remain line.
        QCOMPARE(point.top.lastError(),
                 failed.isEmpty() ? QString()
                                  : QStringLiteral("%1 not saved, document %2").arg(failed.last()).arg(documentId));
        if (status.isEmpty())
            return;
        QCOMPARE(documentStatus(documentId), status);
        if (failed.isEmpty())
            QCOMPARE(documentLines(documentId), (QStringList { "1 x1 @2.50", "2 x1 @0.30" }));
    }

    void bestStockHoldsTheMostPieces_data()
    {
        // The best column is the index of the expected stock, with -1 for none.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<bool>>("active");
        QTest::addColumn<int>("best");
        QTest::newRow("4 and 6") << QList<int> { 4, 6 } << QList<bool> { true, true } << 1;
        QTest::newRow("6 and 4") << QList<int> { 6, 4 } << QList<bool> { true, true } << 0;
        QTest::newRow("tie goes to the first") << QList<int> { 5, 5 } << QList<bool> { true, true } << 0;
        // The stock with 6 pieces is inactive, so the one with 4 wins although it holds fewer.
        QTest::newRow("inactive is passed over") << QList<int> { 4, 6 } << QList<bool> { true, false } << 0;
        QTest::newRow("none holds any") << QList<int> { 0, 0 } << QList<bool> { true, true } << -1;
    }
    void bestStockHoldsTheMostPieces()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QList<bool>, active);
        QFETCH(int, best);
        // Two stocks of the same denomination, so that the number of pieces and the active flag
        // alone decide between them.
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("2 EUR") }, false);
        for (int i = 0; i < 2; ++i) {
            point.recyclers.at(size_t(i))->setDefaultBanknoteCount(counts.at(i));
            point.recyclers.at(size_t(i))->setActive(active.at(i));
        }
        BanknoteStock *found = point.top.findBestStock(Banknote("2 EUR"), 3);
        // The sign is tested first because -1 turned into size_t would be far outside the list.
        QCOMPARE(found, best < 0 ? nullptr : point.recyclers.at(size_t(best)).get());
    }

    // Pieces already given back count against the change; more than the change plans nothing.
    void planCountsWhatWasGivenBack_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("plan");
        QTest::newRow("nothing given yet") << 3.0 << ""
                                           << "2 EUR:1,0.5 EUR:2";
        // 3.00 less the 2 EUR already given leaves 1.00, which is two coins of 0.5 EUR; the 2 EUR
        // coin still in stock is too large for it.
        QTest::newRow("the 2 EUR given") << 3.0 << "2 EUR:1"
                                         << "0.5 EUR:2";
        // 1.00 less 2.00 is below zero, and an overpaid change gives an empty plan instead of a
        // negative one.
        QTest::newRow("more given than the change") << 1.0 << "2 EUR:1"
                                                    << "";
    }
    void planCountsWhatWasGivenBack()
    {
        QFETCH(double, change);
        QFETCH(QString, returned);
        QFETCH(QString, plan);
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("0.5 EUR") }, false);
        point.recyclers.at(0)->setDefaultBanknoteCount(1);
        point.recyclers.at(1)->setDefaultBanknoteCount(4);
        point.top.setChangeValue(change);
        const Counts given = parseCounts(returned);
        // The pieces are reported as given before the plan is made, since calculateReturn()
        // subtracts what has gone out so far.
        for (auto it = given.constBegin(); it != given.constEnd(); ++it)
            point.coinDevice.gave(Banknote(it.key()), it.value());
        point.top.calculateReturn();
        QCOMPARE(countsOf(point.top.targetReturnMap()), parseCounts(plan));
    }

    // A planned stock that the device gives up on is planned again from the other stocks.
    void stockMadeInactiveMidPlanIsReplanned()
    {
        // The stocks hold 2 EUR once and 1 EUR five times. The five coins are enough to cover the
        // whole 4.00 by themselves when the first stock drops out.
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("1 EUR") }, false);
        point.recyclers.at(0)->setDefaultBanknoteCount(1);
        point.recyclers.at(1)->setDefaultBanknoteCount(5);
        point.top.setChangeValue(4);
        point.top.calculateReturn();
        // 4.00 takes the one 2 EUR coin and then two of 1 EUR.
        QCOMPARE(countsOf(point.top.targetReturnMap()), (Counts { { "2 EUR", 1 }, { "1 EUR", 2 } }));
        // The first tick reserves the highest denomination only. No device runs here, so the piece
        // stays reserved and is not given out.
        point.top.dispenseNext();
        QCOMPARE(point.recyclers.at(0)->reservedItem(), 1);
        point.recyclers.at(0)->setActive(false);
        LogCapture log;
        // The second tick finds a reserved piece in a stock that is no longer active. It reports
        // the one piece as failed and plans the full 4.00 again, as none of it has been given.
        point.top.dispenseNext();
        QVERIFY2(log.contains(QStringLiteral("\"Recycler\" \"Coin 2 EUR\"  failed to dispense, recalculate return 1"),
                              QtCriticalMsg),
                 qPrintable(log.text()));
        QVERIFY(log.contains(QStringLiteral("\"Recycler\" recalculating return")));
        // Planned again from the 1 EUR stock alone and reserved there in the same tick.
        QCOMPARE(countsOf(point.top.targetReturnMap()), Counts());
        // Four of the five 1 EUR coins now stand for the whole change. The plan above is empty
        // because its pieces have moved from planned to reserved.
        QCOMPARE(point.recyclers.at(1)->reservedItem(), 4);
        QCOMPARE(point.top.returnableValue(), 4.0);
    }

    // Money that comes in before any transaction is the supplier's; with no transaction there is nothing to close.
    void withoutTransactionTheSupplierGivesTheMoney()
    {
        CashPoint point({}, false);
        // With no transaction open, the top recycler and the note device name the same supplier
        // stock as the source of incoming money.
        QCOMPARE(point.top.bsInput(), point.supplier.get());
        QCOMPARE(point.notes.bsInput(), point.supplier.get());
        QCOMPARE(point.notes.bsCustomer(), point.customer.get());
        QVERIFY(!point.notes.currentDocument());
        // Ending a session that was not started must be harmless for a device and for the top
        // recycler, and must not create a document.
        point.notes.endSession();
        point.top.endSession();
        QVERIFY(!point.top.currentDocument());
    }

    // The cash boxes are emptied at once and the transaction closes; the device has no supplier stock of its own.
    void cashoutEmptiesTheCashBoxes_data() { TestDatabase::driverRows(); }
    void cashoutEmptiesTheCashBoxes()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        CashPoint point({});
        {
            LogCapture log;
            // Refused while the boxes are empty: a warning is logged and no document is opened, so
            // no empty cashout is left behind.
            QVERIFY(!point.top.startCashoutSession());
            QVERIFY(log.contains(QStringLiteral("\"Recycler\" cannot cashout, cashbox(es) empty"), QtWarningMsg));
            QVERIFY(!point.top.currentDocument());
        }
        // Two notes of 5 EUR enter the box from no stock, which makes the 10.00 of the description
        // below.
        point.notes.moveBanknote(nullptr, point.noteCashBox.get(), Banknote("5 EUR"), 2);
        QVERIFY(point.top.startCashoutSession());
        // No wait is needed, because the box is emptied and the document closed inside
        // startCashoutSession().
        QCOMPARE(point.noteCashBox->value(), 0.0);
        const Document *document = point.top.currentDocument();
        QCOMPARE(document->status(), QStringLiteral("ok"));
        QCOMPARE(document->description(), QStringLiteral("Recycler cashout 10.00"));
        QCOMPARE(documentStatus(document->id()), QStringLiteral("ok"));
        // Cashed out money leaves for no stock, so the destination is null. The source must be
        // subject 4, the note cash box; a move without a source would read as 0 and fail the
        // comparison.
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT IFNULL(source_id, 0) FROM item_log WHERE document_id = %1 "
                                                     "AND destination_id IS NULL AND count = 2 AND item_id = 500")
                                          .arg(document->id())),
                 (QStringList { "4" }));
        // The row stays in item_stock with a count of 0 and is not deleted.
        QCOMPARE(cashfixture::rows(4), (QStringList { "500:0" }));
    }

    // Money held in the escrow of a device in Error is written off after an accept, else given back as change.
    void blockedEscrowIsClearedOrBecomesChange_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("change");
        // After an accept the money counts as paid, so the 7.5 is written off and the change stays
        // at 1. Without one it is owed back: 1 + 7.5 = 8.5.
        QTest::newRow("accepted") << true << "Escrow storage is blocked, value 7.5 is cleared" << 1.0;
        QTest::newRow("not accepted") << false << "Escrow storage is blocked, marking value 7.5 as change" << 8.5;
    }
    void blockedEscrowIsClearedOrBecomesChange()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(double, change);
        CashPoint point({}, false);
        point.top.setHostAccepted(accepted);
        point.top.setChangeValue(1);
        // The device first has to reach Return on its own machine, so that the later step into
        // Error is a change of state and not a failed start.
        point.notes.startMachine();
        QTRY_COMPARE_WITH_TIMEOUT(point.notes.state(), CashRecycler::Return, 60000);
        // 5 + 2.5 gives the 7.5 named in the messages. The pieces are put straight into the
        // escrow, with no move logged.
        point.noteEscrow->addBanknote(Banknote("5 EUR"), 1);
        point.noteEscrow->addBanknote(Banknote("2.5 EUR"), 1);
        point.notes.blockRecycler();
        QTRY_COMPARE_WITH_TIMEOUT(point.notes.state(), CashRecycler::Error, 60000);
        LogCapture log;
        // Called directly, so the change is settled by this one check and can be compared at once.
        point.top.checkEscrow();
        QVERIFY2(log.contains(QStringLiteral("\"notes\" \"") + message + QLatin1Char('"'), QtCriticalMsg),
                 qPrintable(log.text()));
        QCOMPARE(point.top.changeValue(), change);
        // The escrow is emptied in both cases, in value and in occupied places, so the same money
        // cannot be counted again.
        QCOMPARE(point.noteEscrow->value(), 0.0);
        QCOMPARE(point.noteEscrow->occupied(), 0);
    }

    void moveIsLoggedOnceWithItsDocument_data()
    {
        // withSource chooses between a move from one stock to another and money that comes from no
        // stock.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("withSource");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "stock to stock") << driver.second << true;
            QTest::newRow(driver.first + "from no stock") << driver.second << false;
        }
    }
    void moveIsLoggedOnceWithItsDocument()
    {
        QFETCH(bool, withSource);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeRows(4, { { "2 EUR", 5 } }));
        CashPoint point({}, false);
        // Stocks of the test's own, tied to subjects 4 and 6 through setDbStock(), which also
        // loads the five coins stored above.
        BanknoteStock source;
        source.setObjectName(QStringLiteral("Kasa"));
        source.setDbStock(QStringLiteral("4"));
        BanknoteStock destination;
        destination.setObjectName(QStringLiteral("Kupac"));
        destination.setDbStock(QStringLiteral("6"));
        point.top.startSession(QStringLiteral("fill"));
        const int documentId = point.top.currentDocument()->id();
        QVERIFY(documentId != 0);
        point.top.moveBanknote(withSource ? &source : nullptr, &destination, Banknote("2 EUR"), 3);
        // The column helper gives the first column, so a single "200" means exactly one row was
        // logged, for the 2 EUR item.
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT item_id, IFNULL(source_id, 0), destination_id, count, "
                                                     "document_id FROM item_log")),
                 (QStringList { "200" }));
        // The remaining columns are read with a query of their own. The null source of a move from
        // no stock comes back as 0 through IFNULL.
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY(query.exec(QStringLiteral("SELECT item_id, IFNULL(source_id, 0), destination_id, count, document_id "
                                          "FROM item_log")));
        QVERIFY(query.next());
        QCOMPARE(query.value(1).toInt(), withSource ? 4 : 0);
        QCOMPARE(query.value(2).toInt(), 6);
        QCOMPARE(query.value(3).toInt(), 3);
        // The move carries the document of the open session, which links the log to its
        // transaction.
        QCOMPARE(query.value(4).toInt(), documentId);
        QVERIFY(!query.next());
        // With a source its row drops from 5 to 2; without one the row of subject 4 must stay at
        // 5.
        QCOMPARE(cashfixture::rows(4), (QStringList { withSource ? "200:2" : "200:5" }));
        QCOMPARE(cashfixture::rows(6), (QStringList { "200:3" }));
    }

    // Moves made while the database is gone stay in the stocks; the next write books each of them once.
    void movesWithoutDatabaseAreWrittenOnceLater_data() { TestDatabase::driverRows(); }
    void movesWithoutDatabaseAreWrittenOnceLater()
    {
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeRows(10, { { "2 EUR", 5 } }));
        CashPoint point({ QStringLiteral("2 EUR") });
        point.top.startSession(QStringLiteral("return"));
        BanknoteStock *recycling = point.recyclers.at(0).get();
        // This first move is written normally, so the failed ones that follow have a good one
        // before them in the log.
        point.coinDevice.moveBanknote(recycling, point.supplier.get(), Banknote("2 EUR"), 1);
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // Lost inside a transaction: a link lost between two statements is reopened before the next.
            QVERIFY(Baza::instance()->beginTransaction());
            // Asked over the connection that is to be lost, since the id belongs to that link. The
            // kill itself comes from a separate root connection.
            const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connection)));
        } else {
            // SQLite then refuses writes but still answers reads, which stands in for a database
            // that is gone.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        {
            LogCapture log;
            // Both moves change the stocks in memory at once although neither can be written.
            point.coinDevice.moveBanknote(recycling, point.supplier.get(), Banknote("2 EUR"), 1);
            point.coinDevice.moveBanknote(recycling, point.customer.get(), Banknote("2 EUR"), 2);
            QVERIFY2(log.contains(
                         QStringLiteral("\"coins\" Log pomjeranja novcanice nije sacuvan \"2 EUR\" \"Coin 2 EUR\"  ->  "
                                        "\"Dobavljac\""),
                         QtCriticalMsg),
                     qPrintable(log.text()));
        }
        // The two failed moves wait in the queue, which is shared by the recyclers and not kept
        // per device.
        QCOMPARE(CashRecycler::unsavedMoves(), 2);
        // On the server the transaction has to be ended first, because a link lost inside one is
        // not reopened while it lasts.
        if (server)
            Baza::instance()->rollbackTransaction();
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // The stocks already count the unwritten moves: 5 - 1 - 1 - 2 leaves 1, and the supplier
        // has the 1 written and the 1 waiting.
        QCOMPARE(recycling->count(Banknote("2 EUR")), 1);
        QCOMPARE(point.supplier->count(Banknote("2 EUR")), 2);
        // The next successful move takes the waiting ones with it, so no separate call is needed
        // to empty the queue.
        point.coinDevice.moveBanknote(recycling, point.supplier.get(), Banknote("2 EUR"), 1);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // One move before the loss, two during it and one after make 4 rows. A higher number would
        // mean that a waiting move was booked twice.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 4);
        QCOMPARE(cashfixture::rows(10), (QStringList { "200:0" }));
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { { 10, 200 }, 5 } }));
    }

    // A move the database refuses for what it names is logged once and left out; the moves behind it are written.
    void refusedMoveHoldsUpNoMove_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("banknote");
        QTest::addColumn<bool>("unknownSubject");
        QTest::addColumn<bool>("heldBefore");
        for (const auto &driver : TestDatabase::drivers()) {
            // The three rows cover an item with no catalogue entry, a destination with no subject
            // row, and a refused move that arrives while a good one is still waiting.
            QTest::newRow(driver.first + "item not in the catalogue") << driver.second << "0.03 EUR" << false << false;
            QTest::newRow(driver.first + "stock subject missing") << driver.second << "2 EUR" << true << false;
            QTest::newRow(driver.first + "behind a move held in memory")
                << driver.second << "0.03 EUR" << false << true;
        }
    }
    void refusedMoveHoldsUpNoMove()
    {
        QFETCH(QString, banknote);
        QFETCH(bool, unknownSubject);
        QFETCH(bool, heldBefore);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Must be in place before the first move, or the file database would accept the unknown
        // item and subject.
        QVERIFY(refuseUnknownReferences());
        QVERIFY(storeRows(4, { { "2 EUR", 5 } }));
        CashPoint point({}, false);
        BanknoteStock source;
        source.setObjectName(QStringLiteral("Kasa"));
        source.setDbStock(QStringLiteral("4"));
        BanknoteStock destination;
        destination.setObjectName(QStringLiteral("Kupac"));
        destination.setDbStock(QStringLiteral("6"));
        BanknoteStock unknown;
        unknown.setObjectName(QStringLiteral("Nepoznat"));
        // No subject has the id 99, so a move to this stock names a reference that the database
        // refuses.
        unknown.setDbStock(QStringLiteral("99"));
        point.top.startSession(QStringLiteral("fill"));
        QVERIFY(point.top.currentDocument()->id() != 0);

        const QString refusal = QStringLiteral("Pomjeranje novcanice odbijeno, nije upisano");
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (heldBefore) {
            // A good move that cannot be written yet stays first in the queue: the link lost inside a transaction,
            // or a file database that takes no writes.
            if (server) {
                // As the transaction is open when the link dies, the next write fails instead of
                // reopening the connection first.
                QVERIFY(Baza::instance()->beginTransaction());
                const QString connection = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
                QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connection)));
            } else {
                QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
            }
            // Fails for want of a database and not for its content, so it is kept: one coin out of
            // the five is now waiting.
            point.top.moveBanknote(&source, &destination, Banknote("2 EUR"), 1);
            QCOMPARE(CashRecycler::unsavedMoves(), 1);
            if (server)
                Baza::instance()->rollbackTransaction();
            else
                QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        }
        {
            LogCapture log;
            // When a move is waiting, this call writes both in order: the waiting one goes through
            // and the new one is refused.
            point.top.moveBanknote(&source, unknownSubject ? &unknown : &destination, Banknote(banknote), 1);
            QVERIFY2(log.contains(QStringLiteral("%1 \"%2\" \"Kasa\"  ->  \"%3\" 1")
                                      .arg(refusal, Banknote(banknote).banknote(),
                                           unknownSubject ? QStringLiteral("Nepoznat") : QStringLiteral("Kupac")),
                                  QtCriticalMsg),
                     qPrintable(log.text()));
            // The other text belongs to moves that are kept for a later try. Its absence shows
            // that the refusal is treated as final.
            QVERIFY2(!log.contains(QStringLiteral("Log pomjeranja novcanice nije sacuvan")), qPrintable(log.text()));
        }
        // Neither the refused move nor the one that waited in front of it is left in the queue.
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // Left out of the stocks as well: their rows keep agreeing with the log.
        QCOMPARE(source.count(Banknote(banknote)), banknote == QLatin1String("2 EUR") ? 5 - int(heldBefore) : 0);
        QCOMPARE(unknown.count(Banknote(banknote)), 0);
        {
            LogCapture log;
            // Two ordinary moves show that the queue is not stuck and that the refusal is not
            // reported again with later writes.
            point.top.moveBanknote(&source, &destination, Banknote("2 EUR"), 1);
            point.top.moveBanknote(&source, &destination, Banknote("2 EUR"), 2);
            QVERIFY2(!log.contains(refusal), qPrintable(log.text()));
        }
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // A log row reads as item, source, destination and count. The waiting move was made first,
        // so it stands in front of the other two.
        QStringList expected { "200 4 6 1", "200 4 6 2" };
        if (heldBefore)
            expected.prepend("200 4 6 1");
        QCOMPARE(cashfixture::logRows(), expected);
        // From 5 coins the last two moves take 1 + 2 and leave 2, or 1 when the waiting move had
        // already taken one.
        QCOMPARE(cashfixture::rows(4), (QStringList { heldBefore ? "200:1" : "200:2" }));
        QCOMPARE(cashfixture::rows(6), (QStringList { heldBefore ? "200:4" : "200:3" }));
        // The refused move must not leave an item_stock row for the unknown subject either.
        QCOMPARE(cashfixture::rows(99), QStringList());
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog({ { { 4, 200 }, 5 } }));
    }

    // Commits cut on the way (MariaDB): a move whose commit is stored is not written again, one that is not is.
    void movesSurviveCutCommits_data() { CommitDropProxy::cutRows(); }
    void movesSurviveCutCommits()
    {
        QFETCH(int, cut);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        // Twenty pieces on either side are enough for the loop: 15 coins leave each side in it,
        // and one more leaves the cash box after it.
        QVERIFY(storeRows(4, { { "2 EUR", 20 } }) && storeRows(6, { { "0.5 EUR", 20 } }));
        CashPoint point({}, false);
        BanknoteStock cashBox;
        cashBox.setObjectName(QStringLiteral("Kasa"));
        cashBox.setDbStock(QStringLiteral("4"));
        BanknoteStock customer;
        customer.setObjectName(QStringLiteral("Kupac"));
        customer.setDbStock(QStringLiteral("6"));
        point.top.startSession(QStringLiteral("fill"));

        // The proxy stands between this thread's connection and the server's socket and can cut
        // the link at a chosen point of a commit.
        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        QSqlDatabase db = routeThreadConnection(proxy);
        // Routing alone does not move a link that is already open. Reporting it as lost and
        // reopening it makes the new link go through the proxy, which the count of one confirms.
        QVERIFY(baza->noteError(db, serverGone()));
        QVERIFY(baza->reopenIfLost(db));
        QCOMPARE(proxy.links(), 1);

        // With a cut after the answer, the server has already stored the commit. With the other
        // cuts the commit did not take effect.
        const bool committed = cut == CommitDropProxy::AfterAnswer;
        // Even passes move 2 EUR to the customer and odd ones 0.5 EUR back. The count 1 + move / 2
        // % 2 runs 1, 1, 2, 2 and repeats, so each direction makes ten moves and carries 5 x 1 + 5
        // x 2 = 15 pieces.
        for (int move = 0; move < 20; ++move) {
            // Armed again on each pass, because it applies to the next commit alone.
            proxy.cutNextCommit();
            if (move % 2 == 0)
                point.top.moveBanknote(&cashBox, &customer, Banknote("2 EUR"), 1 + move / 2 % 2);
            else
                point.top.moveBanknote(&customer, &cashBox, Banknote("0.5 EUR"), 1 + move / 2 % 2);
            // A commit that never arrived keeps every move it carried for the next write.
            QCOMPARE(CashRecycler::unsavedMoves(), committed ? 0 : move + 1);
        }
        // One cut per pass. Fewer would mean that some move was never put to the test.
        QCOMPARE(proxy.cuts(), 20);
        // No cut is armed for this move, so it gets through and takes with it whatever is still
        // waiting.
        point.top.moveBanknote(&cashBox, &customer, Banknote("2 EUR"), 1);
        QCOMPARE(CashRecycler::unsavedMoves(), 0);
        // 20 moves from the loop and the last one, whichever way the commits were cut.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_log")).toInt(), 21);
        const cashfixture::Figures start { { { 4, 200 }, 20 }, { { 6, 50 }, 20 } };
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog(start));
        // Each stock's row once, with the start plus the moves.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_stock")).toInt(), 4);
        // 2 EUR: 20 - 15 - 1 = 4 stay in the cash box and 16 are with the customer. 0.5 EUR: 15
        // have come into the cash box and 20 - 15 = 5 are left with the customer.
        QCOMPARE(cashfixture::rows(4), (QStringList { "50:15", "200:4" }));
        QCOMPARE(cashfixture::rows(6), (QStringList { "50:5", "200:16" }));
        // The counts in memory must tell the same as the rows, since a move booked twice or lost
        // could show in one of them alone.
        QCOMPARE(cashBox.count(Banknote("2 EUR")), 4);
        QCOMPARE(customer.count(Banknote("0.5 EUR")), 5);
        // A cut commit must not leave its transaction counted as open, or later writes would run
        // inside it without being committed.
        QCOMPARE(baza->transactionDepth(db), 0);
    }

    // Runs in a child process: charges up to the step named, then waits to be killed.
    void chargeThenWait()
    {
        // The function is a test slot like the others, so an ordinary run reaches it too and has
        // to skip it.
        if (!cashfixture::runsAsChild())
            QSKIP("runs only as the child of killedMidChargeLosesAndDoublesNothing");
        QVERIFY(cashfixture::connectAsChild());
        const QString step = qEnvironmentVariable("KASA_CASH_STEP");
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("0.5 EUR") });
        // Opened before the devices start; this start-up transaction closes by itself when they
        // are ready, and the charge waits for that.
        point.top.startSession(QStringLiteral("reboot"));
        point.start();
        QTRY_COMPARE_WITH_TIMEOUT(point.top.currentDocument()->status(), QStringLiteral("ok"), 60000);
        QVERIFY(point.top.startChargeSession(12));
        point.top.setTargetStateEscrow();
        QTRY_COMPARE_WITH_TIMEOUT(point.notes.state(), CashRecycler::Escrow, 60000);
        // At "charge opened" no note goes in, and the process goes straight to waiting.
        if (step != QLatin1String("charge opened")) {
            point.notes.insert(QStringLiteral("10 EUR"));
            // The transaction opened here surrounds the second note's move, so that the kill takes
            // the move's row with it while the first note stays booked.
            if (step == QLatin1String("inside a transaction")) {
                // The second note's move is written but never committed.
                QVERIFY(Baza::instance()->beginTransaction());
                point.notes.insert(QStringLiteral("5 EUR"));
            } else if (step != QLatin1String("first note")) {
                // Reached by "dispensing", the one step name left over: both notes are in and the
                // change is on its way.
                point.notes.insert(QStringLiteral("5 EUR"));
                point.top.accept();
                point.top.setTargetStateReturn();
                // Waits for the first piece to be given out, so that the kill falls after
                // dispensing has begun.
                if (step == QLatin1String("dispensing"))
                    QTRY_VERIFY_WITH_TIMEOUT(point.top.returnMap().value() > 0, 60000);
            }
        }
        // Tells the parent that the step is reached and holds the state still until the kill
        // comes.
        cashfixture::waitToBeKilled("ready");
    }

    void killedMidChargeLosesAndDoublesNothing_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("step");
        for (const auto &driver : TestDatabase::drivers()) {
            // The names are compared as text in chargeThenWait(), so a step renamed here has to be
            // renamed there as well.
            for (const char *step : { "charge opened", "first note", "inside a transaction", "dispensing" })
                QTest::newRow(driver.first + step) << driver.second << QString::fromLatin1(step);
        }
    }
    void killedMidChargeLosesAndDoublesNothing()
    {
        QFETCH(QString, step);
        const auto database = cashfixture::openDatabase();
        if (!database)
            return;
        QVERIFY(CashPoint::prepareDatabase());
        QVERIFY(storeChargeStart());
        // The child works on the same database as this process, which stores the start rows before
        // it and reads the result after it.
        cashfixture::ChildRun child(*database);
        child.environment.insert(QStringLiteral("KASA_CASH_STEP"), step);
        // Runs the named slot in the child and kills it at its ready word, so none of its closing
        // or cleanup code runs.
        if (!child.killAt(QStringLiteral("chargeThenWait"), "ready"))
            return;

        // Connects this process again before it reads what the killed one left behind.
        QVERIFY(Baza::instance()->dbConnect());
        // Holds at whichever step the kill came: a move is in the log and in the stock rows, or in
        // neither.
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog(chargeStart));
        // The child also opened a reboot document, so the type picks out the charge. With no
        // charge at all the maximum is null and reads as 0.
        const int charge
            = TestDatabase::value(QStringLiteral("SELECT MAX(id) FROM document WHERE type = 'charge'")).toInt();
        QVERIFY(charge != 0);
        // The charge lines are written on closing, so an interrupted charge is left pending and
        // without lines.
        QCOMPARE(documentStatus(charge), QStringLiteral("pending"));
        QCOMPARE(documentLines(charge), QStringList());

        // The restart: the stocks load their rows, the new start-up transaction closes, and a charge runs again.
        CashPoint point({ QStringLiteral("2 EUR"), QStringLiteral("0.5 EUR") });
        point.top.startSession(QStringLiteral("reboot"));
        point.start();
        QTRY_COMPARE_WITH_TIMEOUT(point.top.currentDocument()->status(), QStringLiteral("ok"), 60000);
        // Notes left in an escrow by the killed run are the device's to sort out; this one starts empty again.
        for (BanknoteStock *escrow : { point.noteEscrow.get(), point.coinEscrow.get() }) {
            // A copy, because the moves in the loop change the escrow's own map.
            const BanknoteMap left = escrow->banknoteMap();
            for (auto it = left.constBegin(); it != left.constEnd(); ++it) {
                // Pieces go to the customer by a logged move, so that the stock rows still agree
                // with the log at the end.
                if (it.value() != 0)
                    point.notes.moveBanknote(escrow, point.customer.get(), it.key(), it.value());
            }
        }
        // A run killed while dispensing may have given out the only 2 EUR coin. One is put back
        // from no stock, as a logged move, and with two or more 0.5 EUR coins left the 3.00 of
        // change can be made again.
        if (point.recyclers.at(0)->count(Banknote("2 EUR")) == 0)
            point.notes.moveBanknote(nullptr, point.recyclers.at(0).get(), Banknote("2 EUR"), 1);
        int documentId = 0;
        QVERIFY(runCharge(point, &documentId));
        // The new charge closes with its one line as if nothing had happened, and the pending
        // document of the killed run is left out of it.
        QCOMPARE(documentLines(documentId), (QStringList { "1 x1 @12.00" }));
        // The start figures are those from before the child ran, so this covers the moves of both
        // runs and of the clearing up between them.
        QCOMPARE(cashfixture::stockRows(), cashfixture::stockFromLog(chargeStart));
    }
};

QTEST_MAIN(TestCashTransaction)
#include "tst_cashtransaction.moc"
