/*
 * Checks ItemStockModel, the stock rows of one store, through a Qt Test program. Each case fills a
 * fresh model from a test database, from JSON or from ready-made record maps, then compares what
 * the table shows, which rows are found by item id, or what is queued and stored. storeStock seeds
 * the database cases, and sell plays a sale against a loaded model. Test functions with a twin
 * ending in _data take their data rows from TestDatabase::driverRows. The shared catalogue is
 * reset and the databases are closed after each run, so a case must build what it needs.
 */
#include "catalogue.h"
#include "catalogue/itemstockmodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

bool storeStock()
{
    // The && chain stops at the first failed insert, so false can leave part of the rows stored.
    // Store 5 gets rows 4, 2 and 3, deliberately not in id order for the checks on sorting, store
    // 7 gets row 6 alone, and item 12 has no stock row in either.
    return TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (10, 'Majica', 15), "
                                             "(11, 'Kapa', 8), (12, 'Carape', 3)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (5, 'Centar', 'store'), "
                                             "(7, 'Tuzi', 'store')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, size, color, quantity) "
                                             "VALUES (4, 5, 10, 'L', 'crvena', 2), (2, 5, 10, 'M', 'crvena', 0), "
                                             "(3, 5, 11, NULL, NULL, 1.5), (6, 7, 10, 'L', 'crvena', 9)"));
}

QList<int> ids(const QList<ItemStock *> &rows)
{
    QList<int> list;
    for (const ItemStock *row : rows)
        list.append(row->id());
    return list;
}

QImage iconImage(const QVariant &decoration)
{
    const QIcon icon = decoration.value<QIcon>();
    // QIcon does not scale a pixmap up, so a picture of at most 64 pixels keeps its size and can
    // match plainImage; the common ARGB32 format keeps differences in pixel format out of the
    // comparison.
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage plainImage(const QString &path)
{
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
}

// What the closing of a sale does to the store's stock: the row of the item, or a new one, takes the quantity.
bool sell(ItemStockModel &model, int itemId, double quantity)
{
    // The sale line takes the row id of the item's first row; the closing finds the row by that id.
    const QList<ItemStock *> found = model.itemStock(itemId);
    const int stockRowId = found.isEmpty() ? 0 : found.first()->id();
    // An item without rows is looked up under id 0; a key that is not in the map gives null, and
    // the branch below then makes the row.
    auto *row = static_cast<ItemStock *>(model.idMap.value(stockRowId));
    if (!row) {
        row = new ItemStock();
        row->setSubjectId(model.stockId());
        row->setItemId(itemId);
        // Starting from 0 lets the subtraction below serve new and found rows alike: selling 2 of
        // an unstocked item leaves -2.
        row->setQuantity(0);
        model.add(row);
    }
    row->setQuantity(row->quantity() - quantity);
    // The row already has its new quantity when the save runs, so false means not stored, not
    // undone.
    return model.dbSave();
}

} // namespace

