/*
 * Checks that SubjectGraphModel loads the links of one layer or of all layers, shows them in six
 * columns, replaces its rows from JSON, and shares one process-wide model through instance(). The
 * database tests store subjects and links with storeLinks() and then compare the ids of the rows
 * in order. The shared model outlives a single test, so cleanup() resets the service tables before
 * it closes the databases, and the tests of instance() reset them again before their first call.
 */
#include "access/subjectgraphmodel.h"
#include "accessfixture.h"
#include "core/serviceowner.h"
#include "logcapture.h"
#include "schemainfo.h"

#include <QTest>

namespace {

// Links of three layers, one of them with a quote in its name.
bool storeLinks()
{
    // Subjects go in first because the links refer to them by foreign key, and && stops if that
    // fails. The links are inserted out of id order, so the ascending ids expected later must come
    // from the load. In SQL a doubled quote stands for one, so the layer of link 4 is loc'ation.
    return storeSiteSubjects()
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO subject_graph (id, layer, parent_id, child_id, name, weight) VALUES "
            "(3, 'route', 41, 42, 'B3-C7', 2), (1, 'route', 40, 41, 'A1-B3', 5), (2, 'location', 40, 43, NULL, NULL), "
            "(4, 'loc''ation', 42, 43, 'navodnik', 1), (5, 'route2', 43, 40, 'D2-A1', 3)"));
}

// Column 0 holds the id. The order of the rows is kept, so comparing the lists checks sorting as
// well as content.
QList<int> ids(const SubjectGraphModel &model)
{
    QList<int> list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row, 0)).toInt());
    return list;
}

} // namespace

