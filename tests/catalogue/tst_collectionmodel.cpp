/*
 * Checks how the group model turns flat records into a tree: groups, links between groups, and
 * links from groups to items are joined by loadTree() under the shared root
 * Collection::instance(). Groups::set() fills the three models from short lists, and treeText()
 * turns the result back into indented lines that can be compared. The tests cover bad links,
 * cycles, shared subgroups, repeated builds, merges, a call from another thread and a load from
 * the database. The link models have to be set, and the records loaded, before loadTree() can join
 * them.
 */
#include "catalogue.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "logcapture.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// A QIcon never enlarges its picture, so one of up to 64 by 64 pixels keeps its size and can be
// compared with plainImage(). Both sides use the same pixel format, since images in different
// formats could otherwise differ without looking different.
QImage iconImage(const QVariant &decoration)
{
    return decoration.value<QIcon>().pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage plainImage(const QString &path)
{
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Builds one new record per object, keyed by id. The map sorts by id, so the order of the list is
// lost, and ids must be unique because a second one would replace the first pointer.
template<typename T> QMap<int, Record *> rowsOf(const QList<QJsonObject> &objects)
{
    QMap<int, Record *> map;
    for (const QJsonObject &object : objects)
        map.insert(object.value("id").toInt(), fromRow<T>(object));
    return map;
}

// The engine's three group models over a catalogue of items 10, 11 and 12.
struct Groups
{
    Groups()
    {
        // Item links are resolved through this shared item model, so it needs its rows before
        // set() builds a tree.
        installRows(ItemModel::one,
                    QList<Item *> { fromJson<Item>({ { "id", 10 }, { "name", "Voda" } }),
                                    fromJson<Item>({ { "id", 11 }, { "name", "Sok" } }),
                                    fromJson<Item>({ { "id", 12 }, { "name", "Pivo" } }) });
        model.setLinkModels(&graph, &links);
    }

    // Groups as (id, name), links as (parent, child) and item links as (group, item), ids in list order.
    void set(const QList<QPair<int, QString>> &groups, const QList<QPair<int, int>> &tree,
             const QList<QPair<int, int>> &items)
    {
        QList<QJsonObject> rows;
        for (const auto &group : groups)
            rows.append({ { "id", group.first }, { "name", group.second }, { "icon", QJsonValue::Null } });
        model.setMap(rowsOf<Collection>(rows));
        // Emptying the list restarts the link ids at 1. Ids follow the order of the arguments,
        // which decides the order in which links are taken.
        rows.clear();
        for (const auto &link : tree)
            rows.append({ { "id", rows.size() + 1 }, { "parent_id", link.first }, { "child_id", link.second } });
        graph.setMap(rowsOf<CollectionGraph>(rows));
        rows.clear();
        for (const auto &link : items)
            rows.append({ { "id", rows.size() + 1 }, { "collection_id", link.first }, { "item_id", link.second } });
        links.setMap(rowsOf<CollectionItem>(rows));
        // Comes last because it reads the groups and both link models; an earlier call would join
        // the old records.
        model.loadTree();
    }

    // The two link models are declared before the group model, which is told their addresses. They
    // are therefore built before it and destroyed after it.
    CollectionGraphModel graph;
    CollectionItemModel links;
    CollectionModel model;
};

// The tree as "text" lines, children indented under their parents.
QStringList treeText(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    // Goes down through column 0 only, which is where the children hang. The recursion ends
    // because a valid tree has no group below itself.
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines.append(QString(depth * 2, QLatin1Char(' ')) + model.data(index).toString());
        lines += treeText(model, index, depth + 1);
    }
    return lines;
}

} // namespace

