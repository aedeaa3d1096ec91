/*
 * Takes the links between groups and items through a load from the table, a merge of server
 * records and a load that fails because the table is gone. The steps share one model, so each
 * starts from the rows the previous one left. The queues show what the merge decided, and the
 * table shows what it wrote.
 */
#include "catalogue.h"
#include "catalogue/collectionitemmodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Items and groups are in place before the links that refer to them. The links are stored as 3 and
// then 1, so the order the model shows cannot come from the order of insertion.
bool storeLinks()
{
    return storeDrinks()
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (1, 'A'), (2, 'B'), (3, 'C')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO collection_item (id, collection_id, item_id) VALUES (3, 2, 11), (1, 1, 10)"));
}

} // namespace

// The rows of table collection_item: load, columns and the server's merge.
class TestCollectionItemModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test too, so the dropped table and the loaded rows do not reach the next
    // driver row.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadAndMerge_data() { TestDatabase::driverRows(); }
    void loadAndMerge()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeLinks());
        CollectionItemModel model;
        QCOMPARE(model.objectName(), QStringLiteral("CollectionItemModel"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        model.load();
        QVERIFY(
            log.contains(QStringLiteral("\"CollectionItemModel\" Učitavanje veza kolekcija-artikal..."), QtDebugMsg));
        QCOMPARE(model.columnCount(), 3);
        // Id 1 comes first although it was stored last: the rows follow the id.
        QCOMPARE(shownCells(&model, 0).mid(0, 3), (QStringList { "1", "1", "10" }));
        QCOMPARE(shownCells(&model, 1).mid(0, 3), (QStringList { "3", "2", "11" }));
        // The cells can be displayed but give nothing for editing.
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant());

        // Neither link was stored with a version, and a null version from the server equals that,
        // so link 1 is left alone. Link 3 moves from item 11 to item 12 and is the only entry in
        // the update queue.
        model.update(QJsonArray {
            QJsonObject { { "id", 1 }, { "collection_id", 1 }, { "item_id", 10 }, { "version", QJsonValue::Null } },
            QJsonObject { { "id", 3 }, { "collection_id", 2 }, { "item_id", 12 }, { "version", QJsonValue::Null } } });
        QVERIFY(log.contains(QStringLiteral("\"CollectionItemModel\" json update"), QtDebugMsg));
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.insertQueue.size(), 0);
        QCOMPARE(model.deleteQueue.size(), 0);
        QCOMPARE(model.dbSaveErrorCount(), 0);
        // The merge must save the new item to the table and also put it into the record in idMap,
        // so the two are read separately and compared.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT item_id FROM collection_item WHERE id = 3")).toInt(),
                 model.idMap.value(3)->value(QStringLiteral("item_id")).toInt());

        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE collection_item")));
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"CollectionItemModel\" Greska ucitavanja veza kolekcija-artikal iz baze"),
                             QtCriticalMsg));
        // The rows from before the failure stay, so a database error does not wipe what is on
        // display.
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_MAIN(TestCollectionItemModel)
#include "tst_collectionitemmodel.moc"
