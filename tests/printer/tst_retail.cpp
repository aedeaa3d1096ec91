/*
 * Runs the Retail sales screen against a test database and checks what its widgets show and what a
 * save stores. A test that needs data calls openShop(), which clears the shared model instances,
 * opens the database of the current row, fills a small shop and puts a PosCore on store 2.
 * twoLines() then fills the engine's sale, and a Retail built afterwards picks that sale up from
 * the engine, so the engine has to exist before the screen does. Tests that never call openShop()
 * run the screen without an engine. cleanup() takes everything down again, because the models and
 * the sequence map live in static members shared by all tests.
 */
#include "../pos/documentlists.h"
#include "database/sequence.h"
#include "gui/actionlineedit.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "pos/cardmodel.h"
#include "pos/deliveryaddressform.h"
#include "pos/deliverytypemodel.h"
#include "pos/document.h"
#include "pos/documentitem.h"
#include "pos/documentitemmodel.h"
#include "pos/documentpayment.h"
#include "pos/documentpaymentmodel.h"
#include "pos/opendocumentmodel.h"
#include "printer/fiscalclosuremodel.h"
#include "printer/fiscalprinter.h"
#include "printer/paymentsform.h"
#include "printer/poscore.h"
#include "printer/retail.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Counts the connections of a signal; receivers() is protected, its member pointer is not.
struct Receivers : QObject
{
    // Naming receivers() through Receivers passes the access check, yet the pointer has the type
    // of a QObject member, so it can be applied to any QObject without a cast. The signal must be
    // given through SIGNAL(), since receivers() expects the prefix that macro adds.
    static int of(const QObject *object, const char *signal) { return (object->*(&Receivers::receivers))(signal); }
};

// Drops the instances that outlive a single test, so the next one builds its models from its own
// database. It runs both before a shop is opened and after each test.
void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    delete CardModel::one;
    delete DeliveryTypeModel::one;
    delete UserModel::one;
    // Deleting a null pointer does nothing, so with this reset a second call in a row is harmless
    // for this instance; the same goes for Shift::one.
    UserModel::one = nullptr;
    delete FiscalClosureModel::one;
    delete Shift::one;
    Shift::one = nullptr;
    // qDeleteAll() frees the values but leaves their pointers in the map, so the map has to be
    // cleared right after it.
    qDeleteAll(Sequence::map);
    Sequence::map.clear();
}

// The company 1, store 2, a tax, two items, the three document types and two payment types of the scenario.
bool storeShop()
{
    // The server schema gets these columns from migrations.
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // Each entry is table, column and SQL type. The second one becomes "ALTER TABLE document ADD
    // fiscal_closure_id BIGINT NULL".
    const QList<QStringList> columns = { { "document_item", "item_stock_id", "INT" },
                                         { "document", "fiscal_closure_id", "BIGINT" },
                                         { "payment", "guarantor_id", "INT" } };
    for (const QStringList &column : columns) {
        // The column is looked up first because adding one that exists is an error. A schema that
        // already has all three passes through unchanged.
        if (!db.record(column.at(0)).contains(column.at(1))
            && !TestDatabase::exec(
                QStringLiteral("ALTER TABLE %1 ADD %2 %3 NULL").arg(column.at(0), column.at(1), column.at(2))))
            return false;
    }
    // The chain stops at the first statement that fails and returns false. The tests rely on these
    // ids: store 2 is the engine's store, both items cost 2.5, and document types 1, 2 and 3 are
    // expected at rows 0, 1 and 2 of the type list.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES "
                                             "(1, 'Preduzece', 'company', NULL), (2, 'Prodavnica', 'store', '01')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES "
                                             "(1, '101', 'Voda', 2.5, 1), (2, '102', 'Sok', 2.5, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference) "
                                             "VALUES (1, 'Gotovina', 0, 0, 0), (3, 'Kartica', 3, 1, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES "
                                             "(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 1), "
                                             "(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 1), "
                                             "(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1)")
                                  .arg(customerColumn()));
}

// Builds a sale line that has no parent; the caller hands it to a document's item model. Any item
// id other than 1 gets the description of item 2.
DocumentItem *line(int itemId, double quantity, double price)
{
    auto *item = new DocumentItem();
    item->setItemId(itemId);
    item->setQuantity(quantity);
    item->setPrice(price);
    item->setDescription(itemId == 1 ? QStringLiteral("Voda") : QStringLiteral("Sok"));
    return item;
}

