/*
 * Tests the touch picker, which shows groups as label buttons in one grid, the items of the
 * touched group in a second one, and sends out a receipt line when an item is touched. Most tests
 * go through open, which stores a small catalogue and then loads a PosCore over it; cleanup takes
 * both down again, the engine before the database. The pickers live on the stack of their tests,
 * so they are gone before cleanup runs. Buttons that a rebuild replaces are deleted later, so
 * pointers to them must be looked up anew after each rebuild.
 */
#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "../sale/enginedatabase.h"
#include "catalogue/collection.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/poscore.h"
#include "screens/itempickerform.h"
#include "screens/pickerbutton.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using enginedatabase::resetTables;

// Under Home: "Majice" (items 7 and 12), "Kape" with its own icon, "Odjeca" with the sub-group "Zimsko", then
// groups G5 ... up to the count asked.
bool storeGroups(int groups)
{
    // The chain stops at the first statement that fails. Item 12 points to tax 2, which has no
    // row, and has no fiscal name; touches reads both fallbacks from it.
    if (!TestDatabase::exec(
            QStringLiteral("INSERT INTO tax (id, name, percent, tax_group) VALUES (1, 'PDV 21', 21, 3)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, fiscal_name, measure, price, tax_id) "
                                              "VALUES (7, 'A7', 'Majica', 'MAJICA', 'kom', 2.5, 1), "
                                              "(12, 'A12', 'Kapa', NULL, 'kom', 5, 2)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name, icon) VALUES (1, 'Majice', NULL), "
                                              "(2, 'Kape', 'kape.png'), (3, 'Odjeca', NULL), (4, 'Zimsko', NULL)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO collection_graph (id, parent_id, child_id) VALUES "
                                              "(1, NULL, 1), (2, NULL, 2), (3, NULL, 3), (4, 3, 4)"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO collection_item (id, collection_id, item_id) VALUES "
                                              "(1, 1, 7), (2, 1, 12)")))
        return false;
    // Ids 1 to 4 are taken and 4 is a sub-group, so the top level has 1, 2, 3 and then 5 to groups
    // + 1. For 20 groups that is 3 + 17 = 20. A count below 3 still gives three.
    for (int id = 5; id <= groups + 1; ++id) {
        if (!TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (%1, 'G%1')").arg(id))
            || !TestDatabase::exec(
                QStringLiteral("INSERT INTO collection_graph (id, parent_id, child_id) VALUES (%1, NULL, %1)").arg(id)))
            return false;
    }
    return true;
}

// Returns the column as x and the row as y. A widget that is not in the grid gives (-1, -1),
// because its index of -1 leaves the variables untouched.
QPoint position(QGridLayout *grid, QWidget *widget)
{
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
    return QPoint(column, row);
}

// The name is compared from its start, right after the picture's line break, so an item is found
// without its price line. The first match wins, and without a match the result is null.
PickerButton *buttonNamed(const QList<PickerButton *> &buttons, const QString &name)
{
    for (PickerButton *button : buttons) {
        if (button->text().contains(QStringLiteral("<br/>") + name))
            return button;
    }
    return nullptr;
}

} // namespace

// The touch item picker and its label buttons.
class TestItemPickerForm : public QObject
{
    Q_OBJECT

private:
    // The engine is declared after the database so that it is also destroyed before it.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PosCore> engine;

    // Calls qSkip and qFail directly, because the QSKIP and QFAIL macros contain a plain return,
    // which does not compile in a function returning bool. They only record the outcome, so the
    // caller must return as soon as this gives false.
    bool open(const QString &driver, int groups = 3)
    {
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        if (!database->open() || !storeGroups(groups)) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        // The engine comes last, so that its load runs against tables that are already filled.
        engine = std::make_unique<PosCore>();
        engine->load();
        return true;
    }

