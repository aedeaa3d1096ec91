/*
 * Drives a picker form that shows a tree of groups beside a list of items, and checks which items
 * are listed and how often a selection signal goes out. Before each test init() fills a new SQLite
 * test database and then creates and loads the engine, whose collection model the tree displays.
 * The tests work through the child widgets as a user would: groupIndex() finds the group to make
 * current, listedIds() reads back the list and tap() sends mouse events to it.
 */
#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/itemmodel.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "enginedatabase.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/collectionpickerform.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

using enginedatabase::resetTables;

// Under Home: "Majice" with items 12, 7 and 12 again, "Kape" with item 7, "Odjeca" with only the sub-group
// "Zimsko" (item 9).
bool storeGroups()
{
    // The && chain stops at the first insert that fails, so init() fails instead of letting a test
    // run on half the data.
    return TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price) VALUES "
                                             "(7, 'A7', 'Majica', 3), (9, 'A9', 'Jakna', 40), (12, 'A12', 'Kapa', 5)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES "
                                             "(1, 'Majice'), (2, 'Kape'), (3, 'Odjeca'), (4, 'Zimsko')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection_graph (id, parent_id, child_id) VALUES "
                                             "(1, NULL, 1), (2, NULL, 2), (3, NULL, 3), (4, 3, 4)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection_item (id, collection_id, item_id) VALUES "
                                             "(1, 1, 12), (2, 1, 7), (3, 1, 12), (4, 2, 7), (5, 4, 9)"));
}

// The first row at any depth whose text begins with the name, so a sub-group such as "Zimsko" is
// found too. Without a match the list is empty and value(0) gives an invalid index.
QModelIndex groupIndex(QTreeView *tree, const QString &name)
{
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.value(0);
}

// The item ids in row order, read from column 1; the text shown to the user is in column 0. A view
// without a model gives an empty list as well, so tests that expect no items compare model()
// separately.
QList<int> listedIds(QListView *list)
{
    QList<int> ids;
    if (!list->model())
        return ids;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        ids.append(list->model()->index(row, 1).data().toInt());
    return ids;
}

