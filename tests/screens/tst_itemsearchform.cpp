/*
 * Tests the item search dialog: text fields that run the filter at each edit, combos that wait for
 * the filter button, a current row that sets the form's item, and the ways of ending the dialog.
 * Each test opens a new catalogue database, stores four items and builds its form on the stack
 * after that. A result row stands for an item with one of its stock rows, so item 1, stocked in
 * two stores, is listed twice. The table has no model until the first run, and the helpers allow
 * for that.
 */
#include "../catalogue/catalogue.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "gui/decimalnumberdelegate.h"
#include "logcapture.h"
#include "screens/itemsearchform.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Four items: two stock rows for 1, one (empty) for 2, none for 3 and 4; groups 1 and 2, taxes 1 and 2.
bool storeCatalogue()
{
    // Adding a column that exists would fail, so the table's own field list decides. After this
    // the insert below works with either schema.
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // The server schema gets the part number from a migration.
    if (!db.record(QStringLiteral("item")).contains(QStringLiteral("part_number"))
        && !TestDatabase::exec(QStringLiteral("ALTER TABLE item ADD part_number VARCHAR(50) NULL")))
        return false;
    // Taxes, groups and stores are stored before the rows that refer to them, and the chain stops
    // at the first failure. The codes 'AB1' and 'ab4' differ in case, and the four prices lie on
    // both sides of the limits that filter_data tries.
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21), "
                                             "(2, 'PDV 7', 7)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (1, 'Pribor'), (2, 'Hrana')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO item (id, code, name, price, tax_id, collection_id, part_number) VALUES "
                              "(1, 'AB1', 'Abeceda', 5, 1, 1, NULL), (2, 'x2', 'Kutija', 10, 2, 2, NULL), "
                              "(3, 'C3', 'Olovka', 12, 1, 1, 'PN-77'), (4, 'ab4', 'Zeleni čaj', 0.5, 1, 2, NULL)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (5, 'Centar', 'store'), "
                                             "(6, 'Magacin', 'store')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES "
                                             "(1, 1, 5, 3), (2, 1, 6, 7), (3, 2, 5, 0)"));
}

// Searches the whole tree below the form. The result is null when the name is absent or belongs to
// another widget type.
template<typename T> T *child(QObject &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

QTableView *table(ItemSearchForm &form)
{
    return child<QTableView>(form, "tableView");
}

// Gives -1 when the filter has not run yet and there is no model, as against 0 for a run that
// found nothing.
int rows(ItemSearchForm &form)
{
    return table(form)->model() ? table(form)->model()->rowCount() : -1;
}

// The item ids of the rows shown, in order.
QList<int> ids(ItemSearchForm &form)
{
    QList<int> found;
    QAbstractItemModel *model = table(form)->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        found.append(model->index(row, 0).data().toInt());
    // Sorted by id with repeats kept, so a comparison tells which rows are shown but not their
    // order in the table.
    std::sort(found.begin(), found.end());
    return found;
}

// Goes by the id stored with the entry, because the position in the list differs from it. An
// unknown id gives index -1, which leaves nothing selected.
void selectData(QComboBox *combo, int id)
{
    combo->setCurrentIndex(combo->findData(id));
}

} // namespace

