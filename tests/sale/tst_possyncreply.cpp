/*
 * Feeds PosSync the JSON replies a server could send and checks what it does with them. Most tests
 * pass a body and an action name ("clone", "checkout", "push" or "pull") to simulateResponse();
 * others run a real transfer against a fake HTTP server or load a document directly. A test that
 * needs tables first calls openShop(), which takes a database for the driver of the current data
 * row and fills it with a small shop. Results are then compared on both sides, in the models and
 * in the database, together with signals, log lines, lastError() and the returned number, which is
 * 0 on success and otherwise a count of failures, or -1 for a body that is no JSON object.
 */
#include "../documents/documentlists.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/discount.h"
#include "catalogue/discountmodel.h"
#include "catalogue/item.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "enginedatabase.h"
#include "fakehttpserver.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "keptdatabase.h"
#include "logcapture.h"
#include "sale/possync.h"
#include "sale/snapshotapply.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

using enginedatabase::resetTables;

// Store 1, partner 2, tax 1, items 1 to 3 (3 costs 0), stock of item 1, discount 1 (10 %), payment types 1 (cash)
// and 3 (card), user 1 with shift 1, the invoice type 1.
bool storeShop()
{
    // The inserts are chained with &&, so the first one that fails ends the chain and the false
    // result makes openShop() fail the test. Rows that others point to come first: store, tax and
    // item before the stock, the user before the shift. The tests count on these exact values,
    // such as the price 7.30 of item 1 and the missing version of the store.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, type, name, code, address, vat, status, "
                                             "version) VALUES (1, 'store', 'Magacin', 'M1', 'Obala 1', '', "
                                             "'aktivan', NULL), (2, 'partner', 'Kupac', NULL, NULL, NULL, "
                                             "'aktivan', 1)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO tax (id, name, percent, tax_group) VALUES (1, 'PDV 21', 21, 4)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, tax_id, code, name, price, version) VALUES "
                                             "(1, 1, 'A', 'Kafa', 7.30, 1), (2, 1, 'B', 'Sok', 2.00, 1), "
                                             "(3, 1, 'C', 'Poklon', 0, 1)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, quantity) VALUES (1, 1, 1, 4)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO discount (id, name, percent, amount) VALUES "
                                             "(1, 'Akcija', 10, 0)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES "
                                             "(1, 'Gotovina', 0), (3, 'Kartica', 3)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO user (id, name, username, password_hash) VALUES (1, 'Ana', 'ana', '')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO shift (id, user_id, start) VALUES (1, 1, '2026-12-17 07:00:00')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES (1, 'Racun', 'invoice', 0, 0, "
                                             "0, 0, 0, 0, 1, 1)")
                                  .arg(customerColumn()));
}

// Returns the ids as text in the order of the database's own sort, so a comparison with a list
// such as "1", "2", "4" checks the whole content of the table, surplus rows included.
QStringList storedIds(const QString &table)
{
    return TestDatabase::column(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table));
}

// Walks the rows as the model holds them, without sorting. A comparison with a list therefore
// checks the order of the rows as well as which ones are there, and can be set beside storedIds()
// for the same table.
template<typename T> QStringList modelIds(const SyncTableTemplate<T> *model)
{
    QStringList ids;
    for (const Record *row : model->rows)
        ids.append(QString::number(row->id()));
    return ids;
}

// Only the body and the content type are set; the other members of the reply keep their defaults.
FakeHttpServer::Reply jsonReply(const QByteArray &body)
{
    FakeHttpServer::Reply reply;
    reply.body = body;
    reply.headers = { { "Content-Type", "application/json" } };
    return reply;
}

// A full pull that keeps item 1, changes item 2, drops item 3 and brings item 4, with its stock, barcode, group
// and a card.
const QByteArray cloneReply = R"({
  "payment_type": [{"id": 1, "name": "Gotovina", "fiscal_id": 0}, {"id": 2, "name": "Virman", "fiscal_id": 4}],
  "subject": [{"id": 1, "type": "store", "name": "Magacin", "code": "M1", "address": "Obala 1"},
              {"id": 2, "type": "partner", "name": "Kupac d.o.o.", "version": 2},
              {"id": 7, "type": "partner", "name": "Novi"}],
  "tax": [{"id": 1, "name": "PDV 21", "percent": 21, "tax_group": 4}, {"id": 2, "name": "PDV 7", "percent": 7}],
  "collection": [{"id": 1, "name": "Pice"}],
  "collection_graph": [{"id": 1, "parent_id": null, "child_id": 1}],
  "item": [{"id": 1, "tax_id": 1, "code": "A", "name": "Kafa", "price": 7.30, "version": 1},
           {"id": 2, "tax_id": 1, "code": "B", "name": "Sok", "price": 2.50, "version": 2},
           {"id": 4, "tax_id": 2, "code": "D", "name": "Voda", "price": 1.00, "version": 1, "fiscal_id": 40}],
  "item_stock": [{"id": 1, "item_id": 1, "quantity": 5}, {"id": 2, "item_id": 4, "quantity": 7}],
  "item_barcode": [{"id": 1, "item_id": 4, "barcode": "3890001", "quantity": 1}],
  "collection_item": [{"id": 1, "collection_id": 1, "item_id": 4}],
  "card": [{"id": 1, "vendor_id": 1, "code": "K1", "type": "barcode", "name": "Kartica"}]
})";