// The item groups as a tree under the root: its building, its refusals, its columns and its rebuilds.
class TestCollectionModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void showsTheTree()
    {
        Groups groups;
        QCOMPARE(groups.model.objectName(), QStringLiteral("CollectionModel"));
        QCOMPARE(groups.model.rowCount(), 0);
        // The tester is attached to the empty model, so the reset that builds the tree is checked
        // too.
        QAbstractItemModelTester tester(&groups.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        groups.set({ { 1, "A" }, { 2, "B" } }, { { 0, 1 }, { 1, 2 } }, { { 2, 10 }, { 2, 11 } });
        CollectionModel &model = groups.model;
        // A has no items of its own: its 2 comes from B below it.
        QCOMPARE(treeText(model), (QStringList { "A (2)", "  B (2)" }));
        const QModelIndex a = model.index(0, 0);
        const QModelIndex b = model.index(0, 0, a);
        // Without an icon of its own, a group's picture depends on its content: one for a group
        // with subgroups, another for a group that holds only items.
        QCOMPARE(iconImage(model.data(a, Qt::DecorationRole)), plainImage(":/RES/FolderMulti.png"));
        QCOMPARE(iconImage(model.data(b, Qt::DecorationRole)), plainImage(":/RES/Collection.png"));
        QCOMPARE(model.data(a, Qt::DecorationRole).isNull(), false);
        QCOMPARE(model.data(model.index(0, 1), Qt::DecorationRole), QVariant());
        QCOMPARE(model.parent(a), QModelIndex());
        QCOMPARE(model.parent(b), a);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.data(model.index(0, 1)), QVariant(1));
        // Column 3 repeats as a number the count that column 0 shows in brackets.
        QCOMPARE(model.data(model.index(0, 3)), QVariant(2));
        QCOMPARE(model.data(model.index(0, 1, a)), QVariant(2));
        // Children belong to column 0, so an index in another column must report no rows, or a
        // view would show the subtree twice.
        QCOMPARE(model.rowCount(model.index(0, 1)), 0);
        QCOMPARE(model.flags(a), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QCOMPARE(model.data(QModelIndex()), QVariant());
        QCOMPARE(model.data(a, Qt::EditRole), QVariant());
        // Only A hangs directly on the root. B is reached through A.
        QCOMPARE(Collection::instance()->children.size(), 1);
    }

    void iconsAndCounts_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own icon") << ":/RES/home.png"
                                  << ":/RES/home.png";
        QTest::newRow("empty icon, nothing in it") << ""
                                                   << ":/RES/FolderHidden.png";
    }
    void iconsAndCounts()
    {
        QFETCH(QString, icon);
        QFETCH(QString, shown);
        Groups groups;
        groups.set({ { 1, "A" } }, { { 0, 1 } }, {});
        // The icon is written into the record after the tree is built, and the picture follows
        // without a rebuild because data() reads the record at each call.
        groups.model.at(0)->insert(QStringLiteral("icon"), icon);
        // An empty icon text counts as no icon, so the picture for an empty group is used.
        QCOMPARE(iconImage(groups.model.data(groups.model.index(0, 0), Qt::DecorationRole)), plainImage(shown));
        QCOMPARE(groups.model.data(groups.model.index(0, 2)), QVariant(icon));
    }

    void refusesWhatItCannotLink()
    {
        Groups groups;
        QAbstractItemModelTester tester(&groups.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        // Group 3 is linked under nobody, group 5 does not exist, parent 9 neither, item 99 is not in the catalogue.
        groups.set({ { 1, "A" }, { 2, "B" }, { 3, "C" } }, { { 0, 1 }, { 0, 5 }, { 0, 0 }, { 9, 2 } },
                   { { 1, 10 }, { 1, 99 }, { 3, 11 }, { 8, 12 } });
        // A counts item 10 but not the unknown item 99. B is missing because its parent 9 does not
        // exist, and C, which no link mentions, stays out of the tree together with its item.
        QCOMPARE(treeText(groups.model), QStringList { "A (1)" });
        QCOMPARE(log.count(QStringLiteral("\"CollectionModel\" Nije pronadjen child id"), QtWarningMsg), 2);
        // Links are numbered from 1 in the order given, so link 2 is the one from the root to the
        // missing group 5.
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen child id Veza Kolekcija:  2"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Greska ucitavanja stabla: parent  QVariant(qlonglong, 1) child "
                                            "QVariant(qlonglong, 99)"),
                             QtWarningMsg));
        QCOMPARE(log.count(QStringLiteral("Greska ucitavanja stabla: parent "), QtWarningMsg), 2);
    }

    // A link set with cycles loads without recursing: the links that close a cycle are left out.
    void refusesCycles()
    {
        Groups groups;
        QAbstractItemModelTester tester(&groups.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        // Links are taken in order: 2 to 1 closes a loop with the earlier 1 to 2, 3 to 3 is a loop
        // in itself, and 5 to 4 closes one with 4 to 5. That last loop is found before group 4 is
        // linked to the root, so the check cannot rely on walking down from the root alone.
        groups.set({ { 1, "A" }, { 2, "B" }, { 3, "C" }, { 4, "D" }, { 5, "E" } },
                   { { 0, 1 }, { 1, 2 }, { 2, 1 }, { 3, 3 }, { 4, 5 }, { 5, 4 }, { 0, 4 }, { 2, 3 } },
                   { { 1, 10 }, { 2, 11 }, { 3, 12 }, { 4, 10 } });
        QCOMPARE(log.count(QStringLiteral("\"CollectionModel\" Veza pravi petlju u stablu grupa artikala, preskacem"),
                           QtWarningMsg),
                 3);
        // The remaining links still apply, including 2 to 3 at the end. B counts its own item and
        // the one in C, giving 2, and A adds its own to make 3. Item 10 is in both A and D and
        // counts in each.
        QCOMPARE(treeText(groups.model), (QStringList { "A (3)", "  B (2)", "    C (1)", "D (1)", "  E (0)" }));
    }

    // A group linked under two parents shows under the first one only, so every index has one parent.
    void groupUnderTwoParentsShowsOnce()
    {
        Groups groups;
        QAbstractItemModelTester tester(&groups.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        groups.set({ { 1, "A" }, { 2, "B" }, { 3, "C" } }, { { 0, 1 }, { 0, 2 }, { 1, 3 }, { 2, 3 } }, { { 3, 10 } });
        // The item inside C counts for A, where C is shown, and not for B, which stays at 0.
        QCOMPARE(treeText(groups.model), (QStringList { "A (1)", "  C (1)", "B (0)" }));
        Collection *c = static_cast<Collection *>(groups.model.idMap.value(3));
        // Both parents are still recorded in the group, so the length of this list does not say
        // how often it is shown.
        QCOMPARE(c->parents.size(), 2);
        const QModelIndex a = groups.model.index(0, 0);
        // Going down to C and back up must give A, the parent it is displayed under.
        QCOMPARE(groups.model.parent(groups.model.index(0, 0, a)), a);
    }

    void rebuildsGiveTheSameRows()
    {
        Groups groups;
        QAbstractItemModelTester tester(&groups.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // B is linked under A first and under the root afterwards, so it shows under A only. Item
        // 11 lies in the root itself.
        groups.set({ { 1, "A" }, { 2, "B" } }, { { 0, 1 }, { 1, 2 }, { 0, 2 } }, { { 2, 10 }, { 0, 11 }, { 1, 12 } });
        const QStringList first = treeText(groups.model);
        QCOMPARE(first, (QStringList { "A (2)", "  B (1)" }));
        groups.model.loadTree();
        groups.model.loadTree();
        QCOMPARE(treeText(groups.model), first);
        // The root is a shared object that outlives each build, so loadTree() has to clear its
        // lists, or the item would be added again with each call.
        QCOMPARE(Collection::instance()->items.size(), 1);
        // One item in the root, one in A and one in B make 3. B is not counted again for its
        // second link under the root.
        QCOMPARE(Collection::instance()->itemCount(), 3);
    }

    void atIndexReadsTheFlatRows()
    {
        Groups groups;
        groups.set({ { 1, "A" }, { 2, "B" } }, { { 0, 2 }, { 0, 1 } }, {});
        // The tree follows the order of the links, so B comes before A.
        QCOMPARE(treeText(groups.model), (QStringList { "B (0)", "A (0)" }));
        QModelIndex first = groups.model.index(0, 0);
        // atIndex() uses only the row number and looks it up in the flat list sorted by id. Tree
        // row 0 is B but flat row 0 is A, so an index from the tree must not be used to find the
        // group it shows.
        QCOMPARE(groups.model.atIndex(first)->name(), QStringLiteral("A"));
        QModelIndex none;
        LogCapture log;
        // An invalid index has row -1 and gives a null pointer with a debug message, so callers
        // have to check the result.
        QCOMPARE(groups.model.atIndex(none), nullptr);
        QVERIFY(log.contains(QStringLiteral("invalid list index  -1"), QtDebugMsg));
    }

    // The server's groups replace the records the tree points at: the tree follows in the same step.
    void mergeRebuildsTheTree()
    {
        Groups groups;
        QAbstractItemModelTester tester(&groups.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        groups.set({ { 1, "A" }, { 2, "B" } }, { { 0, 1 }, { 1, 2 } }, { { 2, 10 } });
        LogCapture log;
        groups.model.update(QJsonArray { QJsonObject { { "id", 1 }, { "name", "Pice" } },
                                         QJsonObject { { "id", 2 }, { "name", "Sokovi" } } });
        QVERIFY(log.contains(QStringLiteral("\"CollectionModel\" json update"), QtDebugMsg));
        // No call to loadTree() is made here: update() has to rebuild the tree itself, since the
        // old nodes would still show the replaced records.
        QCOMPARE(treeText(groups.model), (QStringList { "Pice (1)", "  Sokovi (1)" }));
        QCOMPARE(groups.model.updateQueue.size(), 2);

        // So do the catalogue's items.
        ItemModel::one->loadJson(QJsonArray { QJsonObject { { "id", 10 }, { "name", "Voda" } } });
        // Looked up only now, because the merge above replaced the group records and an earlier
        // pointer would be out of date.
        auto *sokovi = static_cast<Collection *>(groups.model.idMap.value(2));
        QCOMPARE(sokovi->items.size(), 1);
        // The addresses are compared, not the names: the item keeps the name Voda, so only the
        // pointer shows that the group moved to the new record.
        QCOMPARE(sokovi->items.first(), ItemModel::one->idMap.value(10));
    }

    void mergeFromAWorkerThread()
    {
        Groups groups;
        groups.set({ { 1, "A" } }, { { 0, 1 } }, {});
        QThread *resetOn = nullptr;
        // A direct connection runs the lambda in the thread that emits the signal, so it records
        // where the reset happened. It is made after set(), so that the first build does not fill
        // in the value.
        connect(
            &groups.model, &QAbstractItemModel::modelReset, &groups.model,
            [&resetOn]() { resetOn = QThread::currentThread(); }, Qt::DirectConnection);
        QScopedPointer<QThread> worker(QThread::create([&groups]() {
            groups.links.update(QJsonArray { QJsonObject { { "id", 1 }, { "collection_id", 1 }, { "item_id", 12 } } });
            groups.model.loadTree();
        }));
        worker->start();
        // Waits by running the event loop instead of blocking in wait(), so that work handed to
        // this thread by the worker can be carried out here.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        // loadTree() was called on the worker, yet the reset must be emitted on the thread of the
        // model, where views may use it.
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(treeText(groups.model), QStringList { "A (1)" });
    }

    void loadsFromTheDatabase_data() { TestDatabase::driverRows(); }
    void loadsFromTheDatabase()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (10, 'Voda', 1), "
                                                  "(11, 'Sok', 2)")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name, icon, version) VALUES "
                                                  "(1, 'A', NULL, 1), (2, 'B', '', NULL)")));
        // The link with the NULL parent puts A directly under the root, as parent 0 does in the
        // other tests.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO collection_graph (id, parent_id, child_id) VALUES "
                                                  "(2, 1, 2), (1, NULL, 1)")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO collection_item (id, collection_id, item_id) VALUES "
                                                  "(1, 2, 10), (2, 2, 11)")));
        CollectionGraphModel graph;
        CollectionItemModel links;
        CollectionModel model;
        model.setLinkModels(&graph, &links);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        // The three loads run in a mixed order, with the item links after the groups. Only
        // loadTree() needs all three to be done.
        graph.load();
        model.load();
        links.load();
        model.loadTree();
        QVERIFY(log.contains(QStringLiteral("\"CollectionModel\" Učitavanje grupe artikala..."), QtDebugMsg));
        QCOMPARE(treeText(model), (QStringList { "A (2)", "  B (2)" }));
        // Column 4 is the version, stored as 1 for A.
        QCOMPARE(model.data(model.index(0, 4)).toInt(), 1);
        // B has an empty icon text in the table and falls back to the picture for a group with
        // items.
        QCOMPARE(iconImage(model.data(model.index(0, 0, model.index(0, 0)), Qt::DecorationRole)),
                 plainImage(":/RES/Collection.png"));

        // The link tables are dropped before the table they refer to.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE collection_item")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE collection_graph")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE collection")));
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"CollectionModel\" Greska ucitavanja grupe artikala iz baze"),
                             QtCriticalMsg));
        // The failed load leaves both the flat rows and the tree as they were.
        QCOMPARE(model.rows.size(), 2);
        QCOMPARE(treeText(model), (QStringList { "A (2)", "  B (2)" }));
    }
};

QTEST_MAIN(TestCollectionModel)
#include "tst_collectionmodel.moc"
