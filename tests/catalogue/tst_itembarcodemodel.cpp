/*
 * Exercises the barcode model from three sides: loading from a test database, looking up a scanned
 * code and merging the server's JSON. The database tests open a connection, store rows, build a
 * local model and compare its cells, its queues and the table itself. The look-up and the smaller
 * merge tests fill the model directly and open no database. After each test the catalogue is reset
 * and the connections are closed, so that one test does not build on the rows of another.
 */
#include "catalogue.h"
#include "catalogue/itembarcodemodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

// The rows go in out of id order, so a load that relied on insertion order would be noticed.
// '0123' and '123' are equal as numbers and differ only as text, and id 2 has a NULL version. If
// storing the drinks fails, && skips the barcodes and the caller's QVERIFY reports it.
bool storeBarcodes()
{
    return storeDrinks()
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity, version) "
                                             "VALUES (3, 11, '0123', 1, 1), (1, 10, '123', 6, 1), "
                                             "(2, 12, '456', 1, NULL)"));
}

// Stored barcode rows as "id item barcode quantity", in id order.
QStringList storedBarcodes()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, item_id, barcode, quantity FROM item_barcode ORDER BY id"));
    QStringList list;
    // After a failed query next() returns false, so the caller gets an empty list and its
    // comparison fails. Whole quantities print without decimals: 6.0 becomes "6".
    while (query.next())
        list.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toString())
                        .arg(query.value(3).toDouble()));
    return list;
}

} // namespace

