/*
 * Drives the point-of-sale screen through Qt Test: widgets are looked up by object name, keys and
 * clicks are sent to them, and results are read from the widgets, the in-memory document and the
 * database. Tests that need a sale first open a shop on the database driver of the current data
 * row, which sets the engine the screen takes its document from. A screen built after that shows
 * the engine's current sale, so a test fills the sale before or after building the screen
 * depending on what it checks. The cleanup after each row releases the shop again, which lets the
 * tests without a shop run with no engine at all. The last test builds its database from the
 * SQLite scripts instead and starts the engine by hand.
 */
#include "../documents/documentlists.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "database/sequence.h"
#include "documents/cardmodel.h"
#include "documents/deliveryaddressform.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentcontactform.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/installmentgeneratorform.h"
#include "documents/opendocumentmodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/actionlineedit.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "retailcatalogue.h"
#include "retailshop.h"
#include "sale/itembarcodeform.h"
#include "sale/poscore.h"
#include "screens/itemsearchform.h"
#include "screens/paymentsform.h"
#include "screens/retail.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Counts the connections of a signal; receivers() is protected, its member pointer is not.
struct Receivers : QObject
{
    // Takes the text made by SIGNAL(), as receivers() does. Naming the function through Receivers
    // passes the access check, but the pointer's type is still that of a QObject member, so it can
    // be applied to an object that is no Receivers and needs no cast.
    static int of(const QObject *object, const char *signal) { return (object->*(&Receivers::receivers))(signal); }
};

using retailcatalogue::barcodeForms;
using retailcatalogue::closeBarcodeForms;
using retailcatalogue::quantityOf;
using retailcatalogue::storeShop;
using retailshop::child;
using retailshop::count;
using retailshop::resetTables;
using retailshop::ShopFixture;

// Makes a loose line with no parent and no stock variant; callers add it to a sale's items at
// once. The description depends only on the id: 1 gives "Voda" and any other id gives "Sok".
DocumentItem *line(int itemId, double quantity, double price)
{
    auto *item = new DocumentItem();
    item->setItemId(itemId);
    item->setQuantity(quantity);
    item->setPrice(price);
    item->setDescription(itemId == 1 ? QStringLiteral("Voda") : QStringLiteral("Sok"));
    return item;
}

// Looks only at the actions attached to this widget itself, not at those of its children or at the
// shortcuts of tool buttons. The first match wins, and null means the key has no action here,
// which some tests expect.
QAction *actionFor(QWidget *widget, const QKeySequence &key)
{
    for (QAction *action : widget->actions()) {
        if (action->shortcut() == key)
            return action;
    }
    // Callers use the pointer as a yes or no, so a missing key is a result and not an error.
    return nullptr;
}

} // namespace

// QObject has to stay the first base, because moc requires it with multiple inheritance. Each
// private slot is a test, except the init and cleanup functions and those ending in _data, which
// fill the rows for the test of the same name.
class TestRetail : public QObject, public ShopFixture<PosCore>
{
    Q_OBJECT

private:
    // The shop on the row's driver with an engine on store 2.
    bool openShop() { return retailshop::open(databases, database, engine, storeShop); }

    // The engine's current sale with 4 x 2.50 and 1 x 2.50.
    Document *twoLines()
    {
        // The lines come to 4 * 2.50 + 1 * 2.50 = 12.50, the total that the tests on amounts and
        // payments rely on. Changing a quantity or price here changes their expected texts. The
        // engine must exist already, so openShop() goes first.
        Document *sale = engine->document();
        sale->items->add(line(1, 4, 2.5));
        sale->items->add(line(2, 1, 2.5));
        return sale;
    }

private slots:
    // Runs once before the first test, so that document pointers can travel in queued signals and
    // be stored by signal spies under this type name.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    // Runs once after the last test; until then the opened databases are kept and can be used by
    // later rows.
    void cleanupTestCase() { databases.clear(); }
    void cleanup()
    {
        // Runs after every test row, also when a failed check has returned early. The handler is
        // static and may hold references to locals of the finished test, so it must be emptied
        // here. Barcode forms are closed before the shop goes.
        ItemSearchForm::setExecHandler({});
        closeBarcodeForms();
        releaseShop();
    }

    void withoutEngine()
    {
        // The case needs a process without an engine, so an engine left over from another test
        // would show up here first.
        QVERIFY(!PosCore::instance());
        LogCapture log;
        // The log capture is made before the screen because the message is written while the
        // screen is being built.
        Retail screen;
        QVERIFY(log.contains(QStringLiteral("PosCore mora biti prethondno definisan "), QtCriticalMsg));
        QVERIFY(!screen.document());
        QVERIFY(!actionFor(&screen, QKeySequence(Qt::Key_F9)));
        QVERIFY(!actionFor(&screen, QKeySequence(Qt::Key_F12)));
        QVERIFY(!actionFor(&screen, QKeySequence(Qt::SHIFT + Qt::Key_F12)));
        // Without an engine the setters drop their values: no change signal is sent and the
        // getters go on returning empty strings.
        QSignalSpy company(&screen, &Retail::companyIdChanged);
        screen.setCompanyId(QStringLiteral("1"));
        screen.setFiscalPrinterId(QStringLiteral("/fp"));
        QCOMPARE(company.count(), 0);
        QCOMPARE(screen.companyId(), QString());
        QCOMPARE(screen.getFiscalPrinterId(), QString());
        // Commands that need a document do nothing.
        QVERIFY(!screen.saveDocument());
        // Nothing can be compared after this call; the check is that it returns without touching
        // the absent document.
        screen.payCash();
        screen.repaintDocument();
        QVERIFY(log.contains(QStringLiteral("Zatrazen repain bez dokumenta"), QtCriticalMsg));
    }

