#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymenttypemodel.h"
#include "logcapture.h"
#include "retailshop.h"
#include "screens/documentsearchform.h"
#include "screens/retail.h"
#include "scriptedprompt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace retailshop;

namespace {

// What the desktop takes of a screen's height: the window's title bar and a panel.
constexpr int desktopHeight = 60;

// The main window as the scenario builds it: menus, the tool bar on the left, the status line, and the sales
// screen on a page of the central tabs.
struct Shell
{
    QMainWindow window;
    Retail *screen = nullptr;

    explicit Shell(const QSize &screenSize)
    {
        window.menuBar()->addMenu(QStringLiteral("Korisnici"));
        window.menuBar()->addMenu(QStringLiteral("Prodaja"));
        auto *bar = new QToolBar(&window);
        bar->setIconSize(QSize(48, 48));
        bar->addAction(QIcon(QStringLiteral(":/RES/off.png")), QStringLiteral("Potvrdi izlaz"));
        bar->addAction(QIcon(QStringLiteral(":/RES/People.png")), QStringLiteral("Smjena"));
        window.addToolBar(Qt::LeftToolBarArea, bar);
        window.statusBar()->showMessage(QStringLiteral("Smjena 3"));
        auto *tabs = new QTabWidget(&window);
        auto *page = new QWidget(tabs);
        auto *row = new QHBoxLayout(page);
        screen = new Retail(page);
        row->addWidget(screen);
        tabs->addTab(page, QStringLiteral("1h"));
        window.setCentralWidget(tabs);
        window.resize(screenSize.width(), screenSize.height() - desktopHeight);
        window.show();
        QTest::qWait(0);
    }
};

// True when the whole widget is on the window and inside the part of the screen's scroll area that shows.
bool fullyShown(Shell &shell, QWidget *widget, QString &where)
{
    auto *area = shell.screen->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    const QRect inWindow(widget->mapTo(&shell.window, QPoint(0, 0)), widget->size());
    const QRect inArea(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    where = QStringLiteral("%1 at %2,%3 %4x%5 of a %6x%7 window, %8x%9 shown")
                .arg(widget->objectName())
                .arg(inWindow.x())
                .arg(inWindow.y())
                .arg(inWindow.width())
                .arg(inWindow.height())
                .arg(shell.window.width())
                .arg(shell.window.height())
                .arg(area->viewport()->width())
                .arg(area->viewport()->height());
    return widget->isVisible() && shell.window.rect().contains(inWindow) && area->viewport()->rect().contains(inArea);
}

// Cash for the whole of the sale, and more when told.
void payInCash(Document *sale, double received)
{
    auto *payment = new DocumentPayment();
    payment->setPaymentType(PaymentTypeModel::instance()->at(0));
    payment->setAmount(sale->total());
    payment->setReceived(received);
    sale->payments->add(payment);
}

// Selects the document's row of the search list; false when it is not listed.
bool selectDocument(DocumentSearchForm &form, int id)
{
    auto *table = form.findChild<QTableView *>(QStringLiteral("tableView"));
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0)).toInt() == id) {
            table->selectRow(row);
            return true;
        }
    }
    return false;
}

// Ctrl + "Označi zaključen" on the document, answered yes.
void reopen(int id)
{
    DocumentSearchForm form;
    QVERIFY(selectDocument(form, id));
    ScriptedPrompt prompt;
    prompt.answer(QString());
    QTest::keyPress(&form, Qt::Key_Control, Qt::ControlModifier);
    QVERIFY(QMetaObject::invokeMethod(&form, "on_markOK_clicked"));
    QTest::keyRelease(&form, Qt::Key_Control, Qt::NoModifier);
}

double stockQuantity(int rowId)
{
    return TestDatabase::value(QStringLiteral("SELECT quantity FROM item_stock WHERE id = %1").arg(rowId)).toDouble();
}

} // namespace

class TestRetailFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<CountingPos> engine;

    bool openShop()
    {
        return retailshop::open(database, engine, [] { return storeShop(); });
    }

    // The engine's current sale of the type: the line of item 13 on stock row 1 (4 in stock).
    Document *saleOfType(int typeId, double quantity)
    {
        Document *sale = engine->document();
        sale->setTypeId(typeId);
        DocumentItem *kapa = line(13, quantity, 6);
        kapa->setItemStockId(1);
        sale->items->add(kapa);
        return sale;
    }

    // The stored document made the engine's current one again, as the open list would load it.
    Document *makeCurrent(int id)
    {
        auto *stored = new Document();
        stored->dbSelect(id);
        engine->openDocumentModel()->setCurrent(stored);
        return engine->document();
    }

private slots:
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void cleanup()
    {
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // On the usual small screens the total, the change, the payment keys and F10 are all in sight.
    void fitsTheScreen_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QSize>("screenSize");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "1024x768") << driver.second << QSize(1024, 768);
            QTest::newRow(driver.first + "1366x768") << driver.second << QSize(1366, 768);
        }
    }
    void fitsTheScreen()
    {
        QFETCH(QSize, screenSize);
        if (!openShop())
            return;
        Document *sale = engine->document();
        for (int itemId : { 1, 2, 3, 1, 2, 3, 1, 2 })
            sale->items->add(line(itemId, 1, 2.5));
        payInCash(sale, 50);
        Shell shell(screenSize);
        shell.screen->saveDocument();
        QTest::qWait(0);
        QCOMPARE(child<QLineEdit>(*shell.screen, "change")->text(), QStringLiteral("30.00"));
        for (const char *name : { "ukupno", "change", "payed", "printDocument", "setCash", "setDebit", "setVirman",
                                  "searchString", "clear", "insert", "tab0to1", "customerSearch" }) {
            auto *widget = child<QWidget>(*shell.screen, name);
            QVERIFY2(widget, name);
            QString where;
            QVERIFY2(fullyShown(shell, widget, where), qPrintable(where));
        }
        // The lines have room of their own above the total.
        QVERIFY(child<QWidget>(*shell.screen, "itemsTable")->height() >= 100);
    }

    // A reopened document's stock moves once: closing it again leaves the stock as one close did.
    void stockMovesOnce_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<double>("closedOnce");
        QTest::addColumn<double>("plainOnce"); // item 1, which had no stock row
        for (const auto &driver : TestDatabase::drivers()) {
            // No printer: the sale closes without a fiscal number.
            QTest::newRow(driver.first + "goods out") << driver.second << 1 << 1.0 << -2.0;
            QTest::newRow(driver.first + "goods in") << driver.second << 3 << 7.0 << 2.0;
        }
    }
    void stockMovesOnce()
    {
        QFETCH(int, typeId);
        QFETCH(double, closedOnce);
        QFETCH(double, plainOnce);
        if (!openShop())
            return;
        const auto plainStock = [] {
            return TestDatabase::value(QStringLiteral("SELECT SUM(quantity) FROM item_stock WHERE item_id = 1"))
                .toDouble();
        };
        const int id = [this, typeId] {
            Document *sale = saleOfType(typeId, 3);
            sale->items->add(line(1, 2, 2.5));
            engine->saveCurrent();
            return sale->id();
        }();
        QVERIFY(id != 0);
        QVERIFY(engine->completeCurrentDocument());
        QCOMPARE(stockQuantity(1), closedOnce);
        QCOMPARE(plainStock(), plainOnce);

        reopen(id);
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("open"));
        // Open again, it holds no stock.
        QCOMPARE(stockQuantity(1), 4.0);
        QCOMPARE(plainStock(), 0.0);

        Document *again = makeCurrent(id);
        QCOMPARE(again->id(), id);
        QVERIFY(engine->completeCurrentDocument());
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(stockQuantity(1), closedOnce);
        const auto *row = static_cast<ItemStock *>(engine->itemStockModel()->idMap.value(1));
        QCOMPARE(row->quantity(), closedOnce);
        QCOMPARE(plainStock(), plainOnce);
        // Reopening once more and closing it again still counts it once.
        reopen(id);
        makeCurrent(id);
        QVERIFY(engine->completeCurrentDocument());
        QCOMPARE(stockQuantity(1), closedOnce);
        QCOMPARE(plainStock(), plainOnce);
    }

    // A document with a fiscal number is neither reopened nor changed on the sales screen, nor closed again.
    void fiscalisedStays_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("fiscalId");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "printed") << driver.second << 314;
            QTest::newRow(driver.first + "marked by hand") << driver.second << -1;
        }
    }
    void fiscalisedStays()
    {
        QFETCH(int, fiscalId);
        if (!openShop())
            return;
        const int id = [this] {
            Document *sale = saleOfType(1, 3);
            engine->saveCurrent();
            return sale->id();
        }();
        QVERIFY(engine->completeCurrentDocument());
        QVERIFY(TestDatabase::exec(
            QStringLiteral("UPDATE document SET fiscal_id = %1 WHERE id = %2").arg(fiscalId).arg(id)));
        QCOMPARE(stockQuantity(1), 1.0);

        LogCapture log;
        {
            DocumentSearchForm form;
            QVERIFY(selectDocument(form, id));
            ScriptedPrompt prompt;
            prompt.answer(QString());
            QTest::keyPress(&form, Qt::Key_Control, Qt::ControlModifier);
            QVERIFY(QMetaObject::invokeMethod(&form, "on_markOK_clicked"));
            QTest::keyRelease(&form, Qt::Key_Control, Qt::NoModifier);
            // Not asked, told.
            QCOMPARE(prompt.asked(), 1);
            QCOMPARE(prompt.questions().first().kind, Prompt::Message);
            QCOMPARE(prompt.questions().first().label,
                     QStringLiteral("Dokument je fiskalizovan i ne može se otvoriti"));
        }
        QVERIFY(log.contains(QStringLiteral("Dokument je fiskalizovan i ne može se otvoriti"), QtCriticalMsg));
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(stockQuantity(1), 1.0);

        // Reopened before it could be refused: the sales screen keeps it as it is.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET status = 'open' WHERE id = %1").arg(id)));
        Retail screen;
        makeCurrent(id);
        QCOMPARE(screen.document()->id(), id);
        QVERIFY(screen.readOnly());
        const int completes = engine->completes;
        screen.on_printDocument_clicked();
        screen.on_clear_clicked();
        QCOMPARE(engine->completes, completes);
        QCOMPARE(screen.document()->items->rowCount(), 1);
        QCOMPARE(stockQuantity(1), 1.0);
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(),
                 QStringLiteral("Dokument je zaključen i ne može se mijenjati id: %1").arg(id));
    }

    // Closed fiscal sales without a fiscal number are shown until each has its number.
    void unfiscalisedShown_data()
    {
        QTest::addColumn<QString>("driver");
        for (const auto &driver : TestDatabase::drivers())
            QTest::newRow(driver.first.constData()) << driver.second;
    }
    void unfiscalisedShown()
    {
        if (!openShop())
            return;
        Retail screen;
        auto *line = child<QLabel>(screen, "searchStringMessage");
        const int id = [this] {
            Document *sale = saleOfType(1, 1);
            engine->saveCurrent();
            return sale->id();
        }();
        QVERIFY(engine->completeCurrentDocument());
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET fiscal_id = 0 WHERE id = %1").arg(id)));
        engine->load();
        QCOMPARE(engine->unfiscalisedCount(), 1);
        QCOMPARE(line->text(), QStringLiteral("Zakljuceno 1 fiskalnih dokumenata bez fiskalnog broja"));
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET fiscal_id = 77 WHERE id = %1").arg(id)));
        engine->load();
        QCOMPARE(engine->unfiscalisedCount(), 0);
        QCOMPARE(line->text(), QString());
    }

    // What the printer could not take is refused where it is typed, before any payment; a quick sale then stops.
    void entryLimits_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<double>("quantity"); // of the line after the entries; 0 when there is none
        QTest::addColumn<QString>("message");
        const QString over
            = QStringLiteral("Kolicina 100000.000 artikla Voda je van granica fiskalnog stampaca (najvise 99999.999)");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "the printer's largest quantity")
                << driver.second << QStringList { "99999.999*101" } << 99999.999 << QString();
            QTest::newRow(driver.first + "a quantity past it")
                << driver.second << QStringList { "100000*101" } << 0.0 << over;
            QTest::newRow(driver.first + "a second entry that takes the line past it")
                << driver.second << QStringList { "99999*101", "1*101" } << 99999.0 << over;
            QTest::newRow(driver.first + "a quick sale past it")
                << driver.second << QStringList { "100000*101+" } << 0.0 << over;
        }
    }
    void entryLimits()
    {
        QFETCH(QStringList, entries);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        if (!openShop())
            return;
        Retail screen;
        Document *sale = screen.document();
        auto *search = child<QLineEdit>(screen, "searchString");
        for (const QString &entry : qAsConst(entries)) {
            search->setText(entry);
            // A "+" ends the entry by itself.
            if (!entry.endsWith(QLatin1Char('+')))
                QTest::keyClick(search, Qt::Key_Return);
        }
        QCOMPARE(screen.document(), sale);
        QCOMPARE(sale->items->rowCount(), quantity > 0 ? 1 : 0);
        if (quantity > 0)
            QCOMPARE(sale->items->at(0)->quantity(), quantity);
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), message);
        QCOMPARE(sale->payments->rowCount(), 0);
        QCOMPARE(engine->completes, 0);
    }

    // A refused close stays on screen only while it holds: once paid the sale is ready, and the line is empty.
    void refusalClears_data() { TestDatabase::driverRows(); }
    void refusalClears()
    {
        if (!openShop())
            return;
        engine->document()->items->add(line(1, 2, 2.5));
        Shell shell(QSize(1024, 768));
        QApplication::setActiveWindow(&shell.window);
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        auto *message = child<QLabel>(*shell.screen, "searchStringMessage");
        QTest::keySequence(shell.screen, QKeySequence(Qt::Key_F10));
        QTRY_VERIFY_WITH_TIMEOUT(message->text().startsWith(QStringLiteral("Dokument nije zaključen: ")), 60000);
        QTest::keySequence(shell.screen, QKeySequence(Qt::Key_F9));
        QTRY_COMPARE_WITH_TIMEOUT(message->text(), QString(), 60000);
        Document *paid = engine->document();
        QTest::keySequence(shell.screen, QKeySequence(Qt::Key_F10));
        QTRY_VERIFY_WITH_TIMEOUT(engine->document() != paid, 60000);
        QCOMPARE(message->text(), QString());
    }

    // Built before the main window takes it in, the screen still starts with the cursor in the search field.
    void startsInTheSearchField_data() { TestDatabase::driverRows(); }
    void startsInTheSearchField()
    {
        if (!openShop())
            return;
        // As the configuration builds it: the screen first, then the window that places it beside a picker.
        auto *screen = new Retail();
        QMainWindow window;
        auto *page = new QWidget(&window);
        auto *row = new QHBoxLayout(page);
        row->addWidget(new QLineEdit(page));
        row->addWidget(screen);
        window.setCentralWidget(page);
        window.resize(1024, 708);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget(), 60000);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("searchString"));
        // The hidden tabs' forms, made after the first paint, leave it there: the delivery form puts the focus on
        // its date as it is made.
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(QStringLiteral("deliveryForm")), 60000);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("searchString"));
    }

    // However the payments tab is opened, an amount typed there and Enter add the payment.
    void paymentsTabEnter_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QKeySequence>("key");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "F12") << driver.second << QKeySequence(Qt::Key_F12);
            QTest::newRow(driver.first + "F8") << driver.second << QKeySequence(Qt::Key_F8);
        }
    }
    void paymentsTabEnter()
    {
        QFETCH(QKeySequence, key);
        if (!openShop())
            return;
        engine->document()->items->add(line(1, 4, 2.5));
        Shell shell(QSize(1024, 768));
        QApplication::setActiveWindow(&shell.window);
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        QTest::keySequence(shell.screen, key);
        auto *tabs = child<QTabWidget>(*shell.screen, "documentTab");
        QTRY_COMPARE_WITH_TIMEOUT(tabs->currentWidget()->objectName(), QStringLiteral("payment"), 60000);
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing);
        QCOMPARE(typing->objectName(), QStringLiteral("received"));
        QTest::keyClicks(typing, QStringLiteral("50"));
        QTest::keyClick(typing, Qt::Key_Return);
        Document *sale = engine->document();
        QTRY_COMPARE_WITH_TIMEOUT(sale->payments->rowCount(), 1, 60000);
        QCOMPARE(sale->payments->at(0)->received(), 50.0);
        QCOMPARE(child<QLineEdit>(*shell.screen, "change")->text(), QStringLiteral("40.00"));
    }

    // What the screen refuses, it says in the message line under the search field.
    void refusalsShown_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("message"); // %1: the document id, when it names it
        const QKeySequence close(Qt::Key_F10);
        for (const auto &driver : TestDatabase::drivers()) {
            const auto row
                = [&driver](const char *name, const char *sale, const QKeySequence &key, const char *message) {
                      QTest::newRow(driver.first + name)
                          << driver.second << QString::fromLatin1(sale) << key << QString::fromUtf8(message);
                  };
            row("F10 on an empty sale", "empty", close, "Dokument bez stavki se ne moze zakljuciti");
            // The message says what is missing and how to give it.
            row("F10 on an unpaid sale", "unpaid", close,
                "Dokument nije zaključen: nedostaje plaćanje od 5.00 (F9 gotovina, F6 kartica, F7 virman)");
            row("F10 short of stock", "short", close, "Nemate dovoljno zaliha za ovu prodaju...");
            row("F10 on a closed sale", "closed", close, "Dokument je zaključen i ne može se mijenjati id: %1");
            row("Ctrl+R on a closed sale", "closed", QKeySequence(Qt::CTRL + Qt::Key_R),
                "Dokument je zaključen i ne može se mijenjati id: %1");
            row("Ctrl+N then F10 on the new empty sale", "new", close, "Dokument bez stavki se ne moze zakljuciti");
        }
    }
    void refusalsShown()
    {
        QFETCH(QString, sale);
        QFETCH(QKeySequence, key);
        QFETCH(QString, message);
        if (!openShop())
            return;
        Document *current = engine->document();
        if (sale == QLatin1String("unpaid")) {
            current->items->add(line(1, 2, 2.5));
        } else if (sale == QLatin1String("short")) {
            engine->setRequireStock(true);
            saleOfType(1, 10);
            payInCash(current, current->total());
        } else if (sale == QLatin1String("closed")) {
            saleOfType(1, 1);
            payInCash(current, current->total());
            engine->saveCurrent();
            const int id = current->id();
            QVERIFY(engine->completeCurrentDocument());
            makeCurrent(id);
        } else if (sale == QLatin1String("new")) {
            current->items->add(line(1, 2, 2.5));
            payInCash(current, current->total());
        }
        Shell shell(QSize(1024, 768));
        QApplication::setActiveWindow(&shell.window);
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        if (sale == QLatin1String("new")) {
            Document *before = engine->document();
            QTest::keySequence(shell.screen, QKeySequence(Qt::CTRL + Qt::Key_N));
            // A button's own key clicks it a moment later.
            QTRY_VERIFY_WITH_TIMEOUT(engine->document() != before, 60000);
        }
        Document *shown = engine->document();
        const int completes = engine->completes;
        auto *line = child<QLabel>(*shell.screen, "searchStringMessage");
        QVERIFY(line->text().isEmpty());
        QTest::keySequence(shell.screen, key);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(),
                                  message.contains(QLatin1String("%1")) ? message.arg(shown->id()) : message, 60000);
        // Refused: nothing was closed.
        QVERIFY(engine->completes <= completes + (sale == QLatin1String("short") ? 1 : 0));
        QCOMPARE(engine->document(), shown);
        QVERIFY(shown->status() != QLatin1String("ok") || sale == QLatin1String("closed"));
    }
};

QTEST_MAIN(TestRetailFaults)
#include "tst_retailfaults.moc"
