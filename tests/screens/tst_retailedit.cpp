/*
 * Edits the lines of a sale through the sales screen and checks each result three ways: in the
 * document's item list, in the document_item table and in the log or message line. A test opens
 * the shop, builds a Retail screen, puts lines into the engine's current document with sale(), and
 * then calls the editing command. The dialogs open inside that command, so a handler or scripted
 * prompt that will answer them has to be armed before the call. The helpers at the top address the
 * item table by row and cell, because the selection decides which lines a command touches.
 * cleanup() removes the keypad handler and leftover windows before the shop is released.
 */
#include "catalogue/adddiscountform.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/sizecolorform.h"
#include "documents/opendocumentmodel.h"
#include "gui/numpadform.h"
#include "logcapture.h"
#include "retailshop.h"
#include "sale/itembarcodeform.h"
#include "sale/itemstockform.h"
#include "screens/retail.h"
#include "scriptedprompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <cmath>

using namespace retailshop;

namespace {

// What a scripted keypad displayed. The flag stays false until the handler has run, which tells a
// keypad that never opened from one that opened with empty fields.
struct Keypad
{
    QString title;
    QString preset;
    bool shown = false;
};

// The next keypad gets the text and Enter; what it showed lands in the result.
std::shared_ptr<Keypad> keypadEnters(const QString &text)
{
    // Shared because the handler runs after this function has returned: the lambda and the caller
    // both keep the record alive.
    auto seen = std::make_shared<Keypad>();
    whenShown<NumpadForm>([seen, text](NumpadForm *keypad) {
        seen->shown = true;
        seen->title = keypad->windowTitle();
        auto *field = keypad->findChild<QLineEdit *>(QStringLiteral("number"));
        // The preset has to be read before setText() replaces it with the entered text.
        seen->preset = field->text();
        field->setText(text);
        keypad->findChild<QAbstractButton *>(QStringLiteral("enter"))->click();
    });
    return seen;
}

QTableView *itemsTable(Retail &screen)
{
    return child<QTableView>(screen, "itemsTable");
}

// Selects the rows of the item list, each through the given columns' cells.
void selectRows(Retail &screen, const QList<int> &rows, const QList<int> &columns = { 0 })
{
    QTableView *table = itemsTable(screen);
    // Without this the new rows would join the previous selection, since the Select flag below
    // only adds cells.
    table->clearSelection();
    for (int row : rows) {
        for (int column : columns)
            table->selectionModel()->select(table->model()->index(row, column), QItemSelectionModel::Select);
    }
}

// The selected rows, ascending and each listed once. The selection model reports one index per
// cell in no promised order, so a row selected through columns 0 and 2 would otherwise appear
// twice.
QList<int> selectedRows(Retail &screen)
{
    QList<int> rows;
    for (const QModelIndex &index : itemsTable(screen)->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The open stock windows, found among the application's top-level widgets because the command that
// opens one returns nothing to the test. Windows left over from an earlier step are counted too,
// so they have to be deleted before a new count means anything.
QList<ItemStockForm *> stockForms()
{
    QList<ItemStockForm *> forms;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<ItemStockForm *>(widget))
            forms.append(form);
    }
    return forms;
}

// Works like stockForms(), for the barcode windows.
QList<ItemBarcodeForm *> barcodeForms()
{
    QList<ItemBarcodeForm *> forms;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<ItemBarcodeForm *>(widget))
            forms.append(form);
    }
    return forms;
}

// Counts the table without a filter by document, so it equals the number of lines of the sale only
// while a test stores a single sale.
int storedLines()
{
    return count(QStringLiteral("document_item"));
}

} // namespace

// The fixture base supplies the databases, the open database and the engine. The engine type has a
// switch for refusing discounts, which discount() uses.
class TestRetailEdit : public QObject, public ShopFixture<CountingPos>
{
    Q_OBJECT

private:
    // Every test calls this before it builds a screen and returns at once on false, so that the
    // rest of its body never runs without an open shop.
    bool openShop()
    {
        return retailshop::open(databases, database, engine, [] { return storeShop(); });
    }

