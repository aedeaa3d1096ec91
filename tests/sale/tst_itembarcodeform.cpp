/*
 * Exercises the window that ties a barcode to an item, through its real widgets found by object
 * name. Most tests open a database with two items, build the engine on top of it and then act as a
 * user would: type, click, search, press Esc. Results are read back from three places: the
 * captured log for refusals, the table itself for saves, and the engine's barcode model. The
 * search window is replaced by a static hook, so the teardown after each test has to clear it,
 * then remove windows, engine and database in that order.
 */
#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "catalogue/itembarcodemodel.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "enginedatabase.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "sale/itembarcodeform.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Items 1 and 2; item 1 has barcode 3890001.
bool storeItems()
{
    // The tax row goes in first because both items refer to it. The chain stops at the first
    // failed insert, so true means that all three statements ran.
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES "
                                             "(1, 'A1', 'Majica', 3, 1), (2, 'B2', 'Kapa', 20, 1)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES (1, 1, '3890001', 1)"));
}

using enginedatabase::resetTables;

// Turns each row into "barcode*quantity" from columns 2 and 1. The quantity passes through a
// double, so a stored 1 or 1.00 both give "3890001*1". A view without a model gives an empty list.
QStringList listed(QTableView *table)
{
    QStringList rows;
    QAbstractItemModel *model = table->model();
    if (!model)
        return rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->data(model->index(row, 2)).toString() + QLatin1Char('*')
                    + QString::number(model->data(model->index(row, 1)).toDouble()));
    return rows;
}

// The lookup needs both the type and the object name to match and gives null otherwise. Callers
// use the result directly, so the names passed here must stay equal to those set in the form.
template<typename T> T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

} // namespace

// The window that attaches a barcode to an item through the engine.
class TestItemBarcodeForm : public QObject
{
    Q_OBJECT

private:
    // Declared before the engine, so that the engine is destroyed first if both are still alive
    // when the test object goes.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PosCore> engine;