// The table of subject links of one layer or of all of them.
class TestSubjectGraphModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        ServiceOwner::resetTables();
        TestDatabase::closeAll();
    }
    void cleanupTestCase() { resetSharedModels(); }

    void loadsALayer_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QList<int>>("rows");
        for (const auto &driver : TestDatabase::drivers()) {
            // Link 5 is in layer route2 and must not come along, so the layer is compared whole.
            QTest::newRow(driver.first + "route") << driver.second << "route" << QList<int> { 1, 3 };
            // A percent sign on its own asks for every layer.
            QTest::newRow(driver.first + "every layer") << driver.second << "%" << QList<int> { 1, 2, 3, 4, 5 };
            QTest::newRow(driver.first + "quote in the layer") << driver.second << "loc'ation" << QList<int> { 4 };
            // Elsewhere in the text the percent sign is an ordinary character. Read as a pattern,
            // route% would match links 1, 3 and 5; here it must match none.
            QTest::newRow(driver.first + "percent inside a layer") << driver.second << "route%" << QList<int> {};
            // Pasted into the SQL text, this layer would make the condition true for all the rows.
            // Taken as a value, it names no layer.
            QTest::newRow(driver.first + "no such layer") << driver.second << "' OR '1'='1" << QList<int> {};
        }
    }
    void loadsALayer()
    {
        QFETCH(QString, layer);
        QFETCH(QList<int>, rows);
        const auto database = openAccessDatabase();
        if (!database)
            return;
        QVERIFY(storeLinks());
        SubjectGraphModel model;
        QCOMPARE(model.objectName(), QStringLiteral("SubjectGraphModel"));
        // Row 9 is put in beforehand and is in none of the expected lists, so a load that added to
        // the old rows instead of replacing them would fail, even where no link is found.
        model.loadJson(QJsonDocument::fromJson(R"([{"id": 9, "layer": "route"}])").array());
        LogCapture log;
        model.loadTable(layer);
        QVERIFY(!log.contains(QStringLiteral("Greska"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Učitavanje ") + layer + QStringLiteral(" subjekata..."), QtDebugMsg));
        QCOMPARE(ids(model), rows);
    }

    void columns_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        const int display = Qt::DisplayRole;
        QTest::newRow("id") << 0 << 0 << display << QVariant(1);
        QTest::newRow("layer") << 0 << 1 << display << QVariant("route");
        QTest::newRow("name") << 0 << 2 << display << QVariant("A1-B3");
        QTest::newRow("parent") << 0 << 3 << display << QVariant(40);
        QTest::newRow("child") << 0 << 4 << display << QVariant(41);
        QTest::newRow("weight") << 0 << 5 << display << QVariant(5);
        // Row 1 is link 2, which has neither weight nor name in the JSON. A missing weight reads
        // as 0 and a missing name as an empty string, not as an invalid variant.
        QTest::newRow("no weight") << 1 << 5 << display << QVariant(0);
        QTest::newRow("no name") << 1 << 2 << display << QVariant(QString());
        QTest::newRow("edit role") << 0 << 1 << int(Qt::EditRole) << QVariant();
        QTest::newRow("past the last column") << 0 << 6 << display << QVariant();
    }
    void columns()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        SubjectGraphModel model;
        QCOMPARE(model.columnCount(), 6);
        model.loadJson(QJsonDocument::fromJson(R"([
            {"id": 1, "layer": "route", "parent_id": 40, "child_id": 41, "name": "A1-B3", "weight": 5},
            {"id": 2, "layer": "location", "parent_id": 40, "child_id": 43}])")
                           .array());
        QCOMPARE(model.data(model.index(row, column), role), value);
    }

    void loadJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty array") << "[]" << QList<int> {} << QStringList {};
        QTest::newRow("sorted by id") << R"([{"id": 7, "name": "b"}, {"id": 2, "name": "a"}])" << QList<int> { 2, 7 }
                                      << QStringList { "a", "b" };
        // Rows are kept by id, so two objects with id 2 make one row, and the name c of the second
        // replaces a.
        QTest::newRow("later row of an id wins")
            << R"([{"id": 2, "name": "a"}, {"id": 2, "name": "c"}])" << QList<int> { 2 } << QStringList { "c" };
    }
    void loadJson()
    {
        QFETCH(QString, json);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, names);
        SubjectGraphModel model;
        // Ids 1 and 3 appear in none of the expected results, which shows that the old rows are
        // dropped.
        model.loadJson(QJsonDocument::fromJson(R"([{"id": 1, "name": "old"}, {"id": 3, "name": "old"}])").array());
        LogCapture log;
        model.loadJson(QJsonDocument::fromJson(json.toUtf8()).array());
        QVERIFY(log.contains(QStringLiteral("json update"), QtDebugMsg));
        QCOMPARE(ids(model), rows);
        QStringList found;
        for (int row = 0; row < model.rowCount(); ++row)
            found.append(model.data(model.index(row, 2)).toString());
        QCOMPARE(found, names);
        QCOMPARE(model.toJsonArray().size(), rows.size());
    }

    // Both schema scripts declare the same keys and constraint names.
    void schema_data() { TestDatabase::driverRows(); }
    void schema()
    {
        const auto database = openAccessDatabase();
        if (!database)
            return;
        // Each string holds the constraint name, the column, the column it refers to and the two
        // rules. With both set to CASCADE, deleting a subject deletes its links too.
        QCOMPARE(SchemaInfo::foreignKeys(QStringLiteral("subject_graph")),
                 (QStringList { "subject_graph_child_id_fk child_id -> subject.id CASCADE CASCADE",
                                "subject_graph_parent_id_fk parent_id -> subject.id CASCADE CASCADE" }));
        QCOMPARE(SchemaInfo::indexedColumns(QStringLiteral("subject_graph")),
                 (QStringList { "child_id", "parent_id" }));
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeLinks());
        SubjectGraphModel model;
        model.loadTable(QStringLiteral("route"));
        // Renaming the table makes the next query fail while the connection itself stays open.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE subject_graph RENAME TO subject_graph_old")));
        LogCapture log;
        model.loadTable(QStringLiteral("route"));
        QVERIFY(log.contains(QStringLiteral("\"SubjectGraphModel\" Greska ucitavanja route subjekata iz baze"),
                             QtCriticalMsg));
        // A failed load leaves the rows of the last good one, so the model may not clear them
        // before the query has succeeded.
        QCOMPARE(ids(model), (QList<int> { 1, 3 }));
    }

    // The first call loads every layer; later calls give the same model without reading the table again.
    void instanceLoadsOnce_data() { TestDatabase::driverRows(); }
    void instanceLoadsOnce()
    {
        const auto database = openAccessDatabase();
        if (!database)
            return;
        QVERIFY(storeLinks());
        // Without this, instance() could return a model filled by an earlier test.
        ServiceOwner::resetTables();
        SubjectGraphModel *first = SubjectGraphModel::instance();
        QCOMPARE(ids(*first), (QList<int> { 1, 2, 3, 4, 5 }));
        QVERIFY(!first->parent());
        // The row is removed behind the model's back: link 2 staying in the list shows that the
        // second instance() call did not read the table.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM subject_graph WHERE id = 2")));
        QCOMPARE(SubjectGraphModel::instance(), first);
        QCOMPARE(ids(*first), (QList<int> { 1, 2, 3, 4, 5 }));
    }

    // A client's replica stored first is the process-wide model, and the table is not read into it.
    void installedReplica_data() { TestDatabase::driverRows(); }
    void installedReplica()
    {
        const auto database = openAccessDatabase();
        if (!database)
            return;
        QVERIFY(storeLinks());
        ServiceOwner::resetTables();
        QObject client;
        auto *replica = new SubjectGraphModel(&client);
        replica->loadJson(QJsonDocument::fromJson(R"([{"id": 8, "layer": "route"}])").array());
        // Has to be stored before the first instance() call, which would otherwise make and load a
        // model of its own.
        SubjectGraphModel::one = replica;
        QCOMPARE(SubjectGraphModel::instance(), replica);
        QCOMPARE(ids(*replica), QList<int> { 8 });
        // Deleting the replica also takes it off its parent's list, so the client does not delete
        // it again. The shared pointer must be null afterwards, or the next instance() would
        // return a deleted model.
        delete replica;
        QVERIFY(!SubjectGraphModel::one);
    }
};

QTEST_MAIN(TestSubjectGraphModel)
#include "tst_subjectgraphmodel.moc"