    // The lines, stored and shown.
    Document *sale(Retail &screen, const QList<DocumentItem *> &lines)
    {
        Document *current = engine->document();
        for (DocumentItem *item : lines)
            current->items->add(item);
        screen.saveDocument();
        return current;
    }

private slots:
    // Registers the pointer type with Qt's meta-type system, which queued signal arguments need at
    // run time.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    // The databases outlive the single tests and are dropped once at the end; cleanup() only
    // releases the shop.
    void cleanupTestCase() { databases.clear(); }
    void cleanup()
    {
        // Handlers may capture a test's local variables by reference, as in cellClicks(), so none
        // may survive the test that set it.
        NumpadForm::setExecHandler({});
        // The stock windows point at the engine (see pos() in remoteStock()), so they have to go
        // before the shop is released.
        qDeleteAll(stockForms());
        qDeleteAll(barcodeForms());
        releaseShop();
    }

    // F2 on three rows sets all three; the keypad shows the first row's quantity.
    void quantityOfSelectedRows_data() { TestDatabase::driverRows(); }
    void quantityOfSelectedRows()
    {
        if (!openShop())
            return;
        Retail screen;
        // The quantities are 4, 1, 2 and 1; the fourth line is not selected and serves as the
        // control.
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 1, 2.5), line(3, 2, 2), line(13, 1, 6) });
        selectRows(screen, { 0, 1, 2 });
        const auto keypad = keypadEnters(QStringLiteral("3"));
        LogCapture log;
        screen.editQuantity();
        QVERIFY(keypad->shown);
        QCOMPARE(keypad->title, QStringLiteral("Unesite kolicinu"));
        // The preset comes from row 0, not from the other selected rows with 1 and 2, and is shown
        // with three decimals.
        QCOMPARE(keypad->preset, QStringLiteral("4.000"));
        for (int row : { 0, 1, 2 })
            QCOMPARE(current->items->at(row)->quantity(), 3.0);
        QCOMPARE(current->items->at(3)->quantity(), 1.0);
        // The text stops before the row number, so a count of 3 means one entry for each changed
        // row.
        QCOMPARE(log.count(QStringLiteral("Korisnik promijenio kolicinu u 3 za red "), QtDebugMsg), 3);
        // 3 + 3 + 3 + 1 = 10, where the lines began with 4 + 1 + 2 + 1 = 8.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT SUM(quantity) FROM document_item")).toDouble(), 10.0);
        // Nothing selected: only the save.
        itemsTable(screen)->clearSelection();
        // qFail() records the failure but does not leave the function, so the handler still has to
        // return a dialog result.
        NumpadForm::setExecHandler([](NumpadForm *) {
            QTest::qFail("the keypad opened", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        });
        // Drops what the first edit logged, so that the save found below belongs to the second
        // call.
        log.clear();
        screen.editQuantity();
        QVERIFY(log.contains(QStringLiteral("Sačuvane izmjene za dokument")));
    }

    // Zero is tried with both answers, a negative quantity only with the declining one.
    void quantityZeroOrLess_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("erase");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "0 OBriši") << driver.second << QStringLiteral("0") << true;
            QTest::newRow(driver.first + "0 Odustani") << driver.second << QStringLiteral("0") << false;
            QTest::newRow(driver.first + "-1 Odustani") << driver.second << QStringLiteral("-1") << false;
        }
    }
    void quantityZeroOrLess()
    {
        QFETCH(QString, entered);
        QFETCH(bool, erase);
        if (!openShop())
            return;
        Retail screen;
        // The question's title is compared with this object name further down.
        screen.setObjectName(QStringLiteral("kasa1"));
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 1, 2.5), line(3, 2, 2) });
        selectRows(screen, { 0, 2 });
        keypadEnters(entered);
        // An answer is scripted only for the rows that delete; without one the test expects the
        // question to count as declined.
        ScriptedPrompt prompt;
        if (erase)
            prompt.answer(QString());
        screen.editQuantity();
        // Two rows are selected, yet the question comes once for both.
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.label, QStringLiteral("Količina <= 0\nDa li želite da obrišete stavke"));
        QCOMPARE(question.title, QStringLiteral("kasa1"));
        QCOMPARE(question.okText, QStringLiteral("OBriši"));
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
        if (erase) {
            QCOMPARE(current->items->rowCount(), 1);
            // Rows 0 and 2 are gone, so the unselected item 2 has moved up to row 0.
            QCOMPARE(current->items->at(0)->itemId(), 2);
            QCOMPARE(storedLines(), 1);
            return;
        }
        // Declining the delete keeps the quantities the lines had, on screen and stored.
        QCOMPARE(current->items->rowCount(), 3);
        QCOMPARE(current->items->at(0)->quantity(), 4.0);
        QCOMPARE(current->items->at(2)->quantity(), 2.0);
        QCOMPARE(current->items->at(1)->quantity(), 1.0);
        // 4 + 1 + 2 = 7, the sum before the edit.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT SUM(quantity) FROM document_item")).toDouble(), 7.0);
    }

    // A click on a column: quantity, price, discount and total editors; other columns nothing.
    void cellClicks_data() { TestDatabase::driverRows(); }
    void cellClicks()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 2, 2) });
        QStringList titles;
        // Records each keypad in the order of the clicks and cancels it, so one line can be
        // clicked repeatedly without its values changing.
        NumpadForm::setExecHandler([&titles](NumpadForm *keypad) {
            titles.append(keypad->windowTitle());
            return int(QDialog::Rejected);
        });
        QTableView *table = itemsTable(screen);
        // Column 3 is left out of the loop; the handler above answers keypads only.
        for (int column : { 0, 1, 2, 4, 5 })
            screen.on_itemsTable_clicked(table->model()->index(1, column));
        // The price keypad only where prices may be changed.
        QCOMPARE(titles, (QStringList { "Unesite kolicinu", "Unesite ukupan iznos" }));
        QCOMPARE(current->items->at(1)->price(), 2.0);
        screen.setPriceEditable(true);
        screen.on_itemsTable_clicked(table->model()->index(1, 2));
        QCOMPARE(titles.last(), QStringLiteral("Unesite cijenu"));
        screen.setTotalEditable(false);
        // Leaves the list empty, so that a title in it could only come from the click on the total
        // column below.
        titles.clear();
        screen.on_itemsTable_clicked(table->model()->index(1, 5));
        QVERIFY(titles.isEmpty());
        // A cancelled keypad changes nothing.
        QCOMPARE(current->items->at(1)->quantity(), 2.0);
        QCOMPARE(current->items->at(1)->price(), 2.0);
    }

    void price_data() { TestDatabase::driverRows(); }
    void price()
    {
        if (!openShop())
            return;
        Retail screen;
        screen.setPriceEditable(true);
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 2, 2) });
        // The row number is passed to editItemPrice() directly, so this test needs no selection.
        const auto keypad = keypadEnters(QStringLiteral("3.2"));
        LogCapture log;
        screen.editItemPrice(0);
        QCOMPARE(keypad->title, QStringLiteral("Unesite cijenu"));
        // Prices are preset with two decimals, unlike the three of a quantity.
        QCOMPARE(keypad->preset, QStringLiteral("2.50"));
        QCOMPARE(current->items->at(0)->price(), 3.2);
        QVERIFY(log.contains(QStringLiteral("Korisnik promijenio cijenu u 3.2 za red 0"), QtDebugMsg));
        // The sale has one line with item 1, so this condition picks exactly the edited one.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT price FROM document_item WHERE item_id = 1")).toDouble(),
                 3.2);
    }

    // An entered total changes the quantity and leaves the price alone: the expected value is the
    // total divided by the price, rounded.
    void total_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<double>("expected");
        for (const auto &driver : TestDatabase::drivers()) {
            // 10 / 2.00 = 5, exact without rounding.
            QTest::newRow(driver.first + "10 of 4") << driver.second << 2.0 << 2.0 << "10" << 5.0;
            // 10 / 3.00 = 3.3333..., kept as 3.333; the line is then worth 9.999, which is 10.00
            // at two decimals.
            QTest::newRow(driver.first + "three decimals") << driver.second << 1.0 << 3.0 << "10" << 3.333;
            // 10 / 0.03 = 333.333..., kept as 333.33 because a quantity this large gets two
            // decimals; 333.33 x 0.03 = 9.9999, again 10.00 when rounded.
            QTest::newRow(driver.first + "two decimals from 100") << driver.second << 1.0 << 0.03 << "10" << 333.33;
            // No value per unit: no quantity reaches the total, the line stays.
            QTest::newRow(driver.first + "free line") << driver.second << 2.0 << 0.0 << "10" << 2.0;
        }
    }
    void total()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, entered);
        QFETCH(double, expected);
        if (!openShop())
            return;
        Retail screen;
        Document *current = sale(screen, { line(4, quantity, price) });
        const auto keypad = keypadEnters(entered);
        LogCapture log;
        screen.editItemTotal(0);
        QCOMPARE(keypad->title, QStringLiteral("Unesite ukupan iznos"));
        // The preset is the line's present total: 2 x 2.00 shows 4.00 and the free line shows
        // 0.00.
        QCOMPARE(keypad->preset, QString::number(quantity * price, 'f', 2));
        QCOMPARE(current->items->at(0)->quantity(), expected);
        // Dividing 10 by a price of 0.0 gives infinity in floating point, and that must never
        // reach the line.
        QVERIFY(std::isfinite(current->items->at(0)->quantity()));
        if (price == 0)
            QVERIFY(log.contains(QStringLiteral("nije moguce postici za red 0"), QtCriticalMsg));
        else
            QVERIFY(log.contains(QStringLiteral("Korisnik promijenio total u 10 za red 0"), QtDebugMsg));
        // QCOMPARE compares doubles with a small relative tolerance, so a value such as 3.333 may
        // come back from the database with a tiny difference.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM document_item")).toDouble(), expected);
    }

    // A quantity, price or total the printer could not take is refused at the keypad: the line stays as it was
    // and the message line says why.
    void editLimits_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            // 100000 is 0.001 above the highest quantity.
            QTest::newRow(driver.first + "F2") << driver.second << "quantity"
                                               << "100000"
                                               << "Kolicina 100000.000 artikla Voda je van granica fiskalnog "
                                                  "stampaca (najvise 99999.999)";
            // 10000000 is 0.01 above the highest price.
            QTest::newRow(driver.first + "price") << driver.second << "price"
                                                  << "10000000"
                                                  << "Cijena 10000000.00 artikla Voda je van granica fiskalnog "
                                                     "stampaca (najvise 9999999.99)";
            // The total itself is not what the message names: 30000000 / 2.50 gives a quantity of
            // 12000000, and that is over the limit.
            QTest::newRow(driver.first + "total") << driver.second << "total"
                                                  << "30000000"
                                                  << "Kolicina 12000000.000 artikla Voda je van granica fiskalnog "
                                                     "stampaca (najvise 99999.999)";
        }
    }
    void editLimits()
    {
        QFETCH(QString, edit);
        QFETCH(QString, entered);
        QFETCH(QString, message);
        if (!openShop())
            return;
        Retail screen;
        screen.setPriceEditable(true);
        Document *current = sale(screen, { line(1, 4, 2.5) });
        keypadEnters(entered);
        if (edit == QLatin1String("quantity")) {
            // Only the quantity editor works on the selection; the other two are given the row.
            selectRows(screen, { 0 });
            screen.editQuantity();
        } else if (edit == QLatin1String("price")) {
            screen.editItemPrice(0);
        } else {
            screen.editItemTotal(0);
        }
        // Quantity and price are both checked whichever was edited, since an entered total would
        // change the quantity.
        QCOMPARE(current->items->at(0)->quantity(), 4.0);
        QCOMPARE(current->items->at(0)->price(), 2.5);
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("searchStringMessage"))->text(), message);
    }

    // Ctrl+D deletes from the highest row down; nothing selected is refused without a save.
    void deleteRows_data() { TestDatabase::driverRows(); }
    void deleteRows()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 1, 2.5), line(3, 2, 2), line(13, 1, 6) });
        // A line never stored counts as deleted.
        current->items->add(line(1, 9, 1));
        // Shows the added line as row 4 so that it can be selected, without the save that sale()
        // would have made.
        screen.repaintDocument();
        // The rows are given out of order and through two cells each; the log below still has to
        // list each once, ascending.
        selectRows(screen, { 3, 1, 4 }, { 0, 2 });
        LogCapture log;
        screen.deleteItem();
        QVERIFY(log.contains(QStringLiteral("Brisanje stavki dokumenta, redovi (1, 3, 4)"), QtDebugMsg));
        const QString text = log.text();
        // The order matters because removing a row moves the later ones up: with row 1 deleted
        // first, the old row 3 would be row 2.
        QVERIFY(text.indexOf(QStringLiteral("brisem red  4")) < text.indexOf(QStringLiteral("brisem red  3")));
        QVERIFY(text.indexOf(QStringLiteral("brisem red  3")) < text.indexOf(QStringLiteral("brisem red  1")));
        QCOMPARE(current->items->rowCount(), 2);
        // Rows 0 and 2 remain, holding items 1 and 3.
        QCOMPARE(current->items->at(0)->itemId(), 1);
        QCOMPARE(current->items->at(1)->itemId(), 3);
        // Four lines were stored and two of those deleted; the third deleted line never had a
        // stored row.
        QCOMPARE(storedLines(), 2);
        // The selection ends on row 1, the last of the two lines left.
        QCOMPARE(selectedRows(screen), QList<int> { 1 });

        itemsTable(screen)->clearSelection();
        log.clear();
        screen.deleteItem();
        QVERIFY(log.contains(QStringLiteral("Nije odabran artikal za brisanje"), QtWarningMsg));
        QVERIFY(!log.contains(QStringLiteral("Sačuvane izmjene za dokument")));
        QCOMPARE(current->items->rowCount(), 2);
    }

    // A line the database refuses to delete stays, listed and stored.
    void deleteRefused_data() { TestDatabase::driverRows(); }
    void deleteRefused()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 1, 2.5) });
        selectRows(screen, { 0 });
        // The two drivers need different ways to make the delete fail: the server's connection is
        // cut, while the other database is switched to refuse writes.
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // The id has to be read over the test's own connection, as CONNECTION_ID() names the
            // connection that asks.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // With query_only on, SQLite refuses changes but still answers reads.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        screen.deleteItem();
        if (!server)
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // Listed exactly when stored: the sale shows what the database holds.
        const int stored = storedLines();
        // After a cut connection the test does not fix whether the delete went through, only that
        // list and table agree. With writes refused, both lines must still be there.
        QCOMPARE(current->items->rowCount(), stored);
        if (!server)
            QCOMPARE(stored, 2);
    }

    // Ctrl+S and Ctrl+B want exactly one line, however many of its cells are selected.
    void oneLineCommands_data() { TestDatabase::driverRows(); }
    void oneLineCommands()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *current = sale(screen, { line(1, 4, 2.5), line(13, 1, 6) });
        // Two rows are selected, so both commands have to refuse; the count of 2 below is one
        // message from each.
        selectRows(screen, { 0, 1 });
        LogCapture log;
        screen.selectSizeColorStock();
        screen.editBarcode();
        QVERIFY(log.contains(QStringLiteral("Potrebno je odabrati tacno 1 zapis za izmjenu kolicine"), QtCriticalMsg));
        QCOMPARE(log.count(QStringLiteral("Potrebno je odabrati tacno 1 zapis"), QtCriticalMsg), 2);
        QVERIFY(barcodeForms().isEmpty());

        // Three cells of one row are selected, which must count as one line.
        selectRows(screen, { 1 }, { 0, 1, 3 });
        screen.editBarcode();
        QCOMPARE(barcodeForms().size(), 1);
        QCOMPARE(barcodeForms().first()->itemId(), 13);
        QCOMPARE(barcodeForms().first()->barcode(), QString());

        selectRows(screen, { 1 }, { 0, 2 });
        // Set inside the handler, so the test fails if the form never opens.
        bool chosen = false;
        whenShown<SizeColorForm>([&chosen](SizeColorForm *form) {
            chosen = true;
            form->setSize(QStringLiteral("M"));
            form->setColor(QStringLiteral("plava"));
            // The form takes the stock id as text; the line and the table hold it as the number 2.
            form->setItemStockId(QStringLiteral("2"));
            form->accept();
        });
        screen.selectSizeColorStock();
        QVERIFY(chosen);
        QCOMPARE(current->items->at(1)->itemStockId(), 2);
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT item_stock_id FROM document_item WHERE item_id = 13")).toInt(),
            2);
    }

    // F4: the stock window of the selected line's item, or of item 0 without one.
    void remoteStock_data() { TestDatabase::driverRows(); }
    void remoteStock()
    {
        if (!openShop())
            return;
        Retail screen;
        sale(screen, { line(1, 4, 2.5), line(13, 1, 6) });
        // A value other than 0 is set first, so the 0 checked below must have been written by the
        // command.
        engine->remoteStockModel()->setItemId(5);
        itemsTable(screen)->clearSelection();
        screen.showRemoteStock();
        QCOMPARE(stockForms().size(), 1);
        QCOMPARE(engine->remoteStockModel()->itemId(), 0);
        QCOMPARE(stockForms().first()->pos(), engine.get());
        QVERIFY(stockForms().first()->isVisible());
        // Clears the first window away, so the second call starts with none open.
        qDeleteAll(stockForms());
        selectRows(screen, { 1 }, { 0, 4 });
        screen.showRemoteStock();
        // Row 1 holds item 13; its two selected cells still stand for one line.
        QCOMPARE(engine->remoteStockModel()->itemId(), 13);
    }

    // The discount is applied to the remembered rows only when the engine approves it; the rows stay selected.
    void discount_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("refuse");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "approved") << driver.second << false;
            QTest::newRow(driver.first + "refused") << driver.second << true;
        }
    }
    void discount()
    {
        QFETCH(bool, refuse);
        if (!openShop())
            return;
        // Set before the dialog opens, since the engine is asked for approval while the discount
        // is being added.
        engine->refuseDiscounts = refuse;
        Retail screen;
        Document *current = sale(screen, { line(1, 4, 2.5), line(2, 1, 2.5), line(3, 2, 2) });
        selectRows(screen, { 0, 2 });
        whenShown<AddDiscountForm>([](AddDiscountForm *form) {
            auto *list = form->findChild<QComboBox *>(QStringLiteral("discount"));
            // The discount is picked by its text, so the test does not depend on its position in
            // the list.
            list->setCurrentIndex(list->findText(QStringLiteral("Penzioneri")));
            form->findChild<QAbstractButton *>(QStringLiteral("add"))->click();
        });
        LogCapture log;
        screen.selectDiscount();
        // The save is expected in both cases, also when the engine has refused the discount.
        QVERIFY(log.contains(QStringLiteral("Sačuvane izmjene za dokument")));
        QCOMPARE(selectedRows(screen), (QList<int> { 0, 2 }));
        QCOMPARE(current->items->at(0)->discount() > 0, !refuse);
        QCOMPARE(current->items->at(2)->discount() > 0, !refuse);
        // Row 1 was not selected, so it must stay without a discount whatever the engine answers.
        QCOMPARE(current->items->at(1)->discount(), 0.0);
        if (refuse)
            return;
        // The remove button takes the discount off the selected line.
        selectRows(screen, { 0 });
        whenShown<AddDiscountForm>(
            [](AddDiscountForm *form) { form->findChild<QAbstractButton *>(QStringLiteral("remove"))->click(); });
        screen.selectDiscount();
        QCOMPARE(current->items->at(0)->discount(), 0.0);
        // The discount is removed by row: row 2 was not selected this time and keeps its own.
        QVERIFY(current->items->at(2)->discount() > 0);
    }

    // Ctrl+A selects every line.
    void selectAll_data() { TestDatabase::driverRows(); }
    void selectAll()
    {
        if (!openShop())
            return;
        Retail screen;
        sale(screen, { line(1, 4, 2.5), line(2, 1, 2.5), line(3, 2, 2) });
        screen.selectAllItems();
        // selectedRows() folds the cells into rows, so this holds however many columns each
        // selected row covers.
        QCOMPARE(selectedRows(screen), (QList<int> { 0, 1, 2 }));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// below is needed because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestRetailEdit)
#include "tst_retailedit.moc"
