/*
 * Checks RemoteStockModel, which shows the stock of one item with one row for each store. The
 * cases fill it in three ways: a load from the database, a JSON merge on top of a load, and a list
 * of rows as a pull delivers them. Loaded and merged rows are filed under their store's id, while
 * listed rows get negative keys, and the expected ids and queues follow from that. The last cases
 * cover the change signal of the item id and a pull that runs on a worker thread.
 */
#include "catalogue.h"
#include "catalogue/remotestockmodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

bool storeStock()
{
    // Item 10 has one row in store 5 and two in store 7, which lets the load show which of the two
    // wins. Row 3 belongs to item 11 and must stay out when item 10 is loaded.
    return TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (10, 'Majica', 15), "
                                             "(11, 'Kapa', 8)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (5, 'Centar', 'store'), "
                                             "(7, 'Tuzi', 'store')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, size, color, quantity) "
                                             "VALUES (1, 5, 10, 'L', 'crvena', 2), (2, 7, 10, 'L', 'crvena', 9), "
                                             "(3, 5, 11, NULL, NULL, 1), (4, 7, 10, 'M', 'plava', 4)"));
}

// A row of a pull response: the item's id as its id, the store attached by name.
ItemStock *remoteRow(const QString &store, double quantity, const QString &color = QString())
{
    // Rows of different stores share id 10, so a model cannot tell them apart by id.
    auto *row = fromJson<ItemStock>({ { "id", 10 },
                                      { "item_id", 10 },
                                      { "store", store },
                                      { "quantity", quantity },
                                      { "price", 15 },
                                      { "color", color },
                                      { "size", "L" } });
    // The row has no subject_id, so its store cannot be looked up in the subject model; the name
    // travels with the row.
    row->attachedStore = new Subject();
    row->attachedStore->setName(store);
    return row;
}

} // namespace

