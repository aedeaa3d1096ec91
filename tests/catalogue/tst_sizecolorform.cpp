/*
 * Checks SizeColorForm, the dialog for choosing a stock row or typing a size and colour, by
 * driving its real widgets. Each case seeds the database, sets an item and then clicks, types or
 * presses keys. The result is read twice: choice takes it from the form's properties and shown
 * from its widgets, so the two can be seen to agree. The item search is replaced by a hook with
 * prepared answers. Mouse and shortcut steps need the form to be shown first, and the shortcuts
 * also need its window to be active.
 */
#include "catalogue.h"
#include "catalogue/itemsearch.h"
#include "catalogue/sizecolorform.h"
#include "logcapture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Item 1 with rows M/red (id 1) and L/blue (id 2, another store); item 2 without rows; item 3 with one row.
bool storeStock()
{
    // Item 3 has a null size and colour, and the two rows of item 1 lie in different stores, so
    // the cases can see that the form lists both.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (10, 'Magacin'), (11, 'Radnja')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price) VALUES "
                                             "(1, 'A1', 'Majica', 3), (2, 'B2', 'Kapa', 20), (3, 'C3', 'Šal', 5)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, size, color, quantity) "
                                             "VALUES (1, 10, 1, 'M', 'red', 3), (2, 11, 1, 'L', 'blue', 1), "
                                             "(3, 10, 3, NULL, NULL, 7)"));
}

// Widgets are found by object name, so those names are part of what the form must keep. A missing
// one gives null, which the callers use without a check.
template<typename T> T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// The choice as "id/colour/size", as the properties hold it.
QString choice(const SizeColorForm &form)
{
    return form.itemStockId() + QLatin1Char('/') + form.color() + QLatin1Char('/') + form.size();
}

// The choice as the widgets show it.
QString shown(SizeColorForm &form)
{
    return child<QLabel>(&form, "itemStockId")->text() + QLatin1Char('/') + child<QLineEdit>(&form, "color")->text()
        + QLatin1Char('/') + child<QLineEdit>(&form, "size")->text();
}

// visualRect answers in viewport coordinates, so the point has to be clicked on the table's
// viewport, not on the table itself.
QPoint rowCentre(QTableView *table, int row)
{
    return table->visualRect(table->model()->index(row, 1)).center();
}

} // namespace

// The dialog in which the cashier picks an item's size and colour.
class TestSizeColorForm : public QObject
{
    Q_OBJECT

private:
    // A member and not a local in open, because the connection has to last until the case is over.
    std::unique_ptr<TestDatabase> database;

    bool open()
    {
        database = openCatalogueDatabase();
        if (!database)
            return false;
        if (!storeStock()) {
            // QVERIFY ends in a bare return, which a function returning bool cannot use. qFail
            // records the failure, and false tells the case to stop.
            QTest::qFail("the stock rows were not stored", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        // Of two matching rules the later one wins, so debug output is switched off for kasa.* but
        // stays on for kasa.catalogue; one case checks a debug message.
        QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.catalogue.debug=true"));
    }

    void cleanup()
    {
        // The hook set by searchChoosesItem refers to locals of that function and must not outlive
        // it.
        ItemSearch::hook = nullptr;
        resetCatalogue();
        database.reset();
        TestDatabase::closeAll();
    }

    void opensOnFirstRowAndFollowsClicks_data() { TestDatabase::driverRows(); }
    void opensOnFirstRowAndFollowsClicks()
    {
        if (!open())
            return;
        SizeColorForm form;
        QCOMPARE(form.objectName(), QStringLiteral("SizeColorForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Izbor boje i veličine"));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // A form without an item has an empty id, colour and size, which leaves just the two
        // separators.
        QCOMPARE(choice(form), QStringLiteral("//"));
        QSignalSpy itemChanged(&form, &SizeColorForm::itemIdChanged);
        form.setItemId(1);
        QCOMPARE(itemChanged.count(), 1);
        QCOMPARE(form.itemId(), 1);
        QCOMPARE(child<QLabel>(&form, "itemName")->text(), QStringLiteral("A1 (id: 1)\nMajica"));
        auto *table = child<QTableView>(&form, "tableView");
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Boja"));
        QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Veličina"));
        QCOMPARE(table->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Količina"));
        QCOMPARE(table->currentIndex().row(), 0);
        // Setting the item selects the first row by itself; no click is needed to get a choice.
        QCOMPARE(choice(form), QStringLiteral("1/red/M"));
        QCOMPARE(shown(form), QStringLiteral("1/red/M"));

        // The table needs its on-screen geometry before a row can be hit by the mouse.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(table, 1));
        QCOMPARE(choice(form), QStringLiteral("2/blue/L"));
        QCOMPARE(shown(form), QStringLiteral("2/blue/L"));

        // Typing a size of one's own: the row id goes, the colour stays.
        auto *size = child<QLineEdit>(&form, "size");
        // Selecting everything makes the typed text replace the L of the clicked row.
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("XL"));
        // A typed size no longer stands for a stored row, so the row id must go from the property
        // and from the label.
        QCOMPARE(choice(form), QStringLiteral("/blue/XL"));
        QCOMPARE(child<QLabel>(&form, "itemStockId")->text(), QString());
        auto *color = child<QLineEdit>(&form, "color");
        // Typing in the middle keeps the cursor where it is.
        color->setCursorPosition(1);
        QTest::keyClicks(color, QStringLiteral("x"));
        QCOMPARE(form.color(), QStringLiteral("bxlue"));
        // Writing the text back into the field with setText would put the cursor at the end, at 5.
        QCOMPARE(color->cursorPosition(), 2);

        // The same item again reads nothing: a row stored meanwhile is not listed, the typed choice stays.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, size, color, "
                                                  "quantity) VALUES (4, 10, 1, 'S', 'green', 2)")));
        form.setItemId(1);
        // The count is still 1, the signal from the first time the item was set.
        QCOMPARE(itemChanged.count(), 1);
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(choice(form), QStringLiteral("/bxlue/XL"));