    static QGridLayout *grid(ItemPickerForm &picker, const char *name)
    {
        return picker.findChild<QGridLayout *>(QLatin1String(name));
    }

private slots:
    void cleanup()
    {
        // Replaced buttons still waiting for deletion go first, while the engine and the database
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // withoutEngine expects that no PosCore instance is left over from an earlier test, which
        // depends on this reset.
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void construction()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        ItemPickerForm picker;
        QCOMPARE(picker.objectName(), QStringLiteral("ItemPickerForm"));
        QCOMPARE(picker.columns(), 5);
        QCOMPARE(picker.buttonSize(), QStringLiteral("128x64"));
        QVERIFY(picker.findChild<QWidget *>(QStringLiteral("groupFilterWidget"))->isHidden());
        QVERIFY(picker.findChild<QWidget *>(QStringLiteral("itemFilterWidget"))->isHidden());
        // Home and the three top groups; the sub-group "Zimsko" gets no button here.
        QCOMPARE(picker.groupButtons.size(), 4);
        QCOMPARE(picker.groupButtons.first()->text(), QStringLiteral("<img src=':/RES/home.png'><br/>Home"));
        QCOMPARE(position(grid(picker, "groupsGrid"), picker.groupButtons.first()), QPoint(0, 0));
        QCOMPARE(picker.groupButtons.at(1)->text(), QStringLiteral("<img src='../group.png'><br/>Majice"));
        // A stored icon wins.
        QCOMPARE(picker.groupButtons.at(2)->text(), QStringLiteral("<img src='kape.png'><br/>Kape"));
        QCOMPARE(position(grid(picker, "groupsGrid"), picker.groupButtons.at(3)), QPoint(3, 0));
        QVERIFY(picker.itemButtons.isEmpty());
        QCOMPARE(picker.groupButtons.first()->minimumSize(), QSize(128, 64));
        QCOMPARE(picker.groupButtons.first()->maximumWidth(), 128);
        QCOMPARE(picker.groupButtons.first()->styleSheet(), QStringLiteral("QLabel {}"));

        // With a folder set, a group without a stored icon takes the picture named after it. The
        // buttons are read from the list again because the setter builds the grid anew.
        picker.setIconFolder(QStringLiteral("./icon/"));
        QCOMPARE(picker.groupButtons.at(1)->text(), QStringLiteral("<img src='./icon/Majice.png'><br/>Majice"));
        QCOMPARE(picker.groupButtons.at(2)->text(), QStringLiteral("<img src='kape.png'><br/>Kape"));
        picker.setIconFolder(QString());
        picker.loadCollection(1);
        QCOMPARE(picker.itemButtons.size(), 2);
        // The price always has two decimals: 2.5 is shown as 2.50.
        QCOMPARE(picker.itemButtons.first()->text(), QStringLiteral("<img src='../item.png'><br/>Majica<br/>(2.50)"));
    }

    void manyGroups()
    {
        if (!open(QStringLiteral("QSQLITE"), 20))
            return;
        ItemPickerForm picker;
        QSignalSpy columns(&picker, &ItemPickerForm::columnsChanged);
        picker.setColumns(8);
        picker.setColumns(8);
        // Setting the value it already has sends no second signal.
        QCOMPARE(columns.count(), 1);
        QCOMPARE(picker.groupButtons.size(), 21);
        QCOMPARE(position(grid(picker, "groupsGrid"), picker.groupButtons.first()), QPoint(0, 0));
        // The last of 21 buttons has index 20; with 8 columns that is row 20 / 8 = 2 and column 20
        // % 8 = 4.
        QCOMPARE(position(grid(picker, "groupsGrid"), picker.groupButtons.last()), QPoint(4, 2));
        // No columns: one column, not a division by zero.
        picker.setColumns(0);
        QCOMPARE(picker.groupButtons.size(), 21);
        QCOMPARE(position(grid(picker, "groupsGrid"), picker.groupButtons.last()), QPoint(0, 20));
        picker.loadCollection(1);
        QCOMPARE(position(grid(picker, "itemsGrid"), picker.itemButtons.last()), QPoint(0, 1));
    }

