#include "logcapture.h"
#include "pos/documentpayment.h"
#include "pos/documentpaymentmodel.h"
#include "pos/paymenttypemodel.h"
#include "printer/retail.h"
#include "retailshop.h"
#include "scriptedprompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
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
};

QTEST_MAIN(TestRetailFaults)
#include "tst_retailfaults.moc"