        // Another item starts on its first row; a null size and colour read as empty text.
        form.setItemId(3);
        QCOMPARE(itemChanged.count(), 2);
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(choice(form), QStringLiteral("3//"));
    }

    void unknownItemAndEmptyList_data() { TestDatabase::driverRows(); }
    void unknownItemAndEmptyList()
    {
        if (!open())
            return;
        SizeColorForm form;
        form.setItemId(1);
        LogCapture log;
        // Item 99 does not exist. The form logs it and must keep item 1 with its list and label,
        // not end up half changed.
        form.setItemId(99);
        QVERIFY(log.contains(QStringLiteral("SizeColorForm Nije pronadjen artikal id:  99"), QtCriticalMsg));
        QCOMPARE(form.itemId(), 1);
        QCOMPARE(child<QTableView>(&form, "tableView")->model()->rowCount(), 2);
        QCOMPARE(child<QLabel>(&form, "itemName")->text(), QStringLiteral("A1 (id: 1)\nMajica"));

        // An item without rows lists none and keeps the choice made before.
        form.setItemId(2);
        QCOMPARE(form.itemId(), 2);
        QCOMPARE(child<QTableView>(&form, "tableView")->model()->rowCount(), 0);
        QCOMPARE(choice(form), QStringLiteral("1/red/M"));

        // Cleared so that the next check cannot match a message from earlier steps.
        log.clear();
        // Unlike an item without rows, an invalid row empties the choice, both in the properties
        // and in the widgets.
        form.selectRow(-1);
        QVERIFY(log.contains(QStringLiteral("SizeColorForm error row  -1"), QtDebugMsg));
        QCOMPARE(choice(form), QStringLiteral("//"));
        QCOMPARE(shown(form), QStringLiteral("//"));
    }

    void keysAndDoubleClickClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter accepts") << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Esc rejects") << int(Qt::Key_Escape) << int(QDialog::Rejected);
        // Key 0 stands for no key and sends the test down the mouse branch.
        QTest::newRow("double click accepts") << 0 << int(QDialog::Accepted);
    }
    void keysAndDoubleClickClose()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        resetCatalogue();
        TestDatabase::closeAll();
        // The data rows are the keys here, so the case opens SQLite itself and does not run once
        // per driver row.
        database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(database->open());
        QVERIFY(storeStock());

        SizeColorForm form;
        form.setItemId(1);
        // A new dialog has result 0, the same as Rejected; with -1 the Esc row cannot pass before
        // the key has done its work.
        form.setResult(-1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        // Shortcuts work just in the active window, so being visible is not enough for the key
        // presses.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        if (key != 0) {
            QTest::keyClick(&form, Qt::Key(key));
        } else {
            auto *table = child<QTableView>(&form, "tableView");
            // A double click as the view sees it: press, release, then the second press as a double click.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(table, 1));
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(table, 1));
        }
        // A shortcut clicks its button after the click animation.
        QTRY_COMPARE_WITH_TIMEOUT(form.result(), result, 60000);
        QVERIFY(!form.isVisible());
        // The first click of the pair has already selected row 1, so the accepted choice is that
        // row and not the first one.
        if (key == 0)
            QCOMPARE(choice(form), QStringLiteral("2/blue/L"));
    }

    void searchChoosesItem_data() { TestDatabase::driverRows(); }
    void searchChoosesItem()
    {
        if (!open())
            return;
        SizeColorForm form;
        form.setItemId(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // Accepted or not, and the item id. The first answer carries item 3 but is cancelled, so
        // the id must be ignored; the second is accepted without an item; the third picks item 3.
        QList<ItemSearch::Result> answers { { false, 3 }, { true, 0 }, { true, 3 } };
        QList<QPair<QWidget *, ItemSearch::Price>> asked;
        ItemSearch::hook = [&](QWidget *window, ItemSearch::Price price) {
            asked.append({ window, price });
            // Each search uses up one answer, so a fourth search would find the list empty.
            return answers.takeFirst();
        };
        auto *label = child<QLabel>(&form, "itemName");
        auto *table = child<QTableView>(&form, "tableView");
        QTest::keyClick(&form, Qt::Key_F3);
        // The shortcut works through an animated button click, so the search may start a little
        // later. The click() calls below run at once and need no waiting.
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 60000);
        QCOMPARE(form.itemId(), 1);
        QCOMPARE(label->text(), QStringLiteral("A1 (id: 1)\nMajica"));

        // Accepted without an item: asks for one, the list still shows item 1.
        child<QToolButton>(&form, "search")->click();
        QCOMPARE(label->text(), QStringLiteral("Odaberite artikal..."));
        QCOMPARE(form.itemId(), 1);
        QCOMPARE(table->model()->rowCount(), 2);

        child<QToolButton>(&form, "search")->click();
        QCOMPARE(form.itemId(), 3);
        QCOMPARE(label->text(), QStringLiteral("C3 (id: 3)\nŠal"));
        QCOMPARE(choice(form), QStringLiteral("3//"));
        for (const auto &call : asked) {
            // The form must pass itself as the window and ask for the fixed price in each of the
            // three searches.
            QCOMPARE(call.first, &form);
            QCOMPARE(call.second, ItemSearch::PriceFixed);
        }
        QCOMPARE(asked.size(), 3);
        // Choosing another item must not close the dialog; the cashier still has to pick the size
        // and colour.
        QVERIFY(form.isVisible());
    }
};

QTEST_MAIN(TestSizeColorForm)
#include "tst_sizecolorform.moc"