    // Builds the engine only once the database is open and filled. A helper cannot end the test
    // function that called it, so callers return themselves on false.
    bool open()
    {
        if (!enginedatabase::open(database, storeItems))
            return false;
        engine = std::make_unique<PosCore>();
        return true;
    }

private slots:
    void cleanup()
    {
        // The hook is static and its lambda captures locals of a test by reference, so it must not
        // stay set once that test has returned.
        ItemBarcodeForm::itemSearch = nullptr;
        // A failed check leaves its window behind.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<ItemBarcodeForm *>(window))
                delete window;
        // The engine goes while the database is still there, and the connections are closed last.
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void choosesItemAndChecksInOrder_data() { TestDatabase::driverRows(); }
    void choosesItemAndChecksInOrder()
    {
        if (!open())
            return;
        // The guarded pointer turns null when the window is deleted, which lets the checks below
        // tell a surviving window from one that closed itself.
        QPointer<ItemBarcodeForm> form = new ItemBarcodeForm();
        QCOMPARE(form->objectName(), QStringLiteral("ItemBarcodeForm"));
        QVERIFY(form->isWindow());
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(child<NumpadLineEdit>(form, "quantity")->text(), QStringLiteral("1.00"));
        form->setBarcode(QStringLiteral("3890555"));
        QCOMPARE(child<QLineEdit>(form, "barcode")->text(), QStringLiteral("3890555"));
        // Id 0 stands for no item: the name label stays empty and an insert is refused. The
        // barcode is already filled in, so the missing item is what the log must name.
        form->setItemId(0);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(child<QLabel>(form, "itemName")->text(), QString());

        LogCapture log;
        auto *insert = child<QToolButton>(form, "insert");
        insert->click();
        QVERIFY(log.contains(QStringLiteral("ItemBarcodeForm Morate odabrati artikal"), QtCriticalMsg));

        // The search: rejected changes nothing, accepted without an item asks for one, then item 1.
        QList<ItemBarcodeForm::SearchResult> answers { { false, 2 }, { true, 0 }, { true, 1 } };
        // Records the window passed on each call. Comparing it with three times the form checks
        // both the number of searches and the parent they get.
        QList<QWidget *> asked;
        ItemBarcodeForm::itemSearch = [&](QWidget *window) {
            asked.append(window);
            return answers.takeFirst();
        };
        // Created after the id was set to 0, so it counts only what the searches and later calls
        // change. Of the three answers only the last one changes the id, hence a count of 1.
        QSignalSpy itemChanged(form.data(), &ItemBarcodeForm::itemIdChanged);
        auto *search = child<QToolButton>(form, "search");
        QVERIFY(search->shortcut().isEmpty());
        search->click();
        // The rejected answer carried id 2, an item that exists, so an id still at 0 shows that
        // the accepted flag decides and not the id.
        QCOMPARE(form->itemId(), 0);
        QCOMPARE(child<QLabel>(form, "itemName")->text(), QString());
        search->click();
        QCOMPARE(child<QLabel>(form, "itemName")->text(), QStringLiteral("Odaberite artikal..."));
        search->click();
        QCOMPARE(asked, (QList<QWidget *> { form, form, form }));
        QCOMPARE(form->itemId(), 1);
        QCOMPARE(itemChanged.count(), 1);
        QCOMPARE(child<QLabel>(form, "itemName")->text(), QStringLiteral("A1 (id: 1)\nMajica"));
        auto *table = child<QTableView>(form, "tableView");
        QCOMPARE(listed(table), (QStringList { "3890001*1" }));
        QVERIFY(table->isColumnHidden(0));

        // Unknown id: logged, the item stays.
        form->setItemId(99);
        QVERIFY(log.contains(QStringLiteral("ItemBarcodeForm Nije pronadjen artikal id:  99"), QtCriticalMsg));
        QCOMPARE(form->itemId(), 1);
        QCOMPARE(child<QLabel>(form, "itemName")->text(), QStringLiteral("A1 (id: 1)\nMajica"));

        // Same id: the list is not read again.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES (2, 1, '3890002', 2)")));
        // The second barcode was written straight to the table, past the form. Setting id 1 again
        // neither signals nor reloads, so the list still holds one row.
        form->setItemId(1);
        QCOMPARE(itemChanged.count(), 1);
        QCOMPARE(listed(table), (QStringList { "3890001*1" }));

        // A cleared barcode field, through the user's edit.
        auto *field = child<QLineEdit>(form, "barcode");
        // Clearing by key press goes through the field's editing path, and the form's own barcode
        // must follow it to the empty string.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(form->barcode(), QString());
        insert->click();
        QVERIFY(log.contains(QStringLiteral("ItemBarcodeForm Morate unijeti barkod"), QtCriticalMsg));
        // A refused insert must leave the window open. As nothing closed it, the test deletes it
        // by hand.
        QVERIFY(form);
        QVERIFY(form->isVisible());
        delete form.data();
    }

    void refusesFactor_data()
    {
        // Zero and -1 are numbers but not positive, while "abc" and the empty text are no numbers.
        // All four must end in the same refusal.
        QTest::addColumn<QString>("factor");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-1";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("empty") << "";
    }
    void refusesFactor()
    {
        QFETCH(QString, factor);
        // No database or engine is opened here. Item 2 is put straight into the shared item model
        // so that setItemId finds it and the insert gets as far as the factor check.
        installRows(ItemModel::one,
                    QList<Item *> { fromRow<Item>({ { "id", 2 }, { "code", "B2" }, { "name", "Kapa" } }) });
        ItemBarcodeForm form;
        // The form lives on the stack, so closing it must not delete it as well.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.setBarcode(QStringLiteral("3890777"));
        form.setItemId(2);
        child<NumpadLineEdit>(&form, "quantity")->setText(factor);
        LogCapture log;
        child<QToolButton>(&form, "insert")->click();
        QVERIFY(log.contains(QStringLiteral("ItemBarcodeForm Morate unijeti faktor konverzije"), QtCriticalMsg));
    }

    void savesThroughEngine_data() { TestDatabase::driverRows(); }
    void savesThroughEngine()
    {
        if (!open())
            return;
        QPointer<ItemBarcodeForm> form = new ItemBarcodeForm();
        form->setItemId(2);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto *field = child<QLineEdit>(form, "barcode");
        QTest::keyClicks(field, QStringLiteral("3890999"));
        QCOMPARE(form->barcode(), QStringLiteral("3890999"));
        // A fraction shows that the factor reaches the table unrounded: 0.5 is typed and 0.5 is
        // read back.
        child<NumpadLineEdit>(form, "quantity")->setText(QStringLiteral("0.5"));
        const int held = engine->itemBarcodeModel()->rowCount();
        child<QToolButton>(form, "insert")->click();
        // The window deletes itself after a successful save, which needs the event loop. Waiting
        // for the null pointer also means that the queries below run after the save.
        QTRY_VERIFY_WITH_TIMEOUT(!form, 60000);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM item_barcode WHERE barcode = '3890999'"))
                     .toDouble(),
                 0.5);
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT item_id FROM item_barcode WHERE barcode = '3890999'")).toInt(),
            2);
        QCOMPARE(engine->itemBarcodeModel()->rowCount(), held + 1);
    }

    void refusedSaveStaysOpen_data() { TestDatabase::driverRows(); }
    void refusedSaveStaysOpen()
    {
        if (!open())
            return;
        QPointer<ItemBarcodeForm> form = new ItemBarcodeForm();
        form->setBarcode(QStringLiteral("3890888"));
        form->setItemId(1);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto *insert = child<QToolButton>(form, "insert");
        // The cache key changes when the button gets another icon, so a different key after the
        // click shows that the failure is marked on the button.
        const qint64 before = insert->icon().cacheKey();
        // Renaming the table makes the insert fail while the connection stays usable. It gets its
        // name back right after the click.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_barcode RENAME TO item_barcode_gone")));
        LogCapture log;
        const int held = engine->itemBarcodeModel()->rowCount();
        insert->click();
        QVERIFY(log.contains(QStringLiteral("Barkod nije sacuvan "), QtCriticalMsg));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_barcode_gone RENAME TO item_barcode")));
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(insert->icon().cacheKey() != before);
        // The entered barcode is kept for another try, and the engine's model must not hold a row
        // that the table refused.
        QCOMPARE(form->barcode(), QStringLiteral("3890888"));
        QCOMPARE(engine->itemBarcodeModel()->rowCount(), held);

        // Esc closes and deletes the window.
        form->activateWindow();
        // Qt matches window shortcuts only in the active window, so Esc is sent after activation.
        QTRY_VERIFY_WITH_TIMEOUT(form->isActiveWindow(), 60000);
        QTest::keyClick(form, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!form, 60000);
    }
};

// Supplies a main function with a QApplication, which the widgets need. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestItemBarcodeForm)
#include "tst_itembarcodeform.moc"