// Qt Test calls the slot ending in _data first, then the slot of the same name once for each of
// its rows, with cleanup after every one. Each row therefore starts from a newly filled catalogue.
class TestItemSearchForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

    // On false the caller must return at once. qFail is called directly because the QFAIL macro
    // contains a plain return, which does not fit a function returning bool.
    bool openCatalogue()
    {
        database = openCatalogueDatabase();
        if (!database)
            return false;
        if (!storeCatalogue()) {
            QTest::qFail("the catalogue was not stored", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void cleanup()
    {
        // The handler is static and would outlast its form, while emptyRunKeepsTheItem and endings
        // need the real exec.
        ItemSearchForm::setExecHandler({});
        resetCatalogue();
        database.reset();
        TestDatabase::closeAll();
    }

    void filter_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        for (const auto &driver : TestDatabase::drivers()) {
            // Puts the driver's name in front of each row name, so the same case can be told apart
            // between databases.
            const auto row = [&](const char *name, const char *field, const char *text, QList<int> expected) {
                QTest::newRow(driver.first + ' ' + name) << driver.second << field << text << expected;
            };
            // Once per stock row, once without one.
            row("all", "name", "", { 1, 1, 2, 3, 4 });
            // Item 1 matches by name and code and comes twice for its two stock rows; item 4
            // matches by its code 'ab4' only.
            row("name or code, any case", "name", "ab", { 1, 1, 4 });
            row("name with a Montenegrin letter", "name", "čaj", { 4 });
            row("id", "itemId", "2", { 2 });
            // Text that is not a number sets no limit, so all five rows come back instead of none.
            row("id not a number", "itemId", "x12", { 1, 1, 2, 3, 4 });
            row("part number", "partNumber", "pn-", { 3 });
            // Of the prices 5, 10, 12 and 0.5, only 10 and 12 reach 6.
            row("lowest price", "priceMin", "6", { 2, 3 });
            row("lowest price zero", "priceMin", "0", { 1, 1, 2, 3, 4 });
            row("lowest price not a number", "priceMin", "abc", { 1, 1, 2, 3, 4 });
            // The limit itself belongs to the result: item 2 costs exactly 10.
            row("highest price included", "priceMax", "10", { 1, 1, 2, 4 });
            row("nothing", "name", "zzz", {});
        }
    }
    void filter()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        QCOMPARE(rows(form), -1);
        LogCapture log;
        // Each edit runs the filter at once.
        child<QLineEdit>(form, qPrintable(field))->setText(text.isEmpty() ? QStringLiteral(" ") : text);
        // Setting an empty text on an empty field changes nothing and sends no signal. The case
        // without text therefore sets a space first, and clearing it is the edit that runs the
        // filter.
        if (text.isEmpty())
            child<QLineEdit>(form, qPrintable(field))->clear();
        QCOMPARE(ids(form), expected);
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        // The statement is logged even when it succeeds; if this part is missing, the whole log is
        // printed with the failure.
        QVERIFY2(log.text().contains(QStringLiteral("LIKE LOWER(%")), qPrintable(log.text()));
    }

    // Letters beyond ASCII match in either case, on the file database as on the server.
    void montenegrinLettersInEitherCase_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        // SQLite's built-in LOWER and LIKE fold the case of ASCII letters only, so these rows fail
        // on the file database if the search relies on them alone.
        for (const auto &driver : TestDatabase::drivers()) {
            const auto row = [&](const char *name, const char *field, const char *text, QList<int> expected) {
                QTest::newRow(driver.first + ' ' + name)
                    << driver.second << field << QString::fromUtf8(text) << expected;
            };
            row("č for Č", "name", "čok", { 10 });
            row("Č for Č", "name", "ČOK", { 10 });
            row("Ć for ć", "name", "ĆEV", { 11 });
            row("š for Š", "name", "šal", { 12 });
            row("Ž for ž inside", "name", "ŽVAK", { 13 });
            row("đ for Đ", "name", "đum", { 14 });
            // Typed into the name field but found by code: the name of item 15 is 'Kesa'.
            row("code", "name", "čš-1", { 15 });
            row("part number", "partNumber", "pn-ž", { 15 });
        }
    }
    void montenegrinLettersInEitherCase()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        if (!openCatalogue())
            return;
        // Stored before the form is built and on top of the four usual items, of which 'Zeleni
        // čaj' must not match "čok".
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO item (id, code, name, price, tax_id, collection_id, part_number) VALUES "
                           "(10, 'K10', 'Čokolada', 2, 1, 2, NULL), (11, 'K11', 'ćevapi', 6, 1, 2, NULL), "
                           "(12, 'K12', 'ŠAL vuneni', 9, 1, 1, NULL), (13, 'K13', 'Guma žvaka', 1, 1, 2, NULL), "
                           "(14, 'K14', 'Đumbir', 3, 1, 2, NULL), (15, 'ČŠ-1', 'Kesa', 1, 1, 1, 'PN-Ž')")));
        ItemSearchForm form;
        child<QLineEdit>(form, qPrintable(field))->setText(text);
        QCOMPARE(ids(form), expected);
    }

    void lists_data() { TestDatabase::driverRows(); }
    void lists()
    {
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        auto *groups = child<QComboBox>(form, "itemTypeList");
        auto *taxes = child<QComboBox>(form, "taxGroupList");
        // The two stored groups and the "*" entry in front of them.
        QCOMPARE(groups->count(), 3);
        QCOMPARE(groups->itemText(0), QStringLiteral("*"));
        // The entries are ordered by name: "Hrana" has id 2 but stands before "Pribor" with id 1.
        QCOMPARE(groups->itemText(1), QStringLiteral("Hrana"));
        QCOMPARE(taxes->itemText(2), QStringLiteral("PDV 7"));
        QCOMPARE(taxes->itemData(2).toInt(), 2);

        // A combo takes effect at the next run only.
        child<QToolButton>(form, "filter")->click();
        // Two rows for item 1 and one for each of the other three.
        QCOMPARE(rows(form), 5);
        selectData(taxes, 2);
        // Still the five rows of the last run; choosing an entry has not started the filter.
        QCOMPARE(rows(form), 5);
        child<QToolButton>(form, "filter")->click();
        QCOMPARE(ids(form), (QList<int> { 2 }));
        // Id 0 lifts the tax limit again, so only the group counts in the next run: item 1 twice
        // and item 3.
        selectData(taxes, 0);
        selectData(groups, 1);
        child<QToolButton>(form, "filter")->click();
        QCOMPARE(ids(form), (QList<int> { 1, 1, 3 }));
    }

    void columns_data() { TestDatabase::driverRows(); }
    void columns()
    {
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pretraga artikala"));
        QCOMPARE(form.priceEditable(), true);
        QCOMPARE(form.homeId(), 0);
        child<QToolButton>(form, "filter")->click();
        QAbstractItemModel *model = table(form)->model();
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers.append(model->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers,
                 (QStringList { "id", "Sifra", "Kataloški broj", "Artikal", "Mjera", "Porez", "Cijena", "kolicina" }));
        // The cast gives null for any other kind of delegate, so both pointers are checked before
        // they are used.
        auto *price = qobject_cast<DecimalNumberDelegate *>(table(form)->itemDelegateForColumn(6));
        auto *quantity = qobject_cast<DecimalNumberDelegate *>(table(form)->itemDelegateForColumn(7));
        QVERIFY(price && quantity);
        QCOMPARE(price->decimalPlaces(), 2);
        QVERIFY(price->bold());
        QCOMPARE(quantity->decimalPlaces(), 3);
        QCOMPARE(table(form)->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);

        form.responsive();
        QVERIFY(child<QWidget>(form, "codeSelection")->isHidden());
        QVERIFY(child<QWidget>(form, "taxSelection")->isHidden());
        // This list and the next one together cover all eight columns; only code, name and price
        // stay visible.
        for (int column : { 0, 2, 4, 5, 7 })
            QVERIFY(table(form)->isColumnHidden(column));
        for (int column : { 1, 3, 6 })
            QVERIFY(!table(form)->isColumnHidden(column));
        QCOMPARE(child<QToolButton>(form, "confirm")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // Typing runs the filter and makes the first row current; the arrows in the name move the row.
    void arrows_data() { TestDatabase::driverRows(); }
    void arrows()
    {
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *name = child<QLineEdit>(form, "name");
        auto *label = child<QLabel>(form, "currentName");
        // Two keystrokes mean two runs of the filter. The final text "ab" leaves three rows, so
        // the arrows can move between 0 and 2.
        QTest::keyClicks(name, QStringLiteral("ab"));
        QCOMPARE(table(form)->currentIndex().row(), 0);
        QVERIFY(form.item);
        const QString first = label->text();
        QCOMPARE(first, form.item->code() + QLatin1Char('\n') + form.item->name());
        QTest::keyClick(name, Qt::Key_Down);
        QCOMPARE(table(form)->currentIndex().row(), 1);
        QTest::keyClick(name, Qt::Key_Down);
        QCOMPARE(table(form)->currentIndex().row(), 2);
        // The item follows the current row, not just the first row of a run.
        QCOMPARE(form.item->id(), table(form)->model()->index(2, 0).data().toInt());
        QCOMPARE(label->text(), form.item->code() + QLatin1Char('\n') + form.item->name());
        QTest::keyClick(name, Qt::Key_Up);
        QCOMPARE(table(form)->currentIndex().row(), 1);
        // The field keeps its text: the arrows never reached it.
        QCOMPARE(name->text(), QStringLiteral("ab"));
        // The arrows work from the id field as well and move the same current row, here from 1 to
        // 0.
        QTest::keyClick(child<QLineEdit>(form, "itemId"), Qt::Key_Up);
        QCOMPARE(table(form)->currentIndex().row(), 0);
    }

    // A run without rows keeps the chosen item; confirming then returns it.
    void emptyRunKeepsTheItem_data() { TestDatabase::driverRows(); }
    void emptyRunKeepsTheItem()
    {
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        child<QLineEdit>(form, "itemId")->setText(QStringLiteral("3"));
        QVERIFY(form.item);
        QCOMPARE(form.item->id(), 3);
        // No item has the id 99, so this edit runs the filter and empties the table.
        child<QLineEdit>(form, "itemId")->setText(QStringLiteral("99"));
        QCOMPARE(rows(form), 0);
        QCOMPARE(form.item->id(), 3);
        QCOMPARE(child<QLabel>(form, "currentName")->text(), QStringLiteral("C3\nOlovka"));
        // exec blocks in its own event loop, so the click is queued beforehand and arrives once
        // that loop is running.
        QTimer::singleShot(0, child<QToolButton>(form, "confirm"), &QToolButton::click);
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QCOMPARE(form.item->id(), 3);
    }

    void confirmWithoutItem_data() { TestDatabase::driverRows(); }
    void confirmWithoutItem()
    {
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        form.show();
        LogCapture log;
        // The filter has not run, so there is no item to return: the dialog logs the error and
        // stays open.
        child<QToolButton>(form, "confirm")->click();
        QVERIFY(log.contains(QStringLiteral("Nije odabran artikal"), QtCriticalMsg));
        QVERIFY(form.isVisible());
        // Rejected also has the value 0, so it is the visibility check above that shows the dialog
        // was not closed.
        QCOMPARE(form.result(), 0);
    }

    // Cancel rejects and forgets the item, closing the window keeps it; a double click confirms its row.
    void endings_data() { TestDatabase::driverRows(); }
    void endings()
    {
        if (!openCatalogue())
            return;
        {
            ItemSearchForm form;
            child<QToolButton>(form, "filter")->click();
            QVERIFY(form.item);
            // With Escape bound to the button, the key takes the same path as a click on cancel
            // and forgets the item too.
            QCOMPARE(child<QToolButton>(form, "cancel")->shortcut(), QKeySequence(Qt::Key_Escape));
            QTimer::singleShot(0, child<QToolButton>(form, "cancel"), &QToolButton::click);
            QCOMPARE(form.exec(), int(QDialog::Rejected));
            QVERIFY(!form.item);
        }
        {
            // Closed by the window (title bar): rejected, the item stays.
            ItemSearchForm form;
            child<QToolButton>(form, "filter")->click();
            // QDialog rejects on close only while it is visible, so the form has to be shown
            // first.
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.close();
            QCOMPARE(form.result(), int(QDialog::Rejected));
            // Closing also ends in a rejection, yet the item is kept, so the forgetting belongs to
            // the cancel button and not to every rejection.
            QVERIFY(form.item);
        }
        {
            ItemSearchForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            child<QLineEdit>(form, "name")->setText(QStringLiteral("olov"));
            QTableView *view = table(form);
            QCOMPARE(view->model()->rowCount(), 1);
            // The kinetic scroller holds back synthetic presses: the view's own signal stands for the click.
            emit view->doubleClicked(view->model()->index(0, 1));
            // The form was shown without exec, so the outcome is read from result() instead of a
            // return value.
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(form.item->id(), 3);
        }
    }

    // A statement the database refuses is logged and shows no rows.
    void failedStatement_data() { TestDatabase::driverRows(); }
    void failedStatement()
    {
        if (!openCatalogue())
            return;
        ItemSearchForm form;
        // Renamed only after the form is built, so the failure falls on the filter's statement.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE tax RENAME TO tax_old")));
        LogCapture log;
        child<QToolButton>(form, "filter")->click();
        // 0 and not -1: the table gets a model even when the statement fails.
        QCOMPARE(rows(form), 0);
        QVERIFY(log.contains(QStringLiteral("FROM item LEFT JOIN item_stock"), QtCriticalMsg));
        QVERIFY(!form.item);
    }
};

// The tests use widgets, so they need the QApplication that QTEST_MAIN creates. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestItemSearchForm)
#include "tst_itemsearchform.moc"