// The stock of one store: its load, the rows of an item, the server's merge, the columns.
class TestItemStockModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, failed ones included.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsTheRowsOfOneStore_data() { TestDatabase::driverRows(); }
    void loadsTheRowsOfOneStore()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeStock());
        ItemStockModel model;
        QCOMPARE(model.objectName(), QStringLiteral("StockItemsModel"));
        QCOMPARE(model.stockId(), 0);
        // Attached before the load, so the tester follows the signals of each later change and
        // reports a breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &ItemStockModel::stockIdChanged);
        LogCapture log;
        model.load(5);
        // The debug stream quotes a QString, here the object name, and puts a space between its
        // parts; with the space that ends the text this makes two before the 5.
        QVERIFY(
            log.contains(QStringLiteral("\"StockItemsModel\" Učitavanje stanja artikala za magacin  5"), QtDebugMsg));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.stockId(), 5);
        QCOMPARE(columnCells(&model, 0), (QStringList { "2", "3", "4" }));
        // Two sizes of one item: the row read last first.
        QCOMPARE(ids(model.itemStock(10)), (QList<int> { 4, 2 }));
        QCOMPARE(ids(model.itemStock(11)), QList<int> { 3 });
        QVERIFY(model.itemStock(12).isEmpty());
        // The item prices 15 and 8 do not enter the value: the loaded rows count as 0 although 2
        // and 1.5 pieces are in stock.
        QCOMPARE(model.stockValue(), 0.0);

        // Store 8 has no rows; a read that succeeds but finds nothing must clear both the table
        // and the index.
        model.load(8);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.itemStock(10).isEmpty());
        // The load has already set this id, so the count stays at 2, one signal for each load.
        model.setStockId(8);
        QCOMPARE(changed.count(), 2);
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeStock());
        ItemStockModel model;
        model.load(5);
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE item_stock")));
        LogCapture log;
        model.load(7);
        QVERIFY(log.contains(QStringLiteral("\"StockItemsModel\" Greska ucitavanja stanja artikala za magacin  7"),
                             QtCriticalMsg));
        QCOMPARE(model.rowCount(), 3);
        // The failed load still moves the model to store 7 and leaves the index empty, while the
        // three rows of store 5 stay in the table; itemStock therefore finds none of them.
        QCOMPARE(model.stockId(), 7);
        QVERIFY(model.itemStock(10).isEmpty());
    }

    // The store's rows found after loading, and the rows a sale adds, are the rows later sales take.
    void salesAfterLoadShareOneRow_data() { TestDatabase::driverRows(); }
    void salesAfterLoadShareOneRow()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeStock());
        ItemStockModel model;
        model.load(7);
        // Item 12 has no row in store 7: the first sale adds one at -2, and the second must find
        // that same row and take it to -3.5. Item 10 goes from 9 to 5.
        QVERIFY(sell(model, 12, 2));
        QVERIFY(sell(model, 12, 1.5));
        QVERIFY(sell(model, 10, 4));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.itemStock(12).size(), 1);
        const int added = model.itemStock(12).first()->id();
        QVERIFY(added > 6);
        QCOMPARE(storedStock(),
                 (QStringList { "2 5 10 0", "3 5 11 1.5", "4 5 10 2", "6 7 10 5",
                                QStringLiteral("%1 7 12 -3.5").arg(added) }));
    }

    // A stock row whose write fails keeps its quantity pending: the next save writes it.
    void failedSaveKeepsTheQuantity()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeStock());
        ItemStockModel model;
        model.load(7);
        // Renaming the table makes the write fail but keeps its data, so the second save can
        // succeed once the name is back.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_stock RENAME TO item_stock_away")));
        QVERIFY(!sell(model, 10, 4));
        ItemStock *row = model.itemStock(10).first();
        // 9 - 4 = 5 is in memory although nothing was stored; the row must still count as
        // modified, because the dbSave below runs without another change.
        QCOMPARE(row->quantity(), 5.0);
        QVERIFY(row->isModified());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_stock_away RENAME TO item_stock")));
        QVERIFY(model.dbSave());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM item_stock WHERE id = 6")).toDouble(), 5.0);
    }

    void mergeTakesTheStoreOfTheModel_data() { TestDatabase::driverRows(); }
    void mergeTakesTheStoreOfTheModel()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeStock());
        ItemStockModel model;
        model.load(5);
        // The model holds rows 2, 3 and 4. Ids 8 and 9 are new and go to the insert queue; row 2
        // is missing from the array and goes to the delete queue. Rows 3 and 4 count as unchanged:
        // 1.5004 against 1.5 is no change, and neither are the size and colour that the element of
        // row 4 leaves out.
        model.update(QJsonArray {
            // Another store in the element: the row is the model's store's.
            QJsonObject { { "id", 4 }, { "subject_id", 7 }, { "item_id", 10 }, { "quantity", 2 } },
            QJsonObject { { "id", 3 }, { "subject_id", 5 }, { "item_id", 11 }, { "quantity", 1.5004 } },
            QJsonObject { { "id", 8 }, { "subject_id", 9 }, { "item_id", 12 }, { "quantity", 6 } },
            QJsonObject { { "id", 9 }, { "subject_id", 9 }, { "item_id", 10 }, { "size", "S" }, { "quantity", 1 } } });
        QCOMPARE(model.rowCount(), 4);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.at(row)->subjectId(), 5);
        QCOMPARE(model.updateQueue.size(), 0);
        QCOMPARE(model.insertQueue.size(), 2);
        QCOMPARE(model.deleteQueue.size(), 1);
        QCOMPARE(ids(model.itemStock(10)), (QList<int> { 9, 4 }));
        QCOMPARE(ids(model.itemStock(12)), QList<int> { 8 });
        QCOMPARE(model.dbSaveErrorCount(), 0);
        // Row 6 is missing from the array too, but it stays: the merge reaches no further than the
        // model's own store.
        QCOMPARE(storedStock(), (QStringList { "3 5 11 1.5", "4 5 10 2", "6 7 10 9", "8 5 12 6", "9 5 10 1" }));
    }

    // The clone job hands its rows over from a worker thread; the model changes on its own thread.
    void mergeFromAWorkerThread()
    {
        ItemStockModel model;
        model.setStockId(5);
        QThread *resetOn = nullptr;
        // A direct connection runs the lambda in the thread that emits the signal, so resetOn
        // tells where the reset took place; a queued one would name the model's thread either way.
        connect(
            &model, &QAbstractItemModel::modelReset, &model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        // QThread::create leaves the thread to its caller, so the scoped pointer deletes it. It is
        // declared after the model, which the lambda holds by reference, and is therefore
        // destroyed before it.
        QScopedPointer<QThread> worker(QThread::create([&model]() {
            model.update(QJsonArray { QJsonObject { { "id", 1 }, { "item_id", 10 }, { "quantity", 3 } } });
        }));
        worker->start();
        // QTRY keeps processing events while it waits, so work handed over to this thread can run;
        // a blocking wait would hold it up.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(ids(model.itemStock(10)), QList<int> { 1 });
    }

    // Rows handed over with an index made beforehand (on the worker that built them) are found as with the
    // index the model makes itself: the same rows, in the same order.
    void rowsWithTheirIndexMadeBeforehand()
    {
        QMap<int, Record *> map;
        // Rows 2, 4 and 8 share item 10. Row 5 has a null item id and row 6 has none; both have to
        // be found under item 0.
        for (const QJsonObject &object :
             { QJsonObject { { "id", 2 }, { "item_id", 10 }, { "size", "M" } },
               QJsonObject { { "id", 3 }, { "item_id", 11 } }, QJsonObject { { "id", 4 }, { "item_id", 10 } },
               QJsonObject { { "id", 5 }, { "item_id", QJsonValue::Null } }, QJsonObject { { "id", 6 } },
               QJsonObject { { "id", 8 }, { "item_id", 10 }, { "size", "S" } } })
            map.insert(object.value(QStringLiteral("id")).toInt(), fromJson<ItemStock>(object));
        // An empty entry is no row.
        map.insert(7, nullptr);
        ItemStockModel own;
        ItemStockModel handed;
        // Both models get the same record pointers, so rows and lookups can be compared by
        // address.
        own.setRows(map);
        handed.setRows(map, ItemStockModel::itemIndex(map));
        QVERIFY(handed.rows == own.rows);
        for (int itemId : { 0, 10, 11, 12 })
            QVERIFY2(handed.itemStock(itemId) == own.itemStock(itemId), qPrintable(QString::number(itemId)));
        QCOMPARE(ids(handed.itemStock(10)), (QList<int> { 8, 4, 2 }));
        QCOMPARE(ids(handed.itemStock(0)), (QList<int> { 6, 5 }));

        // The next hand-over leaves nothing of the rows before in the index.
        QMap<int, Record *> next { { 9, fromJson<ItemStock>({ { "id", 9 }, { "item_id", 12 } }) } };
        handed.setRows(next, ItemStockModel::itemIndex(next));
        QVERIFY(handed.itemStock(10).isEmpty());
        QCOMPARE(ids(handed.itemStock(12)), QList<int> { 9 });
        // This reads the shared records after the other model has moved on to new rows, so
        // replacing rows must not have freed them by now.
        QCOMPARE(ids(own.itemStock(10)), (QList<int> { 8, 4, 2 }));
    }

    // Rows handed over in slices with their index: the whole index serves from the first slice on, the rows
    // come in as inserted rows without being indexed twice, and nothing of the rows before stays in the index.
    void rowsInSlicesWithTheirIndex()
    {
        QMap<int, Record *> map;
        for (const QJsonObject &object :
             { QJsonObject { { "id", 2 }, { "item_id", 10 } }, QJsonObject { { "id", 3 }, { "item_id", 11 } },
               QJsonObject { { "id", 4 }, { "item_id", 10 } }, QJsonObject { { "id", 8 }, { "item_id", 10 } },
               QJsonObject { { "id", 9 }, { "item_id", 12 } } })
            map.insert(object.value(QStringLiteral("id")).toInt(), fromJson<ItemStock>(object));
        ItemStockModel whole;
        whole.setRows(map);
        ItemStockModel sliced;
        // The old row has item 10 as well, so it would turn up in the lookups below if the index
        // were added to and not replaced.
        sliced.setMap({ { 1, fromJson<ItemStock>({ { "id", 1 }, { "item_id", 10 } }) } });
        // Carries the progress from one call to the next, so the same object goes into all three.
        ItemStockModel::SlicedRows rows(map);
        QSignalSpy inserts(&sliced, &QAbstractItemModel::rowsInserted);
        // Five rows in slices of 2 arrive as 2, 2 and 1. False means that more are waiting; the
        // third call returns true.
        QVERIFY(!sliced.takeRowsSlice(rows, ItemStockModel::itemIndex(map), 2));
        QCOMPARE(sliced.rowCount(), 2);
        // Rows 4 and 8 are found although the table holds just two rows so far: a row from
        // itemStock may not be in the table yet.
        QCOMPARE(ids(sliced.itemStock(10)), (QList<int> { 8, 4, 2 }));
        QCOMPARE(ids(sliced.itemStock(12)), QList<int> { 9 });
        QVERIFY(!sliced.takeRowsSlice(rows, ItemStockModel::itemIndex(map), 2));
        QVERIFY(sliced.takeRowsSlice(rows, ItemStockModel::itemIndex(map), 2));
        QCOMPARE(inserts.count(), 3);
        QVERIFY(sliced.rows == whole.rows);
        // The index was handed over three times; a row indexed more than once would make these
        // lists longer than those of the whole load.
        for (int itemId : { 10, 11, 12 })
            QVERIFY2(sliced.itemStock(itemId) == whole.itemStock(itemId), qPrintable(QString::number(itemId)));
    }

    void stockListShowsTheLastFirst()
    {
        ItemStockModel model;
        model.setMap({ { 1, fromRow<ItemStock>({ { "id", 1 }, { "item_id", 10 }, { "quantity", 1 } }) } });
        // Merging a row that is already held must not enter it in the index a second time.
        model.update(QJsonArray { QJsonObject { { "id", 1 }, { "item_id", 10 }, { "quantity", 1 } } });
        QCOMPARE(model.itemStock(10).size(), 1);
        QList<ItemStock *> list;
        // All three rows have id 10, so the id cannot be their key. The keys count down from -1: A
        // gets -1, B -2 and C -3, and ascending key order puts C on top.
        for (const char *name : { "A", "B", "C" })
            list.append(fromJson<ItemStock>({ { "id", 10 }, { "name", name }, { "item_id", 10 } }));
        model.setStockList(list);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.at(0)->name(), QStringLiteral("C"));
        QCOMPARE(model.at(2)->name(), QStringLiteral("A"));
        QCOMPARE(model.idMap.keys(), (QList<int> { -3, -2, -1 }));
        // The rows that left the table are gone from the index too.
        QVERIFY(model.itemStock(10).isEmpty());
    }

    void columns()
    {
        // The names come from the shared item and subject models. Item 11 and store 6 of the
        // second row are not installed, so their cells must be empty.
        installRows(ItemModel::one, QList<Item *> { fromJson<Item>({ { "id", 10 }, { "name", "Majica" } }) });
        installRows(SubjectModel::one, QList<Subject *> { fromJson<Subject>({ { "id", 5 }, { "name", "Centar" } }) });
        ItemStockModel model;
        model.setMap(
            { { 1,
                fromRow<ItemStock>({ { "id", 1 },
                                     { "subject_id", 5 },
                                     { "item_id", 10 },
                                     { "size", "L" },
                                     { "color", "plava" },
                                     { "quantity", 2 },
                                     { "price", 1.5 } }) },
              { 2, fromRow<ItemStock>({ { "id", 2 }, { "subject_id", 6 }, { "item_id", 11 }, { "quantity", 0 } }) } });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(columnCells(&model, 0), (QStringList { "1", "2" }));
        QCOMPARE(columnCells(&model, 1), (QStringList { "Majica", "" }));
        QCOMPARE(columnCells(&model, 2), (QStringList { "Centar", "" }));
        QCOMPARE(columnCells(&model, 3), (QStringList { "1.50", "0.00" }));
        QCOMPARE(columnCells(&model, 4), (QStringList { "", "" }));
        QCOMPARE(columnCells(&model, 5), (QStringList { "", "" }));
        QCOMPARE(columnCells(&model, 6), (QStringList { "2.00", "0.00" }));
        // 2 x 1.5 from the first row; the second adds nothing with its quantity of 0.
        QCOMPARE(model.stockValue(), 3.0);
        QCOMPARE(model.property("stockValue").toDouble(), 3.0);

        QCOMPARE(iconImage(model.data(model.index(0, 2), Qt::DecorationRole)), plainImage(":/RES/Apply.png"));
        QCOMPARE(iconImage(model.data(model.index(1, 2), Qt::DecorationRole)), plainImage(":/RES/Error.png"));
        QCOMPARE(model.data(model.index(0, 1), Qt::DecorationRole), QVariant());
        // 75 is bold on the weight scale of Qt 5. The row with 2 pieces is bold, the one with 0 is
        // not.
        QCOMPARE(model.data(model.index(0, 6), Qt::FontRole).value<QFont>().weight(), 75);
        QVERIFY(!model.data(model.index(1, 6), Qt::FontRole).value<QFont>().bold());
        QCOMPARE(model.data(model.index(0, 2), Qt::FontRole), QVariant());
        QCOMPARE(columnCells(&model, 0, Qt::TextAlignmentRole).first(), QStringLiteral("130"));
        QStringList alignments;
        for (int section = 0; section < 7; ++section)
            alignments.append(model.data(model.index(0, section), Qt::TextAlignmentRole).toString());
        // 130 is Qt::AlignRight (2) plus Qt::AlignVCenter (128), 129 is Qt::AlignLeft (1) plus the
        // same; empty text comes from an invalid QVariant.
        QCOMPARE(alignments, (QStringList { "130", "129", "129", "130", "", "", "130" }));
        QStringList headers;
        // Runs one past the seven columns: section 7 must give empty text.
        for (int section = 0; section < 8; ++section)
            headers.append(model.headerData(section, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList { "ID", "Artikal", "Magacin", "Cijena", "Veličina", "Boja", "Količina", "" }));
        QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole), QVariant());
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestItemStockModel)
#include "tst_itemstockmodel.moc"