// The stock of one item in every store: its load, the rows of a pull, the merge filed by store, the columns.
class TestRemoteStockModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsOneRowPerStore_data() { TestDatabase::driverRows(); }
    void loadsOneRowPerStore()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeStock());
        RemoteStockModel model;
        QCOMPARE(model.objectName(), QStringLiteral("ItemStocksModel"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spy has to exist before the load, since it counts just the signals sent after it was
        // made.
        QSignalSpy changed(&model, &RemoteStockModel::itemIdChanged);
        LogCapture log;
        model.load(10);
        QVERIFY(log.contains(QStringLiteral("\"ItemStocksModel\" Učitavanje stanja artikla  10 po magacinima"),
                             QtDebugMsg));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.itemId(), 10);
        // Store 7 holds two rows of the item: the later one stays.
        QCOMPARE(model.idMap.keys(), (QList<int> { 5, 7 }));
        // The first column shows the id of the stock row, not the store id it is filed under: row
        // 4 has taken the place of row 2 for store 7.
        QCOMPARE(columnCells(&model, 0), (QStringList { "1", "4" }));
        QCOMPARE(columnCells(&model, 1), (QStringList { "Majica", "Majica" }));
        QCOMPARE(columnCells(&model, 2), (QStringList { "Centar", "Tuzi" }));
        QCOMPARE(columnCells(&model, 3), (QStringList { "crvena", "plava" }));
        QCOMPARE(columnCells(&model, 4), (QStringList { "L", "M" }));
        // The load brings no price along: item 10 costs 15 in the item table, yet the cells show
        // 0.00.
        QCOMPARE(columnCells(&model, 5), (QStringList { "0.00", "0.00" }));
        QCOMPARE(columnCells(&model, 6), (QStringList { "2.00", "4.00" }));

        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE item_stock")));
        model.load(11);
        QVERIFY(log.contains(QStringLiteral("\"ItemStocksModel\" Greska ucitavanja stanja artikla 11  po magacinima "),
                             QtCriticalMsg));
        // A failed load leaves the two rows of item 10 in the table.
        QCOMPARE(model.rowCount(), 2);
    }

    void mergeFilesTheRowsByStore_data() { TestDatabase::driverRows(); }
    void mergeFilesTheRowsByStore()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeStock());
        RemoteStockModel model;
        model.load(10);
        // The first element has no item id and the second names item 11; both rows must come out
        // with the model's item 10.
        model.update(
            QJsonArray { QJsonObject { { "id", 1 }, { "subject_id", 5 }, { "quantity", 3 } },
                         QJsonObject { { "id", 4 }, { "subject_id", 7 }, { "item_id", 11 }, { "quantity", 4 } } });
        QCOMPARE(model.idMap.keys(), (QList<int> { 5, 7 }));
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.at(row)->itemId(), 10);
        // Each row is compared with the row held for its store: one quantity changed, nothing new or gone.
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.insertQueue.size(), 0);
        QCOMPARE(model.deleteQueue.size(), 0);
        QCOMPARE(model.dbSaveErrorCount(), 0);
        // Row 1 goes from 2 to 3. Row 2 lost its place to row 4 during the load, but it is not
        // queued for deletion and keeps its 9.
        QCOMPARE(storedStock(), (QStringList { "1 5 10 3", "2 7 10 9", "3 5 11 1", "4 7 10 4" }));
    }

    void pullRowsShowTheLastFirst()
    {
        installRows(ItemModel::one, QList<Item *> { fromJson<Item>({ { "id", 10 }, { "name", "Majica" } }) });
        // With no subjects installed, the store names checked below can come from the rows alone.
        installRows(SubjectModel::one, QList<Subject *> {});
        RemoteStockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStockList({ remoteRow("Bar", 0), remoteRow("Budva", 2, "siva"), remoteRow("Kotor", 1) });
        // Bar, Budva and Kotor get -1, -2 and -3 in list order, so ascending keys show Kotor
        // first.
        QCOMPARE(model.idMap.keys(), (QList<int> { -3, -2, -1 }));
        QCOMPARE(columnCells(&model, 0), (QStringList { "10", "10", "10" }));
        QCOMPARE(columnCells(&model, 1), (QStringList { "Majica", "Majica", "Majica" }));
        QCOMPARE(columnCells(&model, 2), (QStringList { "Kotor", "Budva", "Bar" }));
        QCOMPARE(columnCells(&model, 3), (QStringList { "", "siva", "" }));
        QCOMPARE(columnCells(&model, 5), (QStringList { "15.00", "15.00", "15.00" }));
        // 15 x 0 + 15 x 2 + 15 x 1 = 45.
        QCOMPARE(model.stockValue(), 45.0);
        // Row 2 is Bar with quantity 0, row 1 is Budva with 2: stock on hand is shown in bold.
        QVERIFY(!model.data(model.index(2, 6), Qt::FontRole).value<QFont>().bold());
        QVERIFY(model.data(model.index(1, 6), Qt::FontRole).value<QFont>().bold());
        QStringList alignments;
        for (int section = 0; section < 7; ++section)
            alignments.append(model.data(model.index(0, section), Qt::TextAlignmentRole).toString());
        // 129 is left and 130 is right, each with vertical centring; colour and size are
        // left-aligned here and the price is right-aligned.
        QCOMPARE(alignments, (QStringList { "130", "129", "129", "129", "129", "130", "130" }));
        QStringList headers;
        for (int section = 0; section < 7; ++section)
            headers.append(model.headerData(section, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList { "ID", "Artikal", "Magacin", "Boja", "Veličina", "Cijena", "Količina" }));

        model.setStockList({});
        QCOMPARE(model.rowCount(), 0);
    }

    void itemIdAndStates()
    {
        RemoteStockModel model;
        QSignalSpy changed(&model, &RemoteStockModel::itemIdChanged);
        // A new model already has item id 0, so setting it sends no signal.
        model.setItemId(0);
        QCOMPARE(changed.count(), 0);
        // Goes through the Qt property to show that it ends in the same setter and signal; setting
        // 10 again directly is then no change.
        model.setProperty("itemId", 10);
        QCOMPARE(changed.count(), 1);
        model.setItemId(10);
        QCOMPARE(changed.count(), 1);
        // Setting the item id loads nothing by itself.
        QCOMPARE(model.rowCount(), 0);
    }

    // The pull job fills the model and reports from its worker thread; a dialog on this thread hears it queued.
    void pullFromAWorkerThread()
    {
        RemoteStockModel model;
        // This object lives on the test's thread. As the context of the connections, it makes
        // signals sent by the worker queue up and run here, so heard is changed by one thread
        // alone.
        QObject dialog;
        QList<QString> heard;
        connect(&model, &RemoteStockModel::loading, &dialog, [&heard]() { heard << "loading"; });
        connect(&model, &RemoteStockModel::success, &dialog, [&heard]() { heard << "success"; });
        connect(&model, &RemoteStockModel::error, &dialog, [&heard]() { heard << "error"; });
        QThread *resetOn = nullptr;
        // Runs in the emitting thread, so the pointer records where the reset really happened.
        connect(
            &model, &QAbstractItemModel::modelReset, &model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        QScopedPointer<QThread> worker(QThread::create([&model]() {
            model.emitLoading();
            model.setStockList({ remoteRow("Bar", 3) });
            model.emitSuccess();
            model.emitError();
        }));
        worker->start();
        // Queued calls are delivered while QTRY processes events, in the order they were sent, so
        // the list also checks that order.
        QTRY_COMPARE_WITH_TIMEOUT(heard, (QList<QString> { "loading", "success", "error" }), 60000);
        // The last signal can arrive before the thread has ended; it must be finished before the
        // scoped pointer deletes it.
        QVERIFY(worker->wait(20000));
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(model.rowCount(), 1);
    }
};

QTEST_MAIN(TestRemoteStockModel)
#include "tst_remotestockmodel.moc"