// The barcode table: its load, the look-up of scanned codes and the server's merge.
class TestItemBarcodeModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also when a check has ended
    // the test early.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsEveryRow_data() { TestDatabase::driverRows(); }
    void loadsEveryRow()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeBarcodes());
        ItemBarcodeModel model;
        QCOMPARE(model.objectName(), QStringLiteral("ItemBarcodeModel"));
        // Attached before load(), so the tester follows the signals of the load itself and not
        // just the finished rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"ItemBarcodeModel\" Učitavanje barkodova..."), QtDebugMsg));
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(columnCells(&model, 0), (QStringList { "1", "2", "3" }));
        QCOMPARE(columnCells(&model, 1), (QStringList { "123", "456", "0123" }));
        QCOMPARE(columnCells(&model, 2), (QStringList { "10", "12", "11" }));
        QCOMPARE(model.data(model.index(0, 3)).toDouble(), 6.0);
        QCOMPARE(model.data(model.index(0, 4)).toInt(), 1);
        // Row 1 is id 2, whose stored version is NULL. It has to stay null in the cell and not
        // turn into 0.
        QVERIFY(model.data(model.index(1, 4)).isNull());
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant());
        // No header texts of its own.
        QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant(2));
        QCOMPARE(model.findItemId(QStringLiteral("123")), 10);
        QCOMPARE(model.findItemId(QStringLiteral("0123")), 11);
    }

    // Dropping the table makes the second load's query fail. The model must then keep the three
    // rows of the first load, so that codes such as 456 are still found.
    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeBarcodes());
        ItemBarcodeModel model;
        model.load();
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE item_barcode")));
        LogCapture log;
        model.load();
        QVERIFY(
            log.contains(QStringLiteral("\"ItemBarcodeModel\" Greska ucitavanja barkodova iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.findItemId(QStringLiteral("456")), 12);
    }

    // Codes must match character for character: a leading zero or blank counts, and so does the
    // case. The result 0 stands for no match, also for an empty code.
    void findItemId_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<int>("itemId");
        QTest::newRow("exact") << "123" << 10;
        QTest::newRow("leading zero") << "0123" << 11;
        QTest::newRow("leading blank") << " 123" << 0;
        QTest::newRow("case") << "ab" << 0;
        // Ids 4 and 5 both carry 777. Id 4 belongs to item 13 and id 5 to item 14, so 13 is
        // expected although id 5 is listed first.
        QTest::newRow("twice, lowest id wins") << "777" << 13;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("unknown") << "999" << 0;
    }
    void findItemId()
    {
        QFETCH(QString, barcode);
        QFETCH(int, itemId);
        ItemBarcodeModel model;
        const QList<QJsonObject> rows { { { "id", 1 }, { "item_id", 10 }, { "barcode", "123" } },
                                        { { "id", 2 }, { "item_id", 11 }, { "barcode", "0123" } },
                                        { { "id", 3 }, { "item_id", 12 }, { "barcode", "AB" } },
                                        { { "id", 5 }, { "item_id", 14 }, { "barcode", "777" } },
                                        { { "id", 4 }, { "item_id", 13 }, { "barcode", "777" } } };
        // QMap orders its entries by key, so the order in which the rows are inserted here does
        // not matter.
        QMap<int, Record *> map;
        for (const QJsonObject &row : rows)
            map.insert(row.value("id").toInt(), fromJson<ItemBarcode>(row));
        model.setMap(map);
        QCOMPARE(model.findItemId(barcode), itemId);
    }

    void mergeQueuesTheServerRows_data() { TestDatabase::driverRows(); }
    // The table holds ids 1, 2 and 3, and the server sends 1, 3 and 9. Id 1 keeps its quantity 6
    // because the version is the same, id 3 is updated to quantity 2, id 9 is inserted with
    // barcode 901, and id 2 is deleted because the server no longer sends it.
    void mergeQueuesTheServerRows()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeBarcodes());
        ItemBarcodeModel model;
        model.load();
        LogCapture log;
        model.update(QJsonArray {
            // Quantity only, same version: kept as it is.
            QJsonObject { { "id", 1 }, { "item_id", 10 }, { "barcode", "123" }, { "quantity", 12 }, { "version", 1 } },
            // Quantity at a new version: taken.
            QJsonObject { { "id", 3 }, { "item_id", 11 }, { "barcode", "0123" }, { "quantity", 2 }, { "version", 2 } },
            QJsonObject { { "id", 9 }, { "item_id", 12 }, { "barcode", "900" }, { "quantity", 1 } },
            // A later element of one id takes the place of the earlier one.
            QJsonObject { { "id", 9 }, { "item_id", 12 }, { "barcode", "901" }, { "quantity", 1 } } });
        QVERIFY(log.contains(QStringLiteral("\"ItemBarcodeModel\" json update"), QtDebugMsg));
        QCOMPARE(model.rowCount(), 3);
        // The queues are read after the merge has written to the database, and still show what it
        // did: id 3 updated, id 9 inserted, id 2 deleted.
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.insertQueue.size(), 1);
        QCOMPARE(model.deleteQueue.size(), 1);
        QCOMPARE(model.findItemId(QStringLiteral("901")), 12);
        QCOMPARE(model.findItemId(QStringLiteral("456")), 0);
        QCOMPARE(model.dbSaveErrorCount(), 0);
        QCOMPARE(storedBarcodes(), (QStringList { "1 10 123 6", "3 11 0123 2", "9 12 901 1" }));
    }

    // An equal version does not hide a changed barcode, unlike a changed quantity. No database is
    // open here, so only the queue and the look-up are checked.
    void sameVersionOtherBarcodeIsAnUpdate()
    {
        ItemBarcodeModel model;
        model.setMap(
            { { 4, fromRow<ItemBarcode>({ { "id", 4 }, { "item_id", 10 }, { "barcode", "1" }, { "version", 2 } }) } });
        model.update(
            QJsonArray { QJsonObject { { "id", 4 }, { "item_id", 10 }, { "barcode", "2" }, { "version", 2 } } });
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.findItemId(QStringLiteral("2")), 10);
    }

    // The server's barcodes arrive on a worker thread; the model changes on its own thread.
    void mergeFromAWorkerThread()
    {
        ItemBarcodeModel model;
        QThread *resetOn = nullptr;
        // A direct connection runs the lambda in the thread that emits the signal, so resetOn
        // records where the model was reset. It stays null if no reset happens.
        connect(
            &model, &QAbstractItemModel::modelReset, &model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        QScopedPointer<QThread> worker(QThread::create([&model]() {
            model.update(QJsonArray { QJsonObject { { "id", 6 }, { "item_id", 10 }, { "barcode", "66" } } });
        }));
        worker->start();
        // The waiting macro keeps this thread's event loop running, so work passed over from the
        // worker can be carried out. A plain wait() would block the loop and such work with it.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(model.findItemId(QStringLiteral("66")), 10);
    }
};

// QTEST_MAIN supplies the application object and main(). The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestItemBarcodeModel)
#include "tst_itembarcodemodel.moc"
