/*
 * Follows the group links from the table into the model, through a server merge and back to the
 * table, and then through a failed load. One model instance goes through all the steps in order,
 * so the later checks rest on the rows left by the earlier ones. An item model tester watches the
 * signals all the way.
 */
#include "catalogue.h"
#include "catalogue/collectiongraphmodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// The steps stop at the first failure. Groups are stored before the links that name them, and link
// 3 goes in before link 1 so that the test can see the model sort by id.
bool storeLinks()
{
    return storeDrinks()
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (1, 'A'), (2, 'B'), (3, 'C')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO collection_graph (id, parent_id, child_id, version) VALUES (3, 1, 2, 7), (1, NULL, 1, NULL)"));
}

} // namespace

// The rows of table collection_graph: load, columns and the server's merge.
class TestCollectionGraphModel : public QObject
{
    Q_OBJECT

private slots:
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
        CollectionGraphModel model;
        QCOMPARE(model.objectName(), QStringLiteral("CollectionGraphModel"));
        // Attached while the model is still empty, so that it checks the load and the merge and
        // not only the finished rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"CollectionGraphModel\" Učitavanje stabla za grupe artikala..."),
                             QtDebugMsg));
        QCOMPARE(model.columnCount(), 4);
        // The NULL parent of link 1 is shown as an empty cell, not as 0. The fourth column is left
        // out of the comparison.
        QCOMPARE(shownCells(&model, 0).mid(0, 3), (QStringList { "1", "", "1" }));
        QCOMPARE(shownCells(&model, 1).mid(0, 3), (QStringList { "3", "1", "2" }));
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant());

        // Link 1 arrives as it is held, NULL version included, so it is not queued. Link 3 changes
        // its child from 2 to 3 while its version stays 7, which shows that an equal version does
        // not hide a change. Both ids are known on both sides, so nothing is inserted or deleted.
        model.update(QJsonArray {
            QJsonObject {
                { "id", 1 }, { "parent_id", QJsonValue::Null }, { "child_id", 1 }, { "version", QJsonValue::Null } },
            QJsonObject { { "id", 3 }, { "parent_id", 1 }, { "child_id", 3 }, { "version", 7 } } });
        QVERIFY(log.contains(QStringLiteral("\"CollectionGraphModel\" json update"), QtDebugMsg));
        QCOMPARE(model.updateQueue.size(), 1);
        QCOMPARE(model.insertQueue.size(), 0);
        QCOMPARE(model.deleteQueue.size(), 0);
        QCOMPARE(model.dbSaveErrorCount(), 0);
        // The table and the record in memory must agree after the merge, so the change has to be
        // written as well as displayed.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT child_id FROM collection_graph WHERE id = 3")).toInt(),
                 model.idMap.value(3)->value(QStringLiteral("child_id")).toInt());

        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE collection_graph")));
        model.load();
        QVERIFY(
            log.contains(QStringLiteral("\"CollectionGraphModel\" Greska ucitavanja stabla za grupe artikala iz baze"),
                         QtCriticalMsg));
        // A failed load keeps the two rows it already had instead of emptying the model.
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_MAIN(TestCollectionGraphModel)
#include "tst_collectiongraphmodel.moc"