// Many items and their stock, for a pull that runs long enough to overlap a view's reads.
QByteArray largeClone(int count, double price)
{
    // Ids run from 1 to count without a gap, so count is also the highest id, and the rows cover
    // items 1 to 3 of the shop. Tax 1 must already exist, since the reply brings no tax table.
    QJsonArray items;
    QJsonArray stock;
    for (int id = 1; id <= count; ++id) {
        // The version is derived from the price: 1 gives 100, 2 gives 200. A second pull at
        // another price thus carries another version for each item. The cast drops fractions,
        // which the whole prices passed by the callers do not have.
        items.append(QJsonObject { { "id", id },
                                   { "tax_id", 1 },
                                   { "name", QStringLiteral("Artikal %1").arg(id) },
                                   { "price", price },
                                   { "version", int(price * 100) } });
        stock.append(QJsonObject { { "id", id }, { "item_id", id }, { "quantity", price } });
    }
    return QJsonDocument(QJsonObject { { "item", items }, { "item_stock", stock } }).toJson();
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Tests over the shop must have a "driver" column, so that each case runs
// once per database driver.
class TestPosSyncReply : public QObject
{
    Q_OBJECT

private:
    // Holds the databases for the whole run, so that take() can be asked for one in each test. The
    // pointer below it is set by openShop() and cleared again in cleanup() before the databases
    // are released; it must not be used between tests.
    KeptDatabases databases;
    TestDatabase *database = nullptr;

    // Gives the current test its filled database. The caller has to return at once when this is
    // false: the skip or failure is already recorded, but recording it does not leave the calling
    // test.
    bool openShop()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            // qSkip() and qFail() are called as functions because the macros QSKIP and QFAIL
            // contain a return without a value, which does not compile in a method returning bool.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        resetTables();
        // storeShop is handed over as the function that fills the database. A null result covers a
        // database that could not be prepared, and counts as a failure, unlike a driver that is
        // not available, which only skips.
        database = databases.take(driver, storeShop);
        if (!database) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // An id that is not in the map gives a null pointer, and the callers use the result without a
    // check. Call it only for items the test has just shown to be in the model.
    static Item *item(PosSync &sync, int id) { return static_cast<Item *>(sync.itemModel()->idMap.value(id)); }

private slots:
    void initTestCase()
    {
        // QSignalSpy can record arguments only of types known to the meta-object system.
        // documentHeader() reads the Document pointer back out of a recorded signal, so the
        // registration has to come before the first spy.
        qRegisterMetaType<Document *>();
        qRegisterMetaType<Card *>();
        // The clock is set to a fixed moment, ninety minutes after the start of the shift in
        // storeShop(), so that results do not depend on when the tests are run.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(8, 30)));
    }
    // Runs after each data row, also when the row failed or was skipped, so the next openShop()
    // does not start from what this one left behind.
    void cleanup()
    {
        resetTables();
        database = nullptr;
        databases.release();
    }
    void cleanupTestCase() { databases.clear(); }

    void notAnObject_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // The array contains an error object on purpose. It must not be read as a refusal by the
        // server, which would give 1: the outer type decides, and the result is -1.
        QTest::newRow("array") << QByteArray(R"([{"error":{"text":"x"}}])");
        QTest::newRow("number") << QByteArray("5");
        QTest::newRow("empty") << QByteArray();
    }
    void notAnObject()
    {
        // No shop is opened here, as the body is turned down before there is anything to store.
        // The expected message ends in a space, which is part of the comparison.
        QFETCH(QByteArray, reply);
        PosSync sync;
        QCOMPARE(sync.simulateResponse(reply, QStringLiteral("clone")), -1);
        QCOMPARE(sync.lastError(), QStringLiteral("Primljeni dokument nije json "));
    }

    // "emits" lists the store ids expected from storeIdChanged, in order, and an empty list means
    // that no signal may come. "stored" is the name expected both in the store object and in the
    // subject table afterwards.
    void store_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("emits");
        QTest::addColumn<QString>("stored");
        for (const auto &driver : TestDatabase::drivers()) {
            // An error takes precedence over the data beside it: the reply counts 1 and the store
            // named "Drugi" in the same body is not applied, so the old name stays.
            QTest::newRow(driver.first + "error with store")
                << driver.second << "1"
                << QByteArray(R"({"error":{"text":"Odbijeno"},"store":{"id":1,"name":"Drugi"}})") << 1 << QStringList()
                << "Magacin";
            // Each value equals what storeShop() wrote, and neither side has a version, so nothing
            // is written and no signal is sent. storeVersions() sends the same body against a row
            // that has a version, with the opposite outcome.
            QTest::newRow(driver.first + "same data")
                << driver.second << "1"
                << QByteArray(R"({"store":{"id":1,"name":"Magacin","code":"M1","adress":"Obala 1","vat":"",)"
                              R"("status":"aktivan"}})")
                << 0 << QStringList() << "Magacin";
            // Only some members are sent, and the changed name is enough to write the record and
            // announce store 1 once.
            QTest::newRow(driver.first + "renamed")
                << driver.second << "1" << QByteArray(R"({"store":{"id":1,"name":"Centar","adress":"Obala 2"}})") << 0
                << QStringList { "1" } << "Centar";
            // The reply speaks of store 9 while the application is set to store 1. The data still
            // goes into row 1 and the signal carries "1", not "9"; the mismatch shows up only as a
            // log line.
            QTest::newRow(driver.first + "other store id")
                << driver.second << "1" << QByteArray(R"({"store":{"id":9,"name":"Centar"}})") << 0
                << QStringList { "1" } << "Centar";
        }
    }
    void store()
    {
        QFETCH(QString, storeId);
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(QStringList, emits);
        QFETCH(QString, stored);
        if (!openShop())
            return;
        PosSync sync;
        sync.setObjectName(QStringLiteral("Sync"));
        sync.setStoreId(storeId);
        // The spy is created after setStoreId(), so that a signal from setting the id is not
        // counted among those caused by the reply.
        QSignalSpy changed(&sync, &PosCore::storeIdChanged);
        LogCapture log;
        QCOMPARE(sync.simulateResponse(reply, QStringLiteral("checkout")), result);
        QStringList emitted;
        for (const QList<QVariant> &args : qAsConst(changed))
            emitted.append(args.first().toString());
        QCOMPARE(emitted, emits);
        QCOMPARE(sync.store()->name(), stored);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM subject WHERE id = 1")).toString(), stored);
        // The expected value is worked out from the body: the message about the wrong store must
        // appear for the row with id 9 and must be absent for the others.
        QCOMPARE(log.contains(QStringLiteral("Aplikacija je podešena na pogrešan magacin")),
                 reply.contains("\"id\":9"));
        if (result == 1)
            QCOMPARE(sync.lastError(), QStringLiteral("Odbijeno"));
    }

    // A store record of another version is written again; with no store set its id is -1.
    void storeVersions_data() { TestDatabase::driverRows(); }
    void storeVersions()
    {
        if (!openShop())
            return;
        // The reply below has no version, so giving the row version 3 makes it the one difference
        // between two otherwise equal records.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE subject SET version = 3 WHERE id = 1")));
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        QSignalSpy changed(&sync, &PosCore::storeIdChanged);
        const QByteArray same = R"({"store":{"id":1,"name":"Magacin","code":"M1","adress":"Obala 1","vat":"",)"
                                R"("status":"aktivan"}})";
        QCOMPARE(sync.simulateResponse(same, QStringLiteral("checkout")), 0);
        QCOMPARE(changed.count(), 1);
        // A member that the reply does not send keeps its stored value. The version is still 3
        // after the write, and the type checked below is still "store".
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT version FROM subject WHERE id = 1")).toInt() == 3);
        QCOMPARE(sync.store()->name(), QStringLiteral("Magacin"));
        QCOMPARE(sync.store()->value(QStringLiteral("type")).toString(), QStringLiteral("store"));

        // The second PosSync is set to store "0", and the reply carries id 0 as well. The signal
        // is still sent once, but with "-1", the id that store() reports when no store is on file.
        PosSync unset;
        unset.setStoreId(QStringLiteral("0"));
        QSignalSpy unsetChanged(&unset, &PosCore::storeIdChanged);
        QCOMPARE(unset.simulateResponse(R"({"store":{"id":0,"name":"Bez"}})", QStringLiteral("checkout")), 0);
        QCOMPARE(unsetChanged.count(), 1);
        QCOMPARE(unsetChanged.first().first().toString(), QStringLiteral("-1"));
        QCOMPARE(unset.store()->id(), -1);
    }

    void clone_data() { TestDatabase::driverRows(); }
    void clone()
    {
        if (!openShop())
            return;
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        // The spy is set up before the reply so that it sees the rebuild of the group tree. The
        // test asks for at least one reset, not for exactly one.
        QSignalSpy tree(sync.collectionModel(), &QAbstractItemModel::modelReset);
        // Item 1 has to be loaded before the reply arrives. This makes the clone work against a
        // filled model, where rows are kept, changed and removed, and not only added.
        Record *keptItem = sync.itemModel()->idMap.value(1);
        QVERIFY(keptItem);
        QCOMPARE(sync.simulateResponse(cloneReply, QStringLiteral("clone")), 0);
        QVERIFY(tree.count() >= 1);

        // Payment type 3 from the shop is not in the reply and type 2 is new, so 1 and 3 turn into
        // 1 and 2. Each table is checked in the model and in the database, since one could be
        // updated without the other.
        QCOMPARE(modelIds(sync.paymentTypeModel()), (QStringList { "1", "2" }));
        QCOMPARE(storedIds(QStringLiteral("payment_type")), (QStringList { "1", "2" }));
        QCOMPARE(modelIds(sync.subjectModel()), (QStringList { "1", "2", "7" }));
        QCOMPARE(storedIds(QStringLiteral("subject")), (QStringList { "1", "2", "7" }));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM subject WHERE id = 2")),
                 QStringList { "Kupac d.o.o." });
        QCOMPARE(modelIds(sync.taxModel()), (QStringList { "1", "2" }));
        QCOMPARE(storedIds(QStringLiteral("tax")), (QStringList { "1", "2" }));
        QCOMPARE(modelIds(sync.itemModel()), (QStringList { "1", "2", "4" }));
        QCOMPARE(storedIds(QStringLiteral("item")), (QStringList { "1", "2", "4" }));
        // Item 2 went from 2.00 with version 1 to 2.50 with version 2. The price is read from the
        // table and from the loaded item, to show that the change reached both.
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT price FROM item WHERE id = 2")).first().toDouble(), 2.5);
        QCOMPARE(item(sync, 2)->price(), 2.5);
        QCOMPARE(modelIds(sync.itemStockModel()), (QStringList { "1", "2" }));
        // The stock rows in the reply have no subject_id. Both rows, the existing one and the new
        // one, end up with 1, the store given to setStoreId().
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT subject_id FROM item_stock ORDER BY id")),
                 (QStringList { "1", "1" }));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT item_id FROM item_stock ORDER BY id")),
                 (QStringList { "1", "4" }));
        // The stock index follows the new rows.
        QCOMPARE(sync.itemStockModel()->itemStock(4).size(), 1);
        QCOMPARE(sync.itemStockModel()->itemStock(4).first()->quantity(), 7.0);
        QCOMPARE(modelIds(sync.itemBarcodeModel()), QStringList { "1" });
        // The barcode lookup has to find the row that has just arrived: 3890001 belongs to item 4,
        // which came in the same reply.
        QCOMPARE(sync.itemBarcodeModel()->findItemId(QStringLiteral("3890001")), 4);
        QCOMPARE(storedIds(QStringLiteral("item_barcode")), QStringList { "1" });
        QCOMPARE(storedIds(QStringLiteral("collection")), QStringList { "1" });
        QCOMPARE(storedIds(QStringLiteral("collection_graph")), QStringList { "1" });
        QCOMPARE(storedIds(QStringLiteral("collection_item")), QStringList { "1" });
        QCOMPARE(modelIds(sync.cardModel()), QStringList { "1" });
        QCOMPARE(storedIds(QStringLiteral("card")), QStringList { "1" });
        // The server's fiscal ids are never handed out again.
        QVERIFY(sync.itemModel()->nextFiscalId() > 40);

        // The same snapshot again changes nothing; a smaller one deletes what it no longer holds.
        QCOMPARE(sync.simulateResponse(cloneReply, QStringLiteral("clone")), 0);
        QCOMPARE(storedIds(QStringLiteral("item")), (QStringList { "1", "2", "4" }));
        // A stock row sent without its item keeps the item of the row it follows, in the index too.
        QCOMPARE(sync.simulateResponse(
                     R"({"delivery_type":[],"item_stock":[{"id":1,"item_id":1,"quantity":5},{"id":2,"quantity":9}]})",
                     QStringLiteral("clone")),
                 0);
        QCOMPARE(sync.itemStockModel()->itemStock(4).size(), 1);
        QCOMPARE(sync.itemStockModel()->itemStock(4).first()->quantity(), 9.0);
        QCOMPARE(sync.itemStockModel()->itemStock(1).size(), 1);
        // A missing item_id read as 0 would put the row under item 0. Nothing there, together with
        // the single row under item 4, shows that stock 2 kept the item it had.
        QVERIFY(sync.itemStockModel()->itemStock(0).isEmpty());
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT item_id FROM item_stock ORDER BY id")),
                 (QStringList { "1", "4" }));
        QCOMPARE(
            TestDatabase::column(QStringLiteral("SELECT quantity FROM item_stock WHERE id = 2")).first().toDouble(),
            9.0);
        // An array that is present is the full content of its table: items 1 and 2 go because only
        // 4 is listed, and the empty card array removes the one card.
        QCOMPARE(sync.simulateResponse(R"({"item":[{"id":4,"tax_id":2,"name":"Voda","price":1}],"card":[]})",
                                       QStringLiteral("clone")),
                 0);
        QCOMPARE(modelIds(sync.itemModel()), QStringList { "4" });
        QCOMPARE(storedIds(QStringLiteral("item")), QStringList { "4" });
        QCOMPARE(storedIds(QStringLiteral("card")), QStringList());
        // The reply had no item_stock member, and a table that is not mentioned is left as it is.
        // Both stock rows stay, although item 1 of the first row has just been removed.
        QCOMPARE(modelIds(sync.itemStockModel()), (QStringList { "1", "2" }));
    }

    // One row the database refuses counts once; the tables after it still apply.
    void cloneFailures_data() { TestDatabase::driverRows(); }
    void cloneFailures()
    {
        if (!openShop())
            return;
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        QSignalSpy tree(sync.collectionModel(), &QAbstractItemModel::modelReset);
        // The second tax row has a null name, which the table refuses, giving the result 1. The
        // good tax row and the item after it are still applied: item 1 rises from 7.30 to 8, and
        // items 2 and 3 are removed since the list does not hold them.
        QCOMPARE(sync.simulateResponse(R"({"tax":[{"id":1,"name":"PDV 21","percent":21,"tax_group":4},)"
                                       R"({"id":3,"name":null,"percent":5}],)"
                                       R"("item":[{"id":1,"tax_id":1,"name":"Kafa","price":8,"version":2}]})",
                                       QStringLiteral("clone")),
                 1);
        QCOMPARE(storedIds(QStringLiteral("tax")), QStringList { "1" });
        QCOMPARE(storedIds(QStringLiteral("item")), QStringList { "1" });
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT price FROM item WHERE id = 1")).first().toDouble(), 8.0);

        // A table that cannot be written at all counts each of its rows; the others still apply.
        QVERIFY(!Record::fields(QStringLiteral("item_barcode")).isEmpty());
        // The table is renamed only after its field list has been read above, while it could still
        // be found under its own name.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_barcode RENAME TO item_barcode_gone")));
        // The result is kept in a variable and compared only after the table has its name back. A
        // failing QCOMPARE leaves the method at once, and the table would then stay renamed.
        const int result = sync.simulateResponse(R"({"item_barcode":[{"id":1,"item_id":1,"barcode":"1","quantity":1},)"
                                                 R"({"id":2,"item_id":1,"barcode":"2","quantity":1}],)"
                                                 R"("card":[{"id":1,"vendor_id":1,"code":"K1","type":"barcode"}]})",
                                                 QStringLiteral("clone"));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_barcode_gone RENAME TO item_barcode")));
        // Both barcode rows count, one each, and the card that follows in the reply adds nothing
        // because it is stored.
        QCOMPARE(result, 2);
        QCOMPARE(storedIds(QStringLiteral("card")), QStringList { "1" });
        // No table at all: the item-group tree is still rebuilt.
        tree.clear();
        // The spy was cleared just before, so the reset counted below can only come from this
        // empty reply.
        QCOMPARE(sync.simulateResponse("{}", QStringLiteral("clone")), 0);
        QVERIFY(tree.count() >= 1);
    }

    // A full pull in a pool job while a view reads the rows all along: the rows a view can reach are never ones
    // released (the sanitizer build fails on a read of freed memory).
    void cloneInPool_data() { TestDatabase::driverRows(); }
    void cloneInPool()
    {
        if (!openShop())
            return;
        FakeHttpServer server;
        // Counts the requests, and the number is used as price and quantity of each row: the first
        // pull brings 1, the second 2. The checks in the loop compare with the run number, so they
        // hold only if each pull() makes exactly one request to this route.
        int round = 0;
        server.route("/sync", [&](const FakeHttpServer::Request &) {
            ++round;
            return jsonReply(largeClone(1500, round));
        });
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        sync.setUrl(server.url(QStringLiteral("/sync")));
        // The view is shown so that it reads the model by itself when it paints, in addition to
        // the timer below.
        QTableView view;
        view.setModel(sync.itemModel());
        view.show();
        QTimer reader;
        int reads = 0;
        // Runs on the main thread and reads column 1 of each row. It fires while the QTRY macros
        // below wait, because these process events, and so the reads fall into the time when the
        // pool job is working.
        connect(&reader, &QTimer::timeout, this, [&] {
            ItemModel *model = sync.itemModel();
            for (int row = 0; row < model->rowCount(); ++row) {
                model->data(model->index(row, 1));
                ++reads;
            }
        });
        reader.start(1);
        ScriptedPrompt prompt;
        // The first run replaces the three items of the shop with 1500 rows, the second changes
        // all of them. Both ways in which rows are exchanged under the reading view are covered.
        for (int run = 1; run <= 2; ++run) {
            // One answer is scripted before each pull(), so the second run needs its own.
            prompt.answer(QString());
            sync.pull();
            // First wait until the job is running, then until it has ended. Waiting only for the
            // end could succeed at once, before the job has started, and the checks below would
            // see the old rows.
            QTRY_VERIFY_WITH_TIMEOUT(sync.jobRunning(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 120000);
            QCOMPARE(sync.itemModel()->rowCount(), 1500);
            QCOMPARE(item(sync, 1500)->price(), double(run));
            QCOMPARE(TestDatabase::column(QStringLiteral("SELECT COUNT(*) FROM item")), QStringList { "1500" });
            QCOMPARE(TestDatabase::column(QStringLiteral("SELECT price FROM item WHERE id = 1500")).first().toDouble(),
                     double(run));
            QCOMPARE(TestDatabase::column(QStringLiteral("SELECT COUNT(*) FROM item_stock")), QStringList { "1500" });
            QCOMPARE(sync.itemStockModel()->itemStock(1500).first()->quantity(), double(run));
        }
        // Without this check the test would also pass if the timer had never fired, and would then
        // say nothing about reading during the pull.
        QVERIFY(reads > 0);
    }

    // A large catalogue and stock from a pool job reach the main thread's models in slices after one reset each:
    // sorted views over them end up with every row once, and the stock index serves every item.
    void cloneInSlices_data() { TestDatabase::driverRows(); }
    void cloneInSlices()
    {
        if (!openShop())
            return;
        // Two full slices and one row more, so the rows need three inserts, the last with a single
        // row. With a step of 500, for example, count would be 1001, sent as 500, 500 and 1.
        const int count = 2 * SnapshotClone::step + 1;
        FakeHttpServer server;
        server.route("/sync", [&](const FakeHttpServer::Request &) { return jsonReply(largeClone(count, 3)); });
        PosSync sync;
        sync.setStoreId(QStringLiteral("1"));
        sync.setUrl(server.url(QStringLiteral("/sync")));
        // The proxies are sorted and attached before the pull, so they have to place each slice
        // among the rows they already have. Descending order means that later rows with higher ids
        // do not simply go to the end of the stock view.
        QSortFilterProxyModel items;
        items.setSourceModel(sync.itemModel());
        items.sort(1, Qt::DescendingOrder);
        QSortFilterProxyModel stock;
        stock.setSourceModel(sync.itemStockModel());
        stock.sort(0, Qt::DescendingOrder);
        QTableView view;
        view.setModel(&items);
        view.show();
        QSignalSpy resets(sync.itemModel(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(sync.itemModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy stockInserts(sync.itemStockModel(), &QAbstractItemModel::rowsInserted);
        ScriptedPrompt prompt;
        prompt.answer(QString());
        sync.pull();
        QTRY_VERIFY_WITH_TIMEOUT(sync.jobRunning(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 120000);
        // One reset for the whole catalogue and then three inserts. A reset per slice would make
        // attached views start over each time, and a fourth insert would mean an empty or
        // needlessly split slice.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 3);
        QCOMPARE(stockInserts.count(), 3);
        for (QSortFilterProxyModel *proxy : { &items, &stock }) {
            QCOMPARE(proxy->rowCount(), count);
            // Each proxy row is mapped back to its source row and put in a set. A row listed twice
            // would leave the set smaller than count, so equal sizes mean that each source row is
            // shown exactly once.
            QSet<int> sources;
            for (int row = 0; row < count; ++row)
                sources.insert(proxy->mapToSource(proxy->index(row, 0)).row());
            QCOMPARE(sources.size(), count);
        }
        QCOMPARE(sync.itemModel()->rowCount(), count);
        // The three ids are the first row, the row just after the first slice and the last row.
        // With the rows cut in the order they were sent, there is one from each slice.
        for (int id : { 1, SnapshotClone::step + 1, count }) {
            QCOMPARE(item(sync, id)->price(), 3.0);
            QCOMPARE(sync.itemStockModel()->itemStock(id).size(), 1);
        }
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT COUNT(*) FROM item_stock")),
                 QStringList { QString::number(count) });
    }

    // Members of a confirmation that are not columns reach no statement.
    void confirmationInjection_data() { TestDatabase::driverRows(); }
    void confirmationInjection()
    {
        if (!openShop())
            return;
        // A finished document without a remote id, which is what the push below has to pick up.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type_id, issue_date, status) VALUES "
                                                  "(10, 1, '2026-12-17 08:00:00', 'ok')")));
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        sync.setUrl(server.url(QStringLiteral("/sync")));
        // The push fills the list of documents waiting for confirmation. The server answers with
        // an empty object, so document 10 is still on the list when the simulated reply confirms
        // it.
        sync.pushJob(false);
        QCOMPARE(sync.pendingDocumentIds(), QList<int> { 10 });
        LogCapture log;
        // One member name is SQL text that begins like the column "number", and the value of the
        // note is SQL text too. The first must be dropped because it is no column; the second
        // belongs to a real column and must be stored character by character.
        const QJsonObject confirmation {
            { "id", 10 }, { "remote_id", 7 }, { "number) VALUES(1);--", 1 }, { "note", "x'); DROP TABLE item;--" }
        };
        const QByteArray reply = QJsonDocument(QJsonObject { { "document", QJsonArray { confirmation } } }).toJson();
        QCOMPARE(sync.simulateResponse(reply, QStringLiteral("push")), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT remote_id FROM document WHERE id = 10")).toInt(), 7);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT note FROM document WHERE id = 10")).toString(),
                 QStringLiteral("x'); DROP TABLE item;--"));
        // The value 1 sent under the odd name must not reach the number column, which still reads
        // as 0.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT number FROM document WHERE id = 10")).toInt(), 0);
        QCOMPARE(storedIds(QStringLiteral("item")), (QStringList { "1", "2", "3" }));
        // A statement broken by the member name would show up as a syntax error in the log, even
        // if the values above happened to be right.
        QVERIFY(!log.contains(QStringLiteral("syntax")));
    }

    // The same shift confirmed twice in one reply: the second counts and says so.
    void shiftConfirmedTwice_data() { TestDatabase::driverRows(); }
    void shiftConfirmedTwice()
    {
        if (!openShop())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        sync.setObjectName(QStringLiteral("Sync"));
        sync.setUrl(server.url(QStringLiteral("/sync")));
        // Puts shift 1 on the list of shifts waiting for confirmation. The first confirmation uses
        // up that entry and stores remote id 9; the second finds no entry, logs a warning and
        // makes the result 1.
        sync.pushJob(false);
        QCOMPARE(sync.pendingShiftIds(), QList<int> { 1 });
        LogCapture log;
        QCOMPARE(sync.simulateResponse(R"({"shift":[{"id":1,"remote_id":9},{"id":1,"remote_id":9}]})",
                                       QStringLiteral("push")),
                 1);
        QVERIFY(log.contains(QStringLiteral("koji nije u listi za sinhronizaciju"), QtWarningMsg));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT remote_id FROM shift WHERE id = 1")).toInt(), 9);
    }

    void pushedRecords_data() { TestDatabase::driverRows(); }
    void pushedRecords()
    {
        if (!openShop())
            return;
        PosSync sync;
        // On a push the subject and the barcode come as single objects, not as arrays as in a
        // clone. They are new here, so each has to be added to its table and to its model, which
        // the checks on the id map and the barcode lookup show.
        QCOMPARE(sync.simulateResponse(R"({"subject":{"id":30,"name":"Sa servera","type":"partner"},)"
                                       R"("item_barcode":{"id":12,"item_id":2,"barcode":"777","quantity":1}})",
                                       QStringLiteral("push")),
                 0);
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM subject WHERE id = 30")),
                 QStringList { "Sa servera" });
        QVERIFY(sync.subjectModel()->idMap.contains(30));
        QCOMPARE(sync.itemBarcodeModel()->findItemId(QStringLiteral("777")), 2);

        // Refused by the server: counted, nothing stored.
        QCOMPARE(sync.simulateResponse(R"({"subject":{"error":{"text":"Postoji"}},)"
                                       R"("item_barcode":{"error":{"text":"Los barkod"}}})",
                                       QStringLiteral("push")),
                 2);
        // Both refusals count, but lastError() keeps one text, that of the barcode, which is
        // handled after the subject.
        QCOMPARE(sync.lastError(), QStringLiteral("Los barkod"));
        // Stored by the server but not here (the id is taken): not counted, not listed.
        const int rows = sync.subjectModel()->rowCount();
        QCOMPARE(sync.simulateResponse(R"({"subject":{"id":30,"name":"Dupli"}})", QStringLiteral("push")), 0);
        // The name "Dupli" has the id of a subject that is already stored, so the number of rows
        // must not change.
        QCOMPARE(sync.subjectModel()->rowCount(), rows);
    }

    void pulledStock_data() { TestDatabase::driverRows(); }
    void pulledStock()
    {
        if (!openShop())
            return;
        PosSync sync;
        QSignalSpy reset(sync.remoteStockModel(), &QAbstractItemModel::modelReset);
        // Neither row says which item it is for. The one with id 1, known in the shop, comes out
        // with item 1; the one with id 99, which the shop does not have, comes out with item 0 and
        // is still listed.
        QCOMPARE(sync.simulateResponse(R"({"item_stock":[{"id":1,"store":"Centar","subject_id":0,"quantity":3},)"
                                       R"({"id":99,"store":"Sjever","quantity":1}]})",
                                       QStringLiteral("pull")),
                 0);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(sync.remoteStockModel()->rowCount(), 2);
        QStringList rows;
        for (int row = 0; row < sync.remoteStockModel()->rowCount(); ++row) {
            const ItemStock *stock = sync.remoteStockModel()->at(row);
            rows.append(
                QStringLiteral("%1 %2 %3").arg(stock->stock()->name()).arg(stock->itemId()).arg(stock->quantity()));
        }
        // The rows are sorted as text so that the check does not depend on their order in the
        // model.
        rows.sort();
        QCOMPARE(rows, (QStringList { "Centar 1 3", "Sjever 0 1" }));
    }

    // "current" tells whether a current card is expected, "stored" is the name expected in the
    // table, empty for no row, and "error" is the expected lastError(). pulledCard() also uses a
    // filled "error" as the sign to take the card table away.
    void pulledCard_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "new")
                << driver.second << QByteArray(R"({"id":5,"vendor_id":1,"code":"K5","type":"barcode","name":"Nova"})")
                << true << "Nova" << QString();
            // Equal to the card that pulledCard() inserts, version included. The row after it
            // differs in name and version, and so has to be written.
            QTest::newRow(driver.first + "equal")
                << driver.second
                << QByteArray(R"({"id":4,"vendor_id":1,"code":"K4","type":"barcode","name":"Stara","version":1})")
                << true << "Stara" << QString();
            QTest::newRow(driver.first + "changed")
                << driver.second
                << QByteArray(R"({"id":4,"vendor_id":1,"code":"K4","type":"barcode","name":"Nova","version":2})")
                << true << "Nova" << QString();
            // The card table is gone while the reply is applied.
            QTest::newRow(driver.first + "new not stored")
                << driver.second << QByteArray(R"({"id":5,"vendor_id":1,"code":"K5","type":"barcode","name":"Nova"})")
                << false << QString() << "Greska cuvanja nove kartice";
        }
    }
    void pulledCard()
    {
        QFETCH(QByteArray, card);
        QFETCH(bool, current);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        if (!openShop())
            return;
        // Card 4 is the local one. The rows with id 4 meet it, those with id 5 bring a card that
        // is not on file.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (id, vendor_id, code, type, name, version) "
                                                  "VALUES (4, 1, 'K4', 'barcode', 'Stara', 1)")));
        PosSync sync;
        QSignalSpy changed(&sync, &PosCore::currentCardChanged);
        // The id is taken from the body itself, so the query at the end looks for card 4 or 5 to
        // match the row.
        const QString id = QJsonDocument::fromJson(card).object().value(QStringLiteral("id")).toVariant().toString();
        const bool gone = !error.isEmpty();
        QVERIFY(!Record::fields(QStringLiteral("card")).isEmpty());
        if (gone)
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE card RENAME TO card_gone")));
        // The result is only stored here, and the table gets its name back before the first
        // comparison, because a failing check would leave the method with the table still renamed.
        const int result = sync.simulateResponse(R"({"card":)" + card + "}", QStringLiteral("pull"));
        if (gone)
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE card_gone RENAME TO card")));
        // A card that cannot be stored does not count as a failure of the reply: the result is 0
        // in that row too, and only lastError() and the missing current card tell of it.
        QCOMPARE(result, 0);
        QCOMPARE(changed.count(), current ? 1 : 0);
        QCOMPARE(sync.currentCard() != nullptr, current);
        if (current) {
            QCOMPARE(sync.currentCard()->name(), stored);
            // The card equal to the local one is taken as it came, without a write.
            QCOMPARE(sync.currentCard()->dbState() == Record::NotInDatabase,
                     QByteArray(QTest::currentDataTag()).endsWith("equal"));
        }
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM card WHERE id = %1").arg(id)),
                 stored.isEmpty() ? QStringList() : QStringList { stored });
        QCOMPARE(sync.lastError(), error);
    }

    // A card the server refuses counts; a document in the same reply still loads.
    void pulledInvoiceWithCardError_data() { TestDatabase::driverRows(); }
    void pulledInvoiceWithCardError()
    {
        if (!openShop())
            return;
        PosSync sync;
        QSignalSpy changed(&sync, &PosCore::documentChanged);
        // The invoice is loaded, the null estimate is passed over and the refused card counts,
        // which makes the result 1. The one documentChanged signal comes from the invoice.
        QCOMPARE(sync.simulateResponse(R"({"invoice":{"description":"Sa servera","documentItem":[)"
                                       R"({"item_id":2,"quantity":3,"price":2}]},)"
                                       R"("estimate":null,"card":{"error":{"text":"Nepoznata"}}})",
                                       QStringLiteral("pull")),
                 1);
        QCOMPARE(sync.lastError(), QStringLiteral("Greska citanja kartice: Nepoznata"));
        QCOMPARE(changed.count(), 1);
        Document *d = sync.document();
        QCOMPARE(d->description(), QStringLiteral("Sa servera"));
        QCOMPARE(d->items->rowCount(), 1);
        QCOMPARE(d->items->at(0)->quantity(), 3.0);
        // An id other than 0 shows that the loaded document was saved, and the query below finds
        // it by that id.
        QVERIFY(d->id() != 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description FROM document WHERE id = %1").arg(d->id()))
                     .toString(),
                 QStringLiteral("Sa servera"));
    }

    // The catalogue price of item 1 is 7.30. "sent" is the price in the document line,
    // "localPrices" is passed on to loadDocumentFromJson(), "warning" is expected in the log and
    // "error" in lastError().
    void documentPrices_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<bool>("localPrices");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("error");
        const QString differs = QStringLiteral(
            "Cijena artikla Kafa od 7.3 nije ista kao na uvezenom dokumentu 7.306, koristim poslatu cijenu");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "7.3")
                << driver.second << QJsonValue(7.3) << false << 7.3 << QString() << QString();
            // The difference of 0.004 counts as the same price, so the line gets the catalogue's
            // 7.3 without a message. The 7.306 further down is 0.006 away and counts as different.
            QTest::newRow(driver.first + "7.304")
                << driver.second << QJsonValue(7.304) << false << 7.3 << QString() << QString();
            // A price sent as text is read as a number and then compared in the same way.
            QTest::newRow(driver.first + "text 7.30")
                << driver.second << QJsonValue(QStringLiteral("7.30")) << false << 7.3 << QString() << QString();
            // The same difference has two outcomes. Without local prices the sent 7.306 is kept
            // and a warning logged; with them the catalogue's 7.3 is used and the message goes to
            // lastError().
            QTest::newRow(driver.first + "7.306")
                << driver.second << QJsonValue(7.306) << false << 7.306 << differs << QString();
            QTest::newRow(driver.first + "7.306 local")
                << driver.second << QJsonValue(7.306) << true << 7.3 << QString()
                << "Cijena artikla Kafa od 7.3 nije ista kao na uvezenom dokumentu 7.306, koristim lokalnu";
            QTest::newRow(driver.first + "missing")
                << driver.second << QJsonValue(QJsonValue::Undefined) << false << 7.3 << QString() << QString();
        }
    }
    void documentPrices()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(bool, localPrices);
        QFETCH(double, price);
        QFETCH(QString, warning);
        QFETCH(QString, error);
        if (!openShop())
            return;
        PosSync sync;
        sync.setObjectName(QStringLiteral("Sync"));
        QJsonObject line { { "item_id", 1 }, { "quantity", 2 } };
        // For the "missing" row the member is left out of the line altogether. The item then takes
        // the catalogue price, without a warning.
        if (!sent.isUndefined())
            line.insert(QStringLiteral("price"), sent);
        LogCapture log;
        sync.loadDocumentFromJson(QJsonObject { { "documentItem", QJsonArray { line } } }, localPrices);
        Document *d = sync.document();
        QCOMPARE(d->items->rowCount(), 1);
        QCOMPARE(d->items->at(0)->price(), price);
        QCOMPARE(d->items->at(0)->quantity(), 2.0);
        // The text looked for is the ending used when the sent price is kept. The row with local
        // prices has another ending, so here it must give no match.
        QCOMPARE(log.contains(QStringLiteral("koristim poslatu cijenu"), QtWarningMsg), !warning.isEmpty());
        if (!warning.isEmpty())
            QVERIFY(log.contains(warning, QtWarningMsg));
        QCOMPARE(sync.lastError(), error);
    }

    void documentLines_data() { TestDatabase::driverRows(); }
    void documentLines()
    {
        if (!openShop())
            return;
        PosSync sync;
        // The first line sends its numbers as text, the second as numbers, and both must be
        // understood for them to merge into 1 + 2 = 3. The discount comes once as an object and
        // once as an array of one.
        const QJsonObject received = QJsonDocument::fromJson(R"({
          "documentItem": [
            {"item_id": "1", "quantity": "1", "price": 7.3},
            {"item_id": 1, "quantity": 2, "price": 7.3},
            {"item_id": 2, "quantity": 1, "price": 2, "discount": 0,
             "documentItemDiscount": {"discount_id": 1, "amount": 0.5}},
            {"item_id": 2, "quantity": 1, "price": 2, "discount": 1,
             "documentItemDiscount": {"discount_id": 1, "amount": 0.5}},
            {"item_id": 2, "quantity": 1, "price": 2, "discount": 1,
             "documentItemDiscount": [{"discount_id": 1, "amount": 0.5}]},
            {"item_id": 2, "quantity": 1, "price": 2, "discount": 1,
             "documentItemDiscount": [{"discount_id": 99, "amount": 1}]},
            {"item_id": 77, "quantity": 1, "price": 1},
            {"item_id": 3, "quantity": 1, "price": 5}
          ]})")
                                         .object();
        // Local prices are asked for, so item 3 is judged by its catalogue price of 0 and not by
        // the 5 that was sent.
        sync.loadDocumentFromJson(received, true);
        Document *d = sync.document();
        // Item 1 merged into one line of 3; item 2 without a discount (none applied for "discount" 0 or an unknown
        // discount) merged into one line of 2, and twice with the same discount, given as an object or an array;
        // item 77 and the unpriced item 3 skipped.
        QStringList lines;
        for (int row = 0; row < d->items->rowCount(); ++row) {
            const DocumentItem *line = d->items->at(row);
            lines.append(QStringLiteral("%1 x%2 -%3").arg(line->itemId()).arg(line->quantity()).arg(line->discount()));
        }
        lines.sort();
        // Discount 1 is 10 %, which on a price of 2 gives 0.2. The two discounted lines of item 2
        // stay apart although they are equal, while the two without a discount are joined to a
        // quantity of 2.
        QCOMPARE(lines, (QStringList { "1 x3 -0", "2 x1 -0.2", "2 x1 -0.2", "2 x2 -0" }));
        // Only the message of the last line is left. Item 77 and discount 99 also failed, but
        // their texts were replaced, so each gets a document of its own below.
        QCOMPARE(sync.lastError(), QStringLiteral("Cijena artikla nije ispravna Poklon 0"));
        // The catalogue's discount is not changed by the document's amount.
        const Discount *catalogue = static_cast<Discount *>(sync.discountModel()->idMap.value(1));
        QCOMPARE(catalogue->value(QStringLiteral("amount")).toDouble(), 0.0);

        LogCapture log;
        sync.loadDocumentFromJson(QJsonObject { { "documentItem", QJsonArray { QJsonObject { { "item_id", 77 } } } } });
        QCOMPARE(sync.lastError(), QStringLiteral("Nije pronadjen artikal 77"));
        sync.loadDocumentFromJson(QJsonDocument::fromJson(R"({"documentItem":[{"item_id":2,"quantity":1,"price":2,)"
                                                          R"("discount":1,"documentItemDiscount":)"
                                                          R"([{"discount_id":99}]}]})")
                                      .object());
        QCOMPARE(sync.lastError(), QStringLiteral("Nije pronadjen popust 99"));
    }

    void documentHeader_data() { TestDatabase::driverRows(); }
    void documentHeader()
    {
        if (!openShop())
            return;
        PosSync sync;
        sync.setObjectName(QStringLiteral("Sync"));
        Document *d = sync.document();
        // The document has a customer, a note and a number before the load, so that the checks can
        // tell which values a reply replaces, which it adds to and which it leaves alone.
        d->setCustomerId(2);
        d->setNote(QStringLiteral("x"));
        d->insert(QStringLiteral("number"), 12);
        QSignalSpy changed(&sync, &PosCore::documentChanged);
        LogCapture log;
        sync.loadDocumentFromJson(QJsonDocument::fromJson(R"({"customer_id": 55, "number": 0, "status": "",)"
                                                          R"("remote_id": 9, "code": "", "description": ""})")
                                      .object());
        QCOMPARE(changed.count(), 1);
        // The same Document object is announced, which shows that the reply is loaded into the
        // current document and not into a new one.
        QCOMPARE(changed.first().first().value<Document *>(), d);
        QVERIFY(log.contains(QStringLiteral("Klijent nije pronadjen "), QtCriticalMsg));
        // Customer 55 is not on file. The customer set before is cleared as well, so the document
        // does not keep customer 2 in place of the one the reply named.
        QCOMPARE(d->customerId(), 0);
        // The old note is joined to the sent one with a line break. With no note sent this leaves
        // "x" and the break; the second load adds another break and "y", which gives the two
        // breaks checked further down.
        QCOMPARE(d->note(), QStringLiteral("x\n"));
        // A sent number of 0 does not replace an existing one. The 13 in the second load does.
        QCOMPARE(d->number(), 12);
        QCOMPARE(d->status(), QString());
        QCOMPARE(d->value(QStringLiteral("remote_id")).toInt(), 9);
        QVERIFY(d->id() != 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT note FROM document WHERE id = %1").arg(d->id())).toString(),
                 QStringLiteral("x\n"));

        // Loads into the same document again, this time with a known customer, and has to send one
        // more signal.
        sync.loadDocumentFromJson(QJsonObject { { "customer_id", 2 }, { "note", "y" }, { "number", 13 } });
        QCOMPARE(d->customerId(), 2);
        QCOMPARE(d->note(), QStringLiteral("x\n\ny"));
        QCOMPARE(d->number(), 13);
        QCOMPARE(changed.count(), 2);
    }

    void documentPayments_data() { TestDatabase::driverRows(); }
    void documentPayments()
    {
        if (!openShop())
            return;
        PosSync sync;
        // Five of item 2 at 2 make a total of 10. The card payment of 4 comes first and leaves 6
        // for the cash, whose 10 is sent as text and has to be read as a number.
        sync.loadDocumentFromJson(QJsonDocument::fromJson(R"({"documentItem":[{"item_id":2,"quantity":5,"price":2}],)"
                                                          R"("documentPayment":[{"price":4,"payment_type_id":3},)"
                                                          R"({"price":"10","payment_type_id":1}]})")
                                      .object());
        Document *d = sync.document();
        QCOMPARE(d->total(), 10.0);
        QCOMPARE(d->payments->rowCount(), 2);
        // The fiscal id is that of the payment type on file, which for the card type is 3 as well.
        QCOMPARE(d->payments->at(0)->fiscalId(), 3);
        QCOMPARE(d->payments->at(0)->amount(), 4.0);
        QCOMPARE(d->payments->at(1)->received(), 10.0);
        // Ten in cash for the six left: four are given back.
        QCOMPARE(d->payments->at(1)->change(), 4.0);
        // Both payments must be stored under the id of the document, and not only be held in its
        // model.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM payment WHERE document_id = %1").arg(d->id()))
                     .toInt(),
                 2);

        // A type not on file gives a payment without a type.
        sync.loadDocumentFromJson(
            QJsonDocument::fromJson(R"({"documentPayment":[{"price":1,"payment_type_id":42}]})").object());
        // The payments of a further load are added to the two already there, so there are three,
        // and the one of unknown type is last.
        QCOMPARE(d->payments->rowCount(), 3);
        QVERIFY(d->payments->at(2)->paymentType() == nullptr);
    }
};

// The test needs the application object that QTEST_MAIN creates, because it shows table views and
// waits in the event loop. The generated moc file is included below since the class with Q_OBJECT
// is defined in a source file and not in a header.
QTEST_MAIN(TestPosSyncReply)
#include "tst_possyncreply.moc"