    void form()
    {
        Retail screen;
        QCOMPARE(child<QStackedWidget>(screen, "stackedWidget")->currentWidget(), child<QWidget>(screen, "document"));
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->currentWidget(), child<QWidget>(screen, "basket"));
        QCOMPARE(child<QTabWidget>(screen, "tabWidget")->currentWidget(), child<QWidget>(screen, "items"));
        QVERIFY(child<QRadioButton>(screen, "searchAll")->isChecked());
        // The three digits are switches: searchModes() shows the first one set for barcode and the
        // second for code. The button for all is checked at the start, yet the type is 110 and not
        // the 111 that a click on it gives.
        QCOMPARE(screen.searchType(), QStringLiteral("110"));
        // The loyalty tab is gone; the others have icons and no titles.
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->count(), 6);
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->indexOf(child<QWidget>(screen, "loyalty")), -1);
        QStringList tips;
        // The tooltips are collected in tab order and compared as one list below, so moving a tab
        // fails the test just as renaming one does.
        for (int index = 0; index < child<QTabWidget>(screen, "documentTab")->count(); ++index) {
            QCOMPARE(child<QTabWidget>(screen, "documentTab")->tabText(index), QString());
            QVERIFY(!child<QTabWidget>(screen, "documentTab")->tabIcon(index).isNull());
            tips.append(child<QTabWidget>(screen, "documentTab")->tabToolTip(index));
        }
        QCOMPARE(tips, (QStringList { "Korpa", "Plaćanja", "Napomena", "Plan otplate", "", "" }));
        QVERIFY(child<QToolButton>(screen, "save")->isHidden());
        QCOMPARE(child<QToolButton>(screen, "save")->shortcut(), QKeySequence());
        QCOMPARE(child<ActionLineEdit>(screen, "searchString")->placeholderText(),
                 QStringLiteral("{količina *} barkod/šifra"));
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->objectName(), QStringLiteral("paymentsForm"));
        // The list and the table's own actions must agree in content and order, since the checks
        // below pick the size and colour action by its index 1.
        QCOMPARE(screen.itemActions.size(), 7);
        QCOMPARE(child<QTableView>(screen, "itemsTable")->actions(), screen.itemActions);
        QCOMPARE(screen.itemActions.at(1)->text(), QStringLiteral("[Ctrl+S]\nBoja i veličina"));
        QCOMPARE(screen.itemActions.at(1)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        // These are the values of a new screen before any setter has run. Other tests depend on
        // them, such as browser(), which has to switch price editing on.
        QCOMPARE(screen.property("itemLowWarning").toBool(), true);
        QCOMPARE(screen.totalEditable(), true);
        QCOMPARE(screen.printEmpty(), true);
        QCOMPARE(screen.priceEditable(), false);
    }

    // Tab walks the fields of the screen and of the forms on its pages in this order; helper widgets of Qt's own
    // (tab bar scroll buttons, spin box editors) are left out.
    void tabOrder()
    {
        // The forms of the delivery, contact and instalment tabs are made once the screen is on show, into their
        // places in the chain.
        Retail screen;
        // Before the screen is shown the form must not exist yet; otherwise the wait below would
        // prove nothing.
        QVERIFY(!child<DeliveryAddressForm>(screen, "deliveryForm"));
        screen.resize(1024, 768);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The forms are made from the event loop after show(), so the test polls for the first
        // one. The other two are checked without a wait, which holds as long as all three are made
        // in one go.
        QTRY_VERIFY_WITH_TIMEOUT(child<DeliveryAddressForm>(screen, "deliveryForm"), 60000);
        QVERIFY(child<InstallmentGeneratorForm>(screen, "installmentsForm"));
        QVERIFY(child<DocumentContactForm>(screen, "contactForm"));
        QStringList names;
        // The focus chain is a ring through the widgets of the window. Starting at the screen and
        // stopping on return to it visits each widget once, and the do-while keeps the loop from
        // ending before its first step.
        QWidget *at = &screen;
        do {
            const QString name = at->objectName();
            // Widgets that Tab cannot reach are skipped. The filter looks only at the start of a
            // name, so "ScrollLeftButton" would be dropped while "tabWidgetScroll" stays in the
            // list.
            if ((at->focusPolicy() & Qt::TabFocus) && !name.startsWith(QLatin1String("qt_"))
                && !name.startsWith(QLatin1String("Scroll")))
                names << name;
            at = at->nextInFocusChain();
        } while (at != &screen);
        // Names such as "name", "save" and "address" come up twice because different forms use the
        // same object names. Only the position tells them apart, so the whole list is compared and
        // not a set of names.
        const QStringList expected { "searchString",
                                     "paymentsForm",
                                     "placanjeComboBox",
                                     "bank",
                                     "reference",
                                     "received",
                                     "description",
                                     "noteText",
                                     "tabWidget",
                                     "name",
                                     "address",
                                     "city",
                                     "country",
                                     "cancel",
                                     "remove",
                                     "revert",
                                     "save",
                                     "date",
                                     "type",
                                     "deliveryItems",
                                     "receiptTable",
                                     "documentTable",
                                     "scrollArea_3",
                                     "installmentsForm",
                                     "firstDate",
                                     "installmentTable",
                                     "count",
                                     "amount",
                                     "generate",
                                     "name",
                                     "identity_number",
                                     "identity_card",
                                     "email",
                                     "phone",
                                     "approval_number",
                                     "save",
                                     "cancel",
                                     "remove",
                                     "revert",
                                     "address",
                                     "city",
                                     "country",
                                     "tabWidgetScroll",
                                     "installmentsFormScroll" };
        QCOMPARE(names, expected);
    }

    void keys_data()
    {
        // The keys listed here belong to tool buttons. F9 is missing because it is an action of
        // the screen itself and is looked up with actionFor() in other tests.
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
        // The buttons get their shortcuts without an engine or a document, so this test needs no
        // rows for the database drivers.
        Retail screen;
        auto *tool = screen.findChild<QToolButton *>(button);
        QVERIFY(tool);
        QCOMPARE(tool->shortcut(), QKeySequence(key));
    }

    // Gives one row for each driver, so the body below runs on each database in turn.
    void shows_data() { TestDatabase::driverRows(); }
    void shows()
    {
        // The tests that open a shop all leave at once when it cannot be opened, because database
        // and engine may not be used then.
        if (!openShop())
            return;
        // The lines are added before the screen exists, so the checks below cover what the
        // constructor shows and not a later update.
        Document *sale = twoLines();
        Retail screen;
        QCOMPARE(screen.document(), sale);
        // The table works on the sale's own item model and not on a copy, so a line added to the
        // sale appears without a refill.
        QCOMPARE(child<QTableView>(screen, "itemsTable")->model(), sale->items);
        QVERIFY(child<QTableView>(screen, "itemsTable")->isColumnHidden(6));
        QVERIFY(!child<QTableView>(screen, "itemsTable")->isColumnHidden(5));
        QVERIFY(child<QTableView>(screen, "deliveryItems")->isColumnHidden(2));
        QVERIFY(!child<QTableView>(screen, "deliveryItems")->isColumnHidden(6));
        QCOMPARE(child<ActionLineEdit>(screen, "ukupno")->text(), QStringLiteral("12.50"));
        QCOMPARE(child<ActionLineEdit>(screen, "payed")->text(), QStringLiteral("0.00"));
        QCOMPARE(child<ActionLineEdit>(screen, "change")->text(), QString());
        QCOMPARE(child<QLabel>(screen, "store")->text(), QStringLiteral("Prodavnica"));
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->document(), sale);
        // The payment form offers what is still owed. Nothing has been paid, so it proposes the
        // whole 12.50, while in payCash() it drops to 0.00 after the payment.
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
        // With a total of 12.50, a received sum of 0 counts as the full 12.50, 5 stays 5.00 and
        // gives no change, and 20 gives 20.00 - 12.50 = 7.50 back.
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
        // The driver column is not fetched here, because openShop() takes the driver from the
        // current row itself.
        QFETCH(double, received);
        QFETCH(QString, payed);
        QFETCH(QString, change);
        if (!openShop())
            return;
        Document *sale = twoLines();
        auto *payment = new DocumentPayment();
        payment->setPaymentType(PaymentTypeModel::instance()->at(0));
        // Only the received sum is set and the amount is left alone, which is the case the test is
        // about. The payment joins the sale before the screen is built, so the fields have to be
        // right at the first showing.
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
        // The counts taken after construction are the baseline. They include connections made by
        // others, such as the engine, so the test compares with them and not with a fixed number.
        const int items = Receivers::of(sale, SIGNAL(itemsReady()));
        const int ready = Receivers::of(sale, SIGNAL(documentReady(bool)));
        // Setting the same document again must not connect a second time; a doubled connection
        // would run each handler twice for one signal.
        screen.setDocument(sale);
        screen.setDocument(sale);
        QCOMPARE(Receivers::of(sale, SIGNAL(itemsReady())), items);
        QCOMPARE(Receivers::of(sale, SIGNAL(documentReady(bool))), ready);
        // Guards against an empty proof: with no connection at all, the comparisons above would
        // pass as 0 equal to 0.
        QVERIFY(items >= 1);

        LogCapture log;
        // A null document is refused with a message and the screen keeps the one it had.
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
        // The first sale is saved before the engine moves on to a new one. From here on the screen
        // is not told anything directly, so its new document can only have come from the engine.
        screen.saveDocument();
        engine->openDocumentModel()->newDocument();
        Document *next = engine->document();
        QVERIFY(next != first);
        QCOMPARE(screen.document(), next);
        QCOMPARE(child<ActionLineEdit>(screen, "ukupno")->text(), QStringLiteral("0.00"));
        // The busy state disables the whole screen, and with it keyboard and mouse input, until
        // the engine is free again.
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
            // Types are listed from the first row on, so id 3 is on row 2. The id 99 is on no row,
            // and -1 leaves the combo box without a selection.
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
        // Showing a document must not change it: if the combo box wrote its selection back, the
        // unlisted type 99 would be lost here.
        QCOMPARE(sale->typeId(), typeId);
    }

    void readOnly_data() { TestDatabase::driverRows(); }
    void readOnly()
    {
        if (!openShop())
            return;
        Document *sale = twoLines();
        // The status "ok" is what makes the sale read-only, and it is set before the screen is
        // built. Later changes of status are followed by repaintDocument(), which brings the
        // widgets in line with the document.
        sale->setStatus(QStringLiteral("ok"));
        Retail screen;
        QVERIFY(screen.readOnly());
        QVERIFY(!child<QComboBox>(screen, "type")->isEnabled());
        // The delivery form, made after the document was shown, is read-only with it and follows it.
        screen.makeTabForms();
        QVERIFY(child<DeliveryAddressForm>(screen, "deliveryForm")->readOnly());
        sale->setStatus(QStringLiteral("open"));
        screen.repaintDocument();
        QVERIFY(!screen.readOnly());
        QVERIFY(child<QComboBox>(screen, "type")->isEnabled());
        QVERIFY(!child<DeliveryAddressForm>(screen, "deliveryForm")->readOnly());
    }

    // "+" ends the entry at once: the item, the rest in cash, then the closing command.
    void quickSale_data() { TestDatabase::driverRows(); }
    void quickSale()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *first = screen.document();
        // Keys are sent one by one as if typed, and no Enter follows. The plus sign alone has to
        // add the item, pay and close.
        QTest::keyClicks(child<ActionLineEdit>(screen, "searchString"), QStringLiteral("507+"));
        // Paid in cash and closed at once; the next sale shows.
        const int closed = TestDatabase::value(QStringLiteral("SELECT MAX(id) FROM document")).toInt();
        // The highest id is the closed sale because the next one, still empty, has no row of its
        // own at this point.
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = %1").arg(closed)).toString(),
            QStringLiteral("ok"));
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT quantity FROM document_item WHERE document_id = %1").arg(closed))
                .toDouble(),
            1.0);
        QCOMPARE(count(QStringLiteral("payment")), 1);
        QCOMPARE(child<ActionLineEdit>(screen, "searchString")->text(), QString());
        Document *sale = screen.document();
        QVERIFY(sale != first);
        QCOMPARE(sale->items->rowCount(), 0);
        // The quantities add up on one line: 507 gives 1, "2*507" adds 2 for 3, and the barcode,
        // which belongs to the same item 7, makes it 4.
        QTest::keyClicks(child<ActionLineEdit>(screen, "searchString"), QStringLiteral("507"));
        QTest::keyClick(child<ActionLineEdit>(screen, "searchString"), Qt::Key_Return);
        // A scanner that ends with a line feed needs no Enter; the same item joins its line.
        child<ActionLineEdit>(screen, "searchString")->setText(QStringLiteral("2*507\n"));
        QCOMPARE(sale->items->rowCount(), 1);
        QCOMPARE(quantityOf(sale, 7), 3.0);
        QTest::keyClicks(child<ActionLineEdit>(screen, "searchString"), QStringLiteral("3800000000010"));
        QTest::keyClick(child<ActionLineEdit>(screen, "searchString"), Qt::Key_Return);
        QCOMPARE(quantityOf(sale, 7), 4.0);
        // One row belongs to the closed sale and one to the current sale, which proves that the
        // three entries were merged and not stored as separate lines.
        QCOMPARE(count(QStringLiteral("document_item")), 2);
    }

    void refusals_data() { TestDatabase::driverRows(); }
    void refusals()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *sale = screen.document();
        // Item 7 is an ordinary item that other tests sell without trouble, so its refusal below
        // comes from the state of the screen or the sale and not from the item.
        Item *item = ItemModel::instance()->findOne(QStringLiteral("id"), 7);
        {
            LogCapture log;
            engine->setBusy(true);
            screen.addItem(item);
            QVERIFY(log.contains(QStringLiteral("Forma zauzeta, artikal nije dodat"), QtCriticalMsg));
            engine->setBusy(false);
        }
        {
            LogCapture log;
            screen.addItem(nullptr, 1);
            QVERIFY(log.contains(QStringLiteral("Pozvana funkcija dodaj NULL artikal"), QtCriticalMsg));
            // Refused on every path, whatever printFreeItem says.
            screen.setPrintFreeItem(true);
            // Item 12 has a negative price and is refused even while free items are allowed. Item
            // 11 has no price and is tried after the switch is off again.
            screen.addItem(ItemModel::instance()->findOne(QStringLiteral("id"), 12));
            QVERIFY(log.contains(QStringLiteral("Nije dozvoljena negativna cijena artikla"), QtCriticalMsg));
            screen.setPrintFreeItem(false);
            screen.addItem(ItemModel::instance()->findOne(QStringLiteral("id"), 11));
            QVERIFY(log.contains(QStringLiteral("Nije dozvoljena bespatan artikal - "), QtCriticalMsg));
        }
        // None of the four attempts may leave a line behind, even though each was made in a
        // different way.
        QCOMPARE(sale->items->rowCount(), 0);
        // The status alone does not reach the widgets, so the screen is repainted before the
        // closed sale is tried.
        sale->setStatus(QStringLiteral("ok"));
        screen.repaintDocument();
        LogCapture log;
        screen.searchItem(QStringLiteral("507"));
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(),
                 QStringLiteral("Dokument je zaključen i ne može se mijenjati id: ") + QString::number(sale->id()));
        screen.addItem(item);
        int browsed = 0;
        // The handler stands in for running the browser dialog and counts its calls. A count of 0
        // later shows that the screen refused before opening it.
        ItemSearchForm::setExecHandler([&](ItemSearchForm *) {
            ++browsed;
            return int(QDialog::Rejected);
        });
        screen.searchItemForm();
        ItemSearchForm::setExecHandler({});
        QCOMPARE(browsed, 0);
        // Three ways in, one message each: the search, the direct adding of an item and the item
        // browser.
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg), 3);
        QCOMPARE(sale->items->rowCount(), 0);
    }

    // The stock variant of a line: one row is taken, none leaves the line plain, several ask.
    void stockVariant_data() { TestDatabase::driverRows(); }
    void stockVariant()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *sale = screen.document();
        LogCapture log;
        screen.searchItem(QStringLiteral("W8"));
        // The item with code W8 has a single stock row, so its id 4 is taken without a question.
        QCOMPARE(sale->items->at(0)->itemStockId(), 4);
        screen.searchItem(QStringLiteral("507"));
        // With no stock row there is a warning but no refusal. The line joins the sale with stock
        // id 0, which stands for no variant.
        QVERIFY(log.contains(QStringLiteral("Nisu pronadjene zalihe za artikal id:"), QtWarningMsg));
        QCOMPARE(sale->items->at(1)->itemStockId(), 0);

        // Three rows: the size and colour dialog; cancelled, the line is still added.
        int dialogs = 0;
        QTimer closer;
        // searchItem() does not return while the modal dialog is open, so the dialog must be
        // closed from inside its own event loop. The timer keeps firing there and rejects whatever
        // modal dialog is active, which is why it has to be running before the search.
        connect(&closer, &QTimer::timeout, this, [&dialogs] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->reject();
            }
        });
        closer.start(50);
        screen.searchItem(QStringLiteral("513"));
        QCOMPARE(dialogs, 1);
        QCOMPARE(sale->items->rowCount(), 3);
        QCOMPARE(sale->items->at(2)->itemId(), 13);
        QCOMPARE(sale->items->at(2)->itemStockId(), 0);
        QVERIFY(log.contains(QStringLiteral("Otkazan izbor boje/velicine")));
        // The lines are already in the database, although the test has not called for a save:
        // adding an item stores the sale.
        QCOMPARE(count(QStringLiteral("document_item")), 3);

        // Accepted: the line takes the chosen row with its size and colour.
        disconnect(&closer, nullptr, this, nullptr);
        // The earlier connection had to go first, since its handler would reject the dialog before
        // this one could accept it. The timer itself runs on, and the counter goes from 1 to 2.
        connect(&closer, &QTimer::timeout, this, [&dialogs] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->accept();
            }
        });
        screen.searchItem(QStringLiteral("513"));
        QCOMPARE(dialogs, 2);
        // The accepted item gets a line of its own and does not join the third one, which holds
        // the same item without a variant.
        QCOMPARE(sale->items->rowCount(), 4);
        const DocumentItem *chosen = sale->items->at(3);
        // Which row the picker offers first is the database's order.
        const QMap<int, QString> rows { { 1, "S crvena" }, { 2, "M crvena" }, { 3, "L plava" } };
        QVERIFY(rows.contains(chosen->itemStockId()));
        // Size and colour are joined with a space to match the map, so row 2 has to read "M
        // crvena". This checks that both texts come from the same stock row as the id.
        QCOMPARE(chosen->size() + QLatin1Char(' ') + chosen->color(), rows.value(chosen->itemStockId()));
    }

    // F3: the browser's item joins the sale with the quantity typed before "*".
    void browser_data() { TestDatabase::driverRows(); }
    void browser()
    {
        if (!openShop())
            return;
        Retail screen;
        screen.setPriceEditable(true);
        bool priceEditable = false;
        // Replaces running the dialog: it notes whether price editing was passed on and sets the
        // chosen item as a user would. Both happen before the screen reads the result.
        ItemSearchForm::setExecHandler([&](ItemSearchForm *form) {
            priceEditable = form->priceEditable();
            form->item = ItemModel::instance()->findOne(QStringLiteral("id"), 7);
            return int(QDialog::Accepted);
        });
        // The text holds a quantity and no item yet. It has to survive until the browser returns,
        // so that 4 is applied to the item chosen there, and is cleared afterwards.
        child<ActionLineEdit>(screen, "searchString")->setText(QStringLiteral("4*"));
        screen.searchItemForm();
        QVERIFY(priceEditable);
        QCOMPARE(quantityOf(screen.document(), 7), 4.0);
        QCOMPARE(child<ActionLineEdit>(screen, "searchString")->text(), QString());
        // Rejected: nothing added.
        ItemSearchForm::setExecHandler([](ItemSearchForm *) { return int(QDialog::Rejected); });
        screen.searchItemForm();
        ItemSearchForm::setExecHandler({});
        // Still 4 after the rejected browser, so neither the item nor its quantity was added
        // again.
        QCOMPARE(quantityOf(screen.document(), 7), 4.0);
    }

    void searchModes()
    {
        Retail screen;
        QSignalSpy changed(&screen, &Retail::searchTypeChanged);
        child<QRadioButton>(screen, "searchBarcode")->click();
        QCOMPARE(screen.searchType(), QStringLiteral("100"));
        child<QRadioButton>(screen, "searchCode")->click();
        QCOMPARE(screen.searchType(), QStringLiteral("010"));
        child<QRadioButton>(screen, "searchAll")->click();
        QCOMPARE(screen.searchType(), QStringLiteral("111"));
        // Each click switches one radio button on and another off, yet it must report a single
        // change: three clicks, three signals.
        QCOMPARE(changed.count(), 3);
    }

    // Rows are sized to their contents as they come on screen: the last ones at once, the others when scrolled to.
    void rowHeights_data() { TestDatabase::driverRows(); }
    void rowHeights()
    {
        if (!openShop())
            return;
        Document *sale = engine->document();
        // The text is long and the window only 480 wide, so the name has to wrap over several
        // lines and needs a row higher than the default.
        const QString longName
            = QStringLiteral("Vrlo dugacak naziv artikla koji se prelama u vise redova ").repeated(4);
        // The 60 rows are far more than the window can show. Only the first and last carry the
        // long name, so one tall row is on screen and the other is out of sight.
        for (int i = 0; i < 60; ++i) {
            DocumentItem *item = line(1, 1, 2.5);
            item->setDescription(i == 0 || i == 59 ? longName : QStringLiteral("Voda"));
            sale->items->add(item);
        }
        Retail screen;
        screen.resize(480, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The repaint happens with the window on show, when the view has its real width; row
        // heights depend on how the text wraps at that width.
        screen.repaintDocument();
        auto *table = child<QTableView>(screen, "itemsTable");
        const int plain = table->verticalHeader()->defaultSectionSize();
        const int tall = table->rowHeight(59);
        // The measured height is passed as the failure text, since a bare comparison would not
        // show how far off it was.
        QVERIFY2(tall > plain, qPrintable(QString::number(tall)));
        // Row 0 has the same long name but has not been on screen, so it still has the default
        // height. This separates sizing on demand from sizing all rows at once.
        QCOMPARE(table->rowHeight(0), plain);
        table->scrollToTop();
        // The same text as the last row: the same height.
        QCOMPARE(table->rowHeight(0), tall);
    }

    // Entries keep the heights of the lines sized before them; the new last line is sized at once, also when it
    // takes the place of a merged line.
    void rowHeightsAfterEntries_data() { TestDatabase::driverRows(); }
    void rowHeightsAfterEntries()
    {
        if (!openShop())
            return;
        const QString longName
            = QStringLiteral("Vrlo dugacak naziv artikla koji se prelama u vise redova ").repeated(4);
        // Changes the name of the item in the loaded model only, before it is sold, so that the
        // line made from it gets the long description.
        ItemModel::instance()
            ->findOne(QStringLiteral("code"), QStringLiteral("507"))
            ->insert(QStringLiteral("name"), longName);
        Document *sale = engine->document();
        for (int i = 0; i < 30; ++i)
            sale->items->add(line(1, 1, 2.5));
        Retail screen;
        screen.resize(480, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *table = child<QTableView>(screen, "itemsTable");
        // The 30 short lines take rows 0 to 29, so row 29 gives the plain height and the next
        // entry lands on row 30.
        const int plain = table->rowHeight(29);
        screen.searchItem(QStringLiteral("507"));
        QCOMPARE(sale->items->rowCount(), 31);
        const int tall = table->rowHeight(30);
        QVERIFY2(tall > plain, qPrintable(QString::number(tall)));
        // The barcode belongs to item 7 too, so it joins row 30: the count stays 31 while the
        // quantity becomes 2. The tall row must keep its height through the merge.
        screen.searchItem(QStringLiteral("3800000000010"));
        QCOMPARE(sale->items->rowCount(), 31);
        QCOMPARE(quantityOf(sale, 7), 2.0);
        QCOMPARE(table->rowHeight(30), tall);
        QCOMPARE(table->rowHeight(29), plain);
        // The third digit turns on the kind of search that finds "PN-1". That is another item, so
        // it opens row 31 with a short name, and row 30 must stay tall next to it.
        screen.setSearchType(QStringLiteral("001"));
        screen.searchItem(QStringLiteral("PN-1"));
        QCOMPARE(sale->items->rowCount(), 32);
        QCOMPARE(table->rowHeight(30), tall);
        QCOMPARE(table->rowHeight(31), plain);
    }

    // The tab icons follow the document's state: the bare basket for a sale without lines, the ticked one with
    // lines; the same state again leaves the picture.
    void stateIcons_data() { TestDatabase::driverRows(); }
    void stateIcons()
    {
        if (!openShop())
            return;
        Retail screen;
        auto *tabs = child<QTabWidget>(screen, "documentTab");
        const int basket = tabs->indexOf(child<QWidget>(screen, "basket"));
        const QSize size(32, 32);
        // Reads the icon afresh at each call. Icons have no comparison of their own, so they are
        // drawn at one fixed size and compared as images.
        const auto shown = [&]() { return tabs->tabIcon(basket).pixmap(size).toImage(); };
        const QImage bare = QIcon(QStringLiteral(":/RES/Basket.png")).pixmap(size).toImage();
        QCOMPARE(shown(), bare);
        screen.searchItem(QStringLiteral("507"));
        const QImage ticked = shown();
        QVERIFY(ticked != bare);
        // A second entry of the same item changes the quantity but not the state, which still is a
        // sale with lines.
        screen.searchItem(QStringLiteral("507"));
        QCOMPARE(shown(), ticked);
        Document *sale = screen.document();
        // Emptying the items goes past the screen, so the save is what brings the basket icon back
        // to the bare one.
        sale->items->deleteAll();
        QVERIFY(screen.saveDocument());
        QCOMPARE(shown(), bare);
        screen.searchItem(QStringLiteral("3800000000010"));
        QCOMPARE(shown(), ticked);
    }

    void tabs()
    {
        Retail screen;
        QTabWidget *tab = child<QTabWidget>(screen, "documentTab");
        // Both commands wrap around: next from the last tab leads to the first, and previous from
        // the first leads back to the last.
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
        // Focus and shortcuts need an active window, not just a visible one, so the test waits for
        // that before it switches tabs and sends keys.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.responsive();
        // The compact layout also turns on the user confirmation.
        QVERIFY(screen.userConfirm());
        // Only two of the six tabs remain, the basket and the note, in this order.
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->count(), 2);
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->widget(0), child<QWidget>(screen, "basket"));
        QCOMPARE(child<QTabWidget>(screen, "documentTab")->widget(1), child<QWidget>(screen, "note"));
        QVERIFY(child<QToolButton>(screen, "setCash")->isHidden());
        QVERIFY(child<QWidget>(screen, "barcodeSelect")->isHidden());
        QCOMPARE(child<QToolButton>(screen, "printDocument")->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Opening the note tab has to move the focus into its text field; the move may come
        // through the event loop, so it is polled.
        child<QTabWidget>(screen, "documentTab")->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(child<ActionLineEdit>(screen, "description")->hasFocus(), 60000);
        // F9 still pays in cash though the payments tab is gone.
        QTest::keyClick(&screen, Qt::Key_F9);
        QCOMPARE(screen.document()->payments->rowCount(), 1);
    }

    // The compact layout reaches the forms of the hidden tabs whether they are made before it or after.
    void compactTabForms_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("madeFirst");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "made first") << driver.second << true;
            QTest::newRow(driver.first + "made after") << driver.second << false;
        }
    }
    void compactTabForms()
    {
        QFETCH(bool, madeFirst);
        if (!openShop())
            return;
        Retail screen;
        // The forms are either made here, before the compact layout, or by the later call. In the
        // first case that later call finds them already made and must leave them as they are.
        if (madeFirst)
            screen.makeTabForms();
        screen.responsive();
        screen.makeTabForms();
        auto *plan = child<InstallmentGeneratorForm>(screen, "installmentsForm");
        // The button is searched inside its own form, because names such as "save" occur in
        // several forms and on the screen itself.
        QCOMPARE(plan->findChild<QToolButton *>(QStringLiteral("generate"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
        auto *delivery = child<DeliveryAddressForm>(screen, "deliveryForm");
        QCOMPARE(delivery->findChild<QToolButton *>(QStringLiteral("save"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
        auto *contact = child<DocumentContactForm>(screen, "contactForm");
        QCOMPARE(contact->findChild<QToolButton *>(QStringLiteral("save"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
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
        QTest::keyClick(&screen, Qt::Key_F9);
        // One key press both adds the payment to the sale and stores the sale, as the row counts
        // below show: one payment and two lines.
        QCOMPARE(sale->payments->rowCount(), 1);
        QCOMPARE(child<ActionLineEdit>(screen, "payed")->text(), QStringLiteral("12.50"));
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->received->text(), QStringLiteral("0.00"));
        QCOMPARE(count(QStringLiteral("payment")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        // Paying does not close the sale: it stays "open", unlike in quickSale(), where the plus
        // sign also gives the closing command. The supplier is the engine's store, 2.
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
        // The payment covers the whole 4 * 2.50 + 2.50 = 12.50, so the sale has lines and payment
        // to store, and a partial save would show in the counts at the end.
        auto *payment = new DocumentPayment();
        payment->setPaymentType(PaymentTypeModel::instance()->at(0));
        payment->setAmount(12.5);
        payment->setReceived(12.5);
        sale->payments->add(payment);
        Retail screen;
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // The id is asked over the test's own connection because that is the one to be cut;
            // the cutting itself is done over a separate root connection.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // With this setting SQLite refuses writes but still answers reads, so the save fails
            // while the connection stays open.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        // The result is judged only for SQLite, where the save must fail and leave no row. On the
        // server either outcome is allowed, since a reconnect can make the first attempt succeed.
        const bool saved = screen.saveDocument();
        if (!server) {
            // Writing has to be allowed again before the second save, or that one would be refused
            // as well.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
            QVERIFY(!saved);
            QCOMPARE(count(QStringLiteral("document")), 0);
        }
        // The failed save must not empty the sale: both lines and the total are still there for
        // the next attempt.
        QCOMPARE(sale->items->rowCount(), 2);
        QCOMPARE(child<ActionLineEdit>(screen, "ukupno")->text(), QStringLiteral("12.50"));
        // True only for a complete sale; what counts here is what was stored.
        screen.saveDocument();
        // Exactly one document, two lines and one payment: the second save neither repeats what a
        // first one may have stored nor leaves a part out.
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("payment")), 1);
    }

    // The file-database scenario of run.sh: every statement holds under the SQLite schema, and the screen
    // opens on an open sale of the shop.
    void scenario()
    {
        // The tables are reset and the other databases closed before a new one is opened, so that
        // the scripts run against a fresh schema.
        resetTables();
        TestDatabase::closeAll();
        own = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        // The fixture's plain pointer only refers to the database, while own keeps it alive; own
        // must not be replaced while the engine or the screen still uses it.
        database = own.get();
        QVERIFY(database->open());
        LogCapture log;
        {
            // The scenario asks its first user's password.
            ScriptedPrompt prompt;
            // The answer is laid ready before the script runs, because the question comes in the
            // middle of it. The prompt exists for this script only and is gone before the next
            // one.
            prompt.answer(QStringLiteral("tajna"));
            Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
        }
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
        // A failing statement would be logged as critical, so a count of 0 stands for two scripts
        // that ran through.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT config FROM object WHERE path = '/gui/tab/1h/1retail'"))
                     .toString(),
                 QStringLiteral("companyId=1;itemLowWarning=false"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item_barcode")).toInt(), 6);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM user")).toInt(), 1);
        // A shift without an end is still open, and the engine picks it up later as shift 1. The
        // column name is quoted because END is a keyword in SQL.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT \"end\" FROM shift WHERE id = 1")).isNull());

        engine = std::make_unique<PosCore>();
        // Store and company are set before load(), which reads the data for them.
        engine->setStoreId(QStringLiteral("2"));
        engine->setCompanyId(QStringLiteral("1"));
        engine->load();
        Retail screen;
        screen.setCompanyId(QStringLiteral("1"));
        // Both values repeat the settings read from the object table above, so the screen is set
        // up as that entry describes.
        screen.setItemLowWarning(false);
        QVERIFY(screen.document());
        QVERIFY(!screen.document()->readOnly());
        QCOMPARE(child<QLabel>(screen, "store")->text(), QStringLiteral("Prodavnica"));
        QCOMPARE(child<QComboBox>(screen, "type")->count(), 3);
        QCOMPARE(child<PaymentsForm>(screen, "paymentsForm")->placanjeComboBox->count(), 5);
        QCOMPARE(engine->company()->name(), QStringLiteral("Preduzeće d.o.o."));
        QCOMPARE(Shift::instance()->id(), 1);
        screen.saveDocument();
        // The sample stock came in on a document of its own: the sale is found by its id.
        QVERIFY(screen.document()->id() > 0);
        // The saved sale must carry the id of the open shift, the same 1 that Shift::instance()
        // reports above.
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT shift_id FROM document WHERE id = %1").arg(screen.document()->id()))
                     .toInt(),
                 1);
        // The capture has been running since before the first script, so this covers loading the
        // engine, building the screen and saving as well.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
    }
};

// Makes a main() with a QApplication, which the widgets need. The class is declared in a source
// file, so the moc output has to be included below it.
QTEST_MAIN(TestRetail)
#include "tst_retail.moc"