// A touch as the list sees it: press (the row becomes current), release (a click).
void tap(QListView *list, int row)
{
    // visualRect() is in viewport coordinates, which is why both events go to the viewport and not
    // to the list itself.
    const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

// The touch picker of items by group.
class TestCollectionPickerForm : public QObject
{
    Q_OBJECT

private:
    // Declared before the engine, so that the engine is destroyed first even when cleanup() has
    // not run.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PosCore> engine;

private slots:
    // QSignalSpy stores signal arguments as QVariant and needs the pointer type registered to do
    // so.
    void initTestCase() { qRegisterMetaType<Item *>(); }

    void init()
    {
        // The same reset as in cleanup(), so the first test starts from the state the later ones
        // get.
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(database->open());
        QVERIFY(storeGroups());
        // Created after the rows are stored, so that load() has groups to put into the tree.
        engine = std::make_unique<PosCore>();
        engine->load();
    }

    void cleanup()
    {
        // The engine goes while the tables and the database it worked with still exist.
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void listsTheGroupsOwnItems()
    {
        CollectionPickerForm form;
        QCOMPARE(form.objectName(), QStringLiteral("CollectionPickerForm"));
        // Both widgets are looked up by object name, so these names have to stay as they are in
        // the form.
        auto *tree = form.findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *list = form.findChild<QListView *>(QStringLiteral("listView"));
        QCOMPARE(tree->model(), engine->collectionModel());
        for (int column = 1; column <= 4; ++column)
            QVERIFY(tree->isColumnHidden(column));
        QVERIFY(!tree->isColumnHidden(0));
        QCOMPARE(list->model(), form.itemModel());
        // The picker fills a model of its own, owned by the form, and leaves the shared catalogue
        // model alone.
        QVERIFY(form.itemModel() != ItemModel::instance());
        QCOMPARE(form.itemModel()->parent(), &form);
        QVERIFY(listedIds(list).isEmpty());

        // In id order, a repeated link once.
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Majice")));
        QCOMPARE(listedIds(list), (QList<int> { 7, 12 }));
        // Name, line break, then the price with two decimals: the stored 3 becomes 3.00.
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Majica\r\n3.00€"));
        // Only sub-groups: nothing of their items.
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Odjeca")));
        QVERIFY(listedIds(list).isEmpty());
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Zimsko")));
        QCOMPARE(listedIds(list), QList<int> { 9 });
        // The catalogue keeps its items when the picker lets them go.
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Kape")));
        // Item 9 was listed until the line above put item 7 in its place. Reading its name through
        // the shared map shows that the object itself is still alive.
        QCOMPARE(ItemModel::instance()->idMap.value(9)->name(), QStringLiteral("Jakna"));
    }

    void oneTouchEmitsOnce()
    {
        CollectionPickerForm form;
        form.resize(600, 400);
        form.show();
        // The list has to be laid out on screen before tap() can aim at the middle of a row.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *tree = form.findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *list = form.findChild<QListView *>(QStringLiteral("listView"));
        QSignalSpy picked(&form, &CollectionPickerForm::itemSelected);
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Majice")));

        // Row 1 of 7, 12 is item 12. Press and release both reach the form, yet only one signal
        // may come out.
        tap(list, 1);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).value<Item *>()->id(), 12);
        // The row is already current, so the signal has to come from the click and not from a
        // change of row.
        tap(list, 1);
        QCOMPARE(picked.count(), 2);
        // Moving the current row without a click only remembers.
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(picked.count(), 2);
        tap(list, 0);
        QCOMPARE(picked.count(), 3);
        QCOMPARE(picked.at(2).at(0).value<Item *>()->id(), 7);

        // Item 7 is in "Kape" too: after the group changes, the first touch on it emits once.
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Kape")));
        QCOMPARE(listedIds(list), QList<int> { 7 });
        // Choosing another group fills the list without emitting anything.
        QCOMPARE(picked.count(), 3);
        tap(list, 0);
        QCOMPARE(picked.count(), 4);
        QCOMPARE(picked.at(3).at(0).value<Item *>()->id(), 7);
    }

    void resetModelKeepsTheListUsable()
    {
        CollectionPickerForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *tree = form.findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *list = form.findChild<QListView *>(QStringLiteral("listView"));
        QSignalSpy picked(&form, &CollectionPickerForm::itemSelected);
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Majice")));
        QCOMPARE(listedIds(list).size(), 2);

        form.resetModel();
        QCOMPARE(list->model(), form.itemModel());
        QVERIFY(listedIds(list).isEmpty());
        // A selection model does not report a change to the index it already has, so the current
        // index is cleared to make the next line a real change.
        tree->setCurrentIndex(QModelIndex());
        tree->setCurrentIndex(groupIndex(tree, QStringLiteral("Majice")));
        QCOMPARE(listedIds(list), (QList<int> { 7, 12 }));
        tap(list, 0);
        QCOMPARE(picked.count(), 1);

        // A rebuilt tree keeps the list as it was.
        engine->collectionModel()->loadTree();
        QCOMPARE(listedIds(list), (QList<int> { 7, 12 }));
        for (int column = 1; column <= 4; ++column)
            QVERIFY(tree->isColumnHidden(column));
    }

    void withoutEngine()
    {
        engine.reset();
        // Destroying the engine clears the global instance. The form then has no group model to
        // show, but still gives its list a model, and resetModel() must cope with that state too.
        QVERIFY(!PosCore::instance());
        CollectionPickerForm form;
        auto *tree = form.findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *list = form.findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(!tree->model());
        QCOMPARE(list->model(), form.itemModel());
        form.resetModel();
        QVERIFY(!tree->model());
    }
};

QTEST_MAIN(TestCollectionPickerForm)
#include "tst_collectionpickerform.moc"