// The table name is pasted into the statement because SQL cannot bind a table name as a parameter.
int count(const QString &table)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// A widget of the screen's form, found by its object name.
template<typename T> T *child(QWidget &screen, const char *name)
{
    // The search goes through all levels below the screen, so a widget is found on whichever tab
    // it sits. The result is null when the name or the type T does not match, and most callers use
    // it unchecked.
    return screen.findChild<T *>(QLatin1String(name));
}

// Looks only at actions added to this very widget and compares their primary shortcut. Null
// therefore means that the widget has no action on that key.
QAction *actionFor(QWidget *widget, const QKeySequence &key)
{
    for (QAction *action : widget->actions()) {
        if (action->shortcut() == key)
            return action;
    }
    return nullptr;
}

} // namespace

// QTest runs a slot once for each row of its _data companion and calls cleanup() after each run,
// so no row sees the database or engine of the one before.
class TestRetail : public QObject
{
    Q_OBJECT

private:
    // The engine is declared after the database and so is destroyed before it, the same order that
    // cleanup() follows.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<PosCore> engine;

    // The shop on the row's driver with an engine on store 2.
    bool openShop()
    {
        // Needs a "driver" column in the current row, so every test that calls openShop() has a
        // _data slot that supplies one.
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            // The functions are called directly because QSKIP and QFAIL contain a bare return,
            // which a function returning bool cannot have. They do not leave the test, so the
            // caller must return when this gives false.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        // The old instances go before their connections are closed and the new database is opened.
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        // storeShop() needs an open connection, which the short circuit ensures: it is not run
        // when open() fails.
        if (!database->open() || !storeShop()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        // Created only once the shop's rows are stored, so whatever the engine reads, it finds the
        // filled tables.
        engine = std::make_unique<PosCore>();
        engine->setStoreId(QStringLiteral("2"));
        return true;
    }

    // The engine's current sale with 4 x 2.50 and 1 x 2.50.
    Document *twoLines()
    {
        // The total is 4 x 2.50 + 1 x 2.50 = 12.50, the figure the tests look for in the total,
        // paid and received fields. The lines are added to the document the engine already holds,
        // not to a new one.
        Document *sale = engine->document();
        sale->items->add(line(1, 4, 2.5));
        sale->items->add(line(2, 1, 2.5));
        return sale;
    }

private slots:
    // Registers the pointer type by name, which Qt needs to carry a Document * in queued signals.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void cleanup()
    {
        // The engine goes first, while its database is still open, then the shared instances, then
        // the database, and the connections last.
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void withoutEngine()
    {
        // Holds only because cleanup() destroyed the engine of any earlier test.
        QVERIFY(!PosCore::instance());
        // Has to exist before the screen, as the message is logged while the screen is being
        // constructed.
        LogCapture log;
        Retail screen;
        QVERIFY(log.contains(QStringLiteral("PosCore mora biti prethondno definisan "), QtCriticalMsg));
        QVERIFY(!screen.document());
        // These three keys are bound only when there is an engine; shows() checks the opposite
        // case for F9.
        QVERIFY(!actionFor(&screen, QKeySequence(Qt::Key_F9)));
        QVERIFY(!actionFor(&screen, QKeySequence(Qt::Key_F12)));
        QVERIFY(!actionFor(&screen, QKeySequence(Qt::SHIFT + Qt::Key_F12)));
        // Without an engine the setters are dropped: no signal is sent and the getters still
        // return an empty string.
        QSignalSpy company(&screen, &Retail::companyIdChanged);
        screen.setCompanyId(QStringLiteral("1"));
        screen.setFiscalPrinterId(QStringLiteral("/fp"));
        QCOMPARE(company.count(), 0);
        QCOMPARE(screen.companyId(), QString());
        QCOMPARE(screen.getFiscalPrinterId(), QString());
        // Commands that need a document do nothing.
        QVERIFY(!screen.saveDocument());
        // payCash() has no result to check; reaching the next line without a crash is the test.
        screen.payCash();
        screen.repaintDocument();
        QVERIFY(log.contains(QStringLiteral("Zatrazen repain bez dokumenta"), QtCriticalMsg));
    }

    void form()
    {
        // Neither engine nor database is needed here, as the checks concern what the constructor
        // sets up by itself.
        Retail screen;
        QCOMPARE(child<QStackedWidget>(screen, "stackedWidget")->currentWidget(), child<QWidget>(screen, "document"));
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->currentWidget(), child<QWidget>(screen, "basket"));
        QCOMPARE(child<QTabWidget>(screen, "tabWidget")->currentWidget(), child<QWidget>(screen, "items"));
        QVERIFY(child<QRadioButton>(screen, "searchAll")->isChecked());
        QCOMPARE(screen.searchType(), QStringLiteral("110"));
        // The loyalty tab is gone; the others have icons and no titles.
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->count(), 6);
        // indexOf() gives -1 for a page that is not in the tab widget and for a null pointer, so
        // this holds whether the page was deleted or only taken out.
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->indexOf(child<QWidget>(screen, "loyalty")), -1);
        QStringList tips;
        for (int index = 0; index < child<QTabWidget>(screen, "documentTab")->count(); ++index) {
            QCOMPARE(child<QTabWidget>(screen, "documentTab")->tabText(index), QString());
            QVERIFY(!child<QTabWidget>(screen, "documentTab")->tabIcon(index).isNull());
            tips.append(child<QTabWidget>(screen, "documentTab")->tabToolTip(index));
        }
        // The list also fixes the order of the tabs, since the tips were collected by index. The
        // last two tabs are expected to have none.
        QCOMPARE(tips, (QStringList { "Korpa", "Plaćanja", "Napomena", "Plan otplate", "", "" }));
        // The screen is never shown, so isVisible() would be false for every widget. isHidden() is
        // true only for a child that was hidden itself.
        QVERIFY(child<QToolButton>(screen, "save")->isHidden());
        QCOMPARE(child<QToolButton>(screen, "save")->shortcut(), QKeySequence());
        QCOMPARE(child<ActionLineEdit>(screen, "searchString")->placeholderText(),
                 QStringLiteral("{količina *} barkod/šifra"));
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->objectName(), QStringLiteral("paymentsForm"));
        QCOMPARE(screen.itemActions.size(), 7);
        // Compares pointers one by one, so the table must carry the same seven actions in the same
        // order.
        QCOMPARE(child<QTableView>(screen, "itemsTable")->actions(), screen.itemActions);
        QCOMPARE(screen.itemActions.at(1)->text(), QStringLiteral("[Ctrl+S]\nBoja i veličina"));
        QCOMPARE(screen.itemActions.at(1)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        // Read by name through the meta-object. An unknown property would give an invalid value
        // and so false, which means this also checks that the property exists.
        QCOMPARE(screen.property("itemLowWarning").toBool(), true);
        QCOMPARE(screen.totalEditable(), true);
        QCOMPARE(screen.printEmpty(), true);
        QCOMPARE(screen.priceEditable(), false);
    }

    // Pairs a button's object name with its shortcut in text form. The empty key of the last row
    // means that the button exists but has no shortcut.
    void keys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::newRow("clear") << "clear"
                               << "Ctrl+R";
        QTest::newRow("insert") << "insert"
                                << "Ctrl+N";
        QTest::newRow("open documents") << "tab0to1"
                                        << "Ctrl+O";
        QTest::newRow("customer") << "customerSearch"
                                  << "Ctrl+F";
        QTest::newRow("card") << "setDebit"
                              << "F6";
        QTest::newRow("transfer") << "setVirman"
                                  << "F7";
        QTest::newRow("cash") << "setCash"
                              << "F8";
        QTest::newRow("close") << "printDocument"
                               << "F10";
        QTest::newRow("back") << "tab1to0"
                              << "Esc";
        QTest::newRow("select") << "selectReceipt"
                                << "Return";
        QTest::newRow("save") << "save"
                              << "";
    }
    void keys()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        Retail screen;
        // The name arrives as a QString from the row, so findChild() is called directly. The null
        // check turns a renamed button into a failure instead of a crash.
        auto *tool = screen.findChild<QToolButton *>(button);
        QVERIFY(tool);
        QCOMPARE(tool->shortcut(), QKeySequence(key));
    }

    void shows_data() { TestDatabase::driverRows(); }
    void shows()
    {
        if (!openShop())
            return;
        // The sale is filled before the screen is built, so the figures below come from the
        // constructor taking over the engine's document and not from later change signals.
        Document *sale = twoLines();
        Retail screen;
        QCOMPARE(screen.document(), sale);
        QCOMPARE(child<QTableView>(screen, "itemsTable")->model(), sale->items);
        // The two tables hide different columns: the basket hides 6 and shows 5, the delivery list
        // shows 6 and hides 2.
        QVERIFY(child<QTableView>(screen, "itemsTable")->isColumnHidden(6));
        QVERIFY(!child<QTableView>(screen, "itemsTable")->isColumnHidden(5));
        QVERIFY(child<QTableView>(screen, "deliveryItems")->isColumnHidden(2));
        QVERIFY(!child<QTableView>(screen, "deliveryItems")->isColumnHidden(6));
        QCOMPARE(child<ActionLineEdit>(screen, "ukupno")->text(), QStringLiteral("12.50"));
        QCOMPARE(child<ActionLineEdit>(screen, "payed")->text(), QStringLiteral("0.00"));
        // The change field stays empty, not "0.00", as long as no more than the total has been
        // received.
        QCOMPARE(child<ActionLineEdit>(screen, "change")->text(), QString());
        QCOMPARE(child<QLabel>(screen, "store")->text(), QStringLiteral("Prodavnica"));
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->document(), sale);
        // The received field is prefilled with what is left to pay, here the whole 12.50. Once the
        // sale is paid, as in payCash(), it shows 0.00.
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->received->text(), QStringLiteral("12.50"));
        // A new sale without a type takes the first type of the list.
        QCOMPARE(sale->typeId(), 1);
        QCOMPARE(sale->type(), QStringLiteral("invoice"));
        QCOMPARE(child<QComboBox>(screen, "type")->currentIndex(), 0);
        QVERIFY(!screen.readOnly());
        QVERIFY(actionFor(&screen, QKeySequence(Qt::Key_F9)));
    }

    // A payment without a received sum pays the whole document; an overpayment shows the change.
    void paidAmounts_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<double>("received");
        QTest::addColumn<QString>("payed");
        QTest::addColumn<QString>("change");
        // With a total of 12.50, received 0 counts as 12.50 paid, received 5 as a part payment
        // without change, and received 20 leaves 20.00 - 12.50 = 7.50 to give back.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + " zero") << driver.second << 0.0 << "12.50"
                                                  << "";
            QTest::newRow(driver.first + " part") << driver.second << 5.0 << "5.00"
                                                  << "";
            QTest::newRow(driver.first + " over") << driver.second << 20.0 << "20.00"
                                                  << "7.50";
        }
    }
    void paidAmounts()
    {
        QFETCH(double, received);
        QFETCH(QString, payed);
        QFETCH(QString, change);
        if (!openShop())
            return;
        Document *sale = twoLines();
        auto *payment = new DocumentPayment();
        payment->setPaymentType(PaymentTypeModel::instance()->at(0));
        // Only the received sum is set, not the amount, so the fields have to be worked out from
        // it and from the sale's total.
        payment->setReceived(received);
        sale->payments->add(payment);
        Retail screen;
        QCOMPARE(child<ActionLineEdit>(screen, "payed")->text(), payed);
        QCOMPARE(child<ActionLineEdit>(screen, "change")->text(), change);
    }

    void oneConnectionPerSignal_data() { TestDatabase::driverRows(); }
    void oneConnectionPerSignal()
    {
        if (!openShop())
            return;
        Document *sale = twoLines();
        Retail screen;
        // The counts are taken after the constructor has made its connections. If setDocument()
        // connected again without dropping the old connection, the two calls below would raise
        // them.
        const int items = Receivers::of(sale, SIGNAL(itemsReady()));
        const int ready = Receivers::of(sale, SIGNAL(documentReady(bool)));
        screen.setDocument(sale);
        screen.setDocument(sale);
        QCOMPARE(Receivers::of(sale, SIGNAL(itemsReady())), items);
        QCOMPARE(Receivers::of(sale, SIGNAL(documentReady(bool))), ready);
        // Keeps the comparison from passing on 0 == 0, when the screen would not listen at all.
        QVERIFY(items >= 1);

        LogCapture log;
        // A null document is refused with a message, and the screen keeps the one it had.
        screen.setDocument(nullptr);
        QVERIFY(log.contains(QStringLiteral("Nije postavljen tekuci dokument"), QtCriticalMsg));
        QCOMPARE(screen.document(), sale);
    }

    // The screen follows the engine's current document and its busy state.
    void followsTheEngine_data() { TestDatabase::driverRows(); }
    void followsTheEngine()
    {
        if (!openShop())
            return;
        Document *first = twoLines();
        Retail screen;
        screen.saveDocument();
        // The screen itself is not told about the new document. It must notice that the engine's
        // current one changed and show its empty total.
        engine->openDocumentModel->newDocument();
        Document *next = engine->document();
        QVERIFY(next != first);
        QCOMPARE(screen.document(), next);
        QCOMPARE(child<ActionLineEdit>(screen, "ukupno")->text(), QStringLiteral("0.00"));
        // The busy state disables the screen as a whole, not single buttons, and has to be lifted
        // again afterwards.
        engine->setBusy(true);
        QVERIFY(!screen.isEnabled());
        engine->setBusy(false);
        QVERIFY(screen.isEnabled());
    }

    void documentType_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("row");
        for (const auto &driver : TestDatabase::drivers()) {
            // Type 3 is the third in the list, so the combo box stands at row 2. An id of 99
            // matches no row and gives -1, an empty selection.
            QTest::newRow(driver.first + " return") << driver.second << 3 << 2;
            QTest::newRow(driver.first + " not listed") << driver.second << 99 << -1;
        }
    }
    void documentType()
    {
        QFETCH(int, typeId);
        QFETCH(int, row);
        if (!openShop())
            return;
        Document *sale = twoLines();
        // Set as stored: the document's own setter falls back to a listed type.
        sale->insert(QStringLiteral("type_id"), typeId);
        Retail screen;
        QCOMPARE(child<QComboBox>(screen, "type")->currentIndex(), row);
        // Showing an unlisted type must not overwrite it: the document still holds 99 after the
        // screen is built.
        QCOMPARE(sale->typeId(), typeId);
    }

    void readOnly_data() { TestDatabase::driverRows(); }
    void readOnly()
    {
        if (!openShop())
            return;
        Document *sale = twoLines();
        // Set before the screen exists, so the first painting already has to lock the fields and
        // the delivery form.
        sale->setStatus(QStringLiteral("ok"));
        Retail screen;
        QVERIFY(screen.readOnly());
        QVERIFY(!child<QComboBox>(screen, "type")->isEnabled());
        QVERIFY(child<DeliveryAddressForm>(screen, "deliveryForm")->readOnly());
        sale->setStatus(QStringLiteral("open"));
        // After the status is set back, the screen is repainted explicitly before its fields are
        // checked.
        screen.repaintDocument();
        QVERIFY(!screen.readOnly());
        QVERIFY(child<QComboBox>(screen, "type")->isEnabled());
    }

    void tabs()
    {
        Retail screen;
        QTabWidget *tab = child<QTabWidget>(screen, "documentTab");
        // Both moves wrap around: with six tabs, next goes from index 5 to 0, and previous goes
        // from 0 back to 5.
        tab->setCurrentIndex(tab->count() - 1);
        screen.nextTab();
        QCOMPARE(tab->currentIndex(), 0);
        screen.previousTab();
        QCOMPARE(tab->currentIndex(), tab->count() - 1);
    }

    void compact_data() { TestDatabase::driverRows(); }
    void compact()
    {
        if (!openShop())
            return;
        twoLines();
        Retail screen;
        screen.show();
        // Focus and shortcuts work only in an active window, so the test waits for it before it
        // goes on.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Switches to the compact layout, which leaves the basket and the note as the only tabs
        // and hides buttons that the full layout shows.
        screen.responsive();
        QVERIFY(screen.userConfirm());
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->count(), 2);
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->widget(0), child<QWidget>(screen, "basket"));
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->widget(1), child<QWidget>(screen, "note"));
        QVERIFY(child<QToolButton>(screen, "setCash")->isHidden());
        QVERIFY(child<QWidget>(screen, "barcodeSelect")->isHidden());
        QCOMPARE(child<QToolButton>(screen, "printDocument")->toolButtonStyle(), Qt::ToolButtonIconOnly);
        child<QTabWidget>(screen, "documentTab")->setCurrentIndex(1);
        // The focus may move only after events have been processed, so the check is repeated for
        // up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(child<ActionLineEdit>(screen, "description")->hasFocus(), 10000);
        // F9 still pays in cash though the payments tab is gone.
        QTest::keyClick(&screen, Qt::Key_F9);
        QCOMPARE(screen.document()->payments->rowCount(), 1);
    }

    // F9 pays the rest in cash and the change is saved with the document.
    void payCash_data() { TestDatabase::driverRows(); }
    void payCash()
    {
        if (!openShop())
            return;
        Document *sale = twoLines();
        Retail screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // The key is sent to the screen, which triggers the action bound to F9. Nothing here calls
        // saveDocument(), so the rows counted below show that paying also stores the sale.
        QTest::keyClick(&screen, Qt::Key_F9);
        QCOMPARE(sale->payments->rowCount(), 1);
        QCOMPARE(child<ActionLineEdit>(screen, "payed")->text(), QStringLiteral("12.50"));
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->received->text(), QStringLiteral("0.00"));
        QCOMPARE(count(QStringLiteral("payment")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        // Paying does not close the sale: it is stored with status "open", and the engine's store
        // 2 is its supplier.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document")).toString(), QStringLiteral("open"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT supplier_id FROM document")).toInt(), 2);
    }

    // A save the database refuses keeps the sale in memory; the next save stores it once. On the server the
    // manager may reconnect and store it at once.
    void savesAfterALostLink_data() { TestDatabase::driverRows(); }
    void savesAfterALostLink()
    {
        if (!openShop())
            return;
        Document *sale = twoLines();
        auto *payment = new DocumentPayment();
        payment->setPaymentType(PaymentTypeModel::instance()->at(0));
        payment->setAmount(12.5);
        payment->setReceived(12.5);
        sale->payments->add(payment);
        Retail screen;
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // CONNECTION_ID() names the connection that asks, so the id has to be read over the
            // connection that is to be cut.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // SQLite has no link to cut. With query_only on, writes fail while reads still work,
            // which gives the same refused save.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        const bool saved = screen.saveDocument();
        if (!server) {
            // Writing must be allowed again before the second save. The result of the first one is
            // checked only here, because on the server a reconnect may already have stored the
            // sale.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
            QVERIFY(!saved);
            QCOMPARE(count(QStringLiteral("document")), 0);
        }
        QCOMPARE(sale->items->rowCount(), 2);
        QCOMPARE(child<ActionLineEdit>(screen, "ukupno")->text(), QStringLiteral("12.50"));
        // True only for a complete sale; what counts here is what was stored.
        screen.saveDocument();
        // Exact counts catch both a sale that was lost and one that was stored twice by the
        // repeated save.
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("payment")), 1);
    }

    // The file-database scenario of run.sh: every statement holds under the SQLite schema, and the screen
    // opens on an open sale of the shop.
    void scenario()
    {
        // Repeats the steps of openShop() by hand, because this test has no driver rows and takes
        // its data from the SQL scripts instead of storeShop().
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(database->open());
        // Starts before the scripts run, so a statement that logs a critical message is counted.
        // It stays in place to the end and covers the engine and the screen as well.
        LogCapture log;
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT config FROM object WHERE path = '/gui/tab/1h/1retail'"))
                     .toString(),
                 QStringLiteral("companyId=1;itemLowWarning=false"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_barcode")).toInt(), 6);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM user")).toInt(), 0);
        // A null end means that shift 1 is still running. The column name is quoted because END is
        // an SQL keyword.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT \"end\" FROM shift WHERE id = 1")).isNull());

        engine = std::make_unique<PosCore>();
        engine->setStoreId(QStringLiteral("2"));
        engine->setCompanyId(QStringLiteral("1"));
        // The store and the company are set before load().
        engine->load();
        Retail screen;
        screen.setCompanyId(QStringLiteral("1"));
        screen.setItemLowWarning(false);
        QVERIFY(screen.document());
        QVERIFY(!screen.document()->readOnly());
        QCOMPARE(child<QLabel>(screen, "store")->text(), QStringLiteral("Prodavnica"));
        QCOMPARE(child<QComboBox>(screen, "type")->count(), 3);
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->placanjeComboBox->count(), 5);
        QCOMPARE(engine->company()->name(), QStringLiteral("Preduzeće d.o.o."));
        QCOMPARE(Shift::instance()->id(), 1);
        screen.saveDocument();
        // The saved sale carries the id of the running shift, which ties the document to the shift
        // row checked above.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT shift_id FROM document")).toInt(), 1);
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
    }
};

// Creates a QApplication, which the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRetail)
#include "tst_retail.moc"