    void buttonSizes()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        ItemPickerForm picker;
        PickerButton *before = picker.createButton(QStringLiteral("a"));
        picker.setButtonSize(QStringLiteral("200x100"));
        PickerButton *after = picker.createButton(QStringLiteral("b"));
        // The size is applied when a button is created, so one made earlier keeps the old size.
        QCOMPARE(before->minimumSize(), QSize(128, 64));
        QCOMPARE(after->minimumSize(), QSize(200, 100));
        QCOMPARE(after->maximumWidth(), 200);
        // Without "x" only the width is given.
        picker.setButtonSize(QStringLiteral("300"));
        PickerButton *wide = picker.createButton(QStringLiteral("c"));
        // The height of 100 is left over from "200x100" above.
        QCOMPARE(wide->minimumSize(), QSize(300, 100));
        // These buttons were never put into a grid, so the test deletes them itself while the
        // picker still exists.
        delete before;
        delete after;
        delete wide;
    }

    void touches_data() { TestDatabase::driverRows(); }
    void touches()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        ItemPickerForm picker;
        QList<ReceiptItem> picked;
        connect(&picker, &ItemPickerForm::itemSelected, this, [&](ReceiptItem line) { picked.append(line); });
        picker.show();
        PickerButton *majice = buttonNamed(picker.groupButtons, QStringLiteral("Majice"));
        // A group takes effect at the press, not at the release: further down the items are
        // already gone while "Kape" is still held. Red marks the pressed button, blue text the
        // chosen group once it is released.
        QTest::mousePress(majice, Qt::LeftButton);
        QCOMPARE(majice->styleSheet(), QStringLiteral("QLabel { background-color : red; }"));
        QTest::mouseRelease(majice, Qt::LeftButton);
        QCOMPARE(majice->styleSheet(), QStringLiteral("QLabel { color : blue; }"));
        QCOMPARE(picker.currentGroupId(), 1);
        QCOMPARE(picker.itemButtons.size(), 2);
        // The same group again does nothing; another one moves the highlight.
        QTest::mousePress(majice, Qt::LeftButton);
        QCOMPARE(majice->styleSheet(), QStringLiteral("QLabel { color : blue; }"));
        PickerButton *kape = buttonNamed(picker.groupButtons, QStringLiteral("Kape"));
        QTest::mousePress(kape, Qt::LeftButton);
        QCOMPARE(majice->styleSheet(), QStringLiteral("QLabel {}"));
        QCOMPARE(kape->styleSheet(), QStringLiteral("QLabel { background-color : red; }"));
        QVERIFY(picker.itemButtons.isEmpty());
        // "Kape" is the current group by now, so this press counts as a change and loads the two
        // items again.
        QTest::mousePress(majice, Qt::LeftButton);

        // Looked up only after the last change of group, since each change replaces the item
        // buttons.
        PickerButton *majica = buttonNamed(picker.itemButtons, QStringLiteral("Majica"));
        QTest::mouseClick(majica, Qt::LeftButton);
        QCOMPARE(picked.size(), 1);
        // QCOMPARE needs the same type on both sides, hence the 7u here and the int casts below.
        QCOMPARE(picked.at(0).itemId, 7u);
        QCOMPARE(picked.at(0).name(), QStringLiteral("Majica"));
        QCOMPARE(picked.at(0).fiscalName(), QStringLiteral("MAJICA"));
        QCOMPARE(picked.at(0).measure, QStringLiteral("kom"));
        QCOMPARE(picked.at(0).quantity(), 1.0);
        QCOMPARE(picked.at(0).price(), 2.5);
        QCOMPARE(int(picked.at(0).taxId), 1);
        QCOMPARE(int(picked.at(0).taxGroup), 3);
        // A press dragged off the button still counts, once.
        QTest::mousePress(majica, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseMove(&picker, QPoint(1, 1));
        // The release goes to the picker and not to the button, and the count still rises by
        // exactly one, from 1 to 2.
        QTest::mouseRelease(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(picked.size(), 2);
        // An item without its tax row.
        QTest::mouseClick(buttonNamed(picker.itemButtons, QStringLiteral("Kapa")), Qt::LeftButton);
        QCOMPARE(picked.size(), 3);
        // The item names tax 2, but without its row the line carries 0 for both the tax and its
        // group.
        QCOMPARE(int(picked.at(2).taxId), 0);
        QCOMPARE(int(picked.at(2).taxGroup), 0);
        QCOMPARE(picked.at(2).fiscalName(), QStringLiteral("Kapa"));
        // An unknown item id sends no signal.
        picker.loadItem(999);
        QCOMPARE(picked.size(), 3);
    }

    // Home rebuilds the grid it sits in; the pressed button must outlive its own press.
    void home()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        ItemPickerForm picker;
        picker.show();
        picker.loadCollection(1);
        PickerButton *home = picker.groupButtons.first();
        QTest::mouseClick(home, Qt::LeftButton);
        QVERIFY(picker.itemButtons.isEmpty());
        QCOMPARE(picker.groupButtons.size(), 4);
        // The old button is not freed until the deferred deletes are sent below, so its address
        // cannot have been reused and a different pointer means a new button. After that the old
        // pointer must not be followed.
        QVERIFY(picker.groupButtons.first() != home);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts the layout's own entries, so a replaced button left behind in the grid would show
        // up here.
        QCOMPARE(grid(picker, "groupsGrid")->count(), 4);
        // The group chosen before the rebuild shows its items again at the first touch.
        QCOMPARE(picker.currentGroupId(), 0);
        // Were the group still 1, this press would count as touching the same group again and load
        // nothing.
        QTest::mousePress(buttonNamed(picker.groupButtons, QStringLiteral("Majice")), Qt::LeftButton);
        QCOMPARE(picker.itemButtons.size(), 2);
        QTest::mouseClick(picker.groupButtons.first(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(grid(picker, "groupsGrid")->count(), 4);
    }

    void withoutEngine()
    {
        QVERIFY(!PosCore::instance());
        ItemPickerForm picker;
        // No database was opened, so the number of groups is taken from the collection itself; the
        // 1 is Home.
        QCOMPARE(picker.groupButtons.size(), 1 + Collection::instance()->children.size());
        picker.loadCollection(1);
        QVERIFY(picker.itemButtons.isEmpty());
    }

    // A rebuild asked for while the grid grows replaces it; the first build adds nothing more.
    void interruptedBuild()
    {
        if (!open(QStringLiteral("QSQLITE"), 12))
            return;
        ItemPickerForm picker;
        int rebuilds = 0;
        // A zero timer fires only when events are processed, and the test runs no event loop of
        // its own. That rebuilds reaches 1 shows that the build started by setIconFolder lets
        // events through while it adds buttons.
        QTimer::singleShot(0, &picker, [&] {
            ++rebuilds;
            picker.loadCollections();
        });
        picker.setIconFolder(QStringLiteral("./icon/"));
        QCOMPARE(rebuilds, 1);
        QCOMPARE(picker.groupButtons.size(), 13);
        // Home and 12 groups. If the outer build went on after the nested one, the grid would hold
        // more than 13.
        QCOMPARE(grid(picker, "groupsGrid")->count(), 13);
    }
};

QTEST_MAIN(TestItemPickerForm)
#include "tst_itempickerform.moc"
