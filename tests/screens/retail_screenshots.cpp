// Saves pictures of the sales screen (a two-line sale, its payments tab, the compact layout) and of the item
// browser (normal and compact), on the point-of-sale scenario of a file database.
#include "fiscal/fiscalprinter.h"
#include "gui/numpadlineedit.h"
#include "sale/poscore.h"
#include "screens/itemsearchform.h"
#include "screens/paymentsform.h"
#include "screens/retail.h"

#include "retailscenario.h"
#include "screenshot.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

using Screenshot::save;
using Screenshot::settle;

using retailscenario::sell;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open())
        return 1;

    PosCore engine;
    retailscenario::load(engine);
    Document *sale = engine.document();
    sell(sale, 1, 6);
    sell(sale, 4, 1);

    auto *screen = new Retail;
    screen->resize(800, 720);
    screen->show();
    screen->repaintDocument();
    settle();
    save(screen, out + QStringLiteral("/retail.png"));

    auto *tabs = screen->findChild<QTabWidget *>(QStringLiteral("documentTab"));
    tabs->setCurrentIndex(1);
    auto *payments = screen->findChild<PaymentsForm *>(QStringLiteral("paymentsForm"));
    payments->received->setText(QStringLiteral("10"));
    payments->addPayment();
    settle();
    save(screen, out + QStringLiteral("/retail-payments.png"));
    delete screen;

    // The whole window on the small screens, as the scenario lays it out: menus, the tool bar on the left, the
    // status line and the sales screen on a tab.
    for (const QSize &size : { QSize(1024, 768), QSize(1366, 768) }) {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("Korisnici"));
        window.menuBar()->addMenu(QStringLiteral("Prodaja"));
        auto *bar = new QToolBar(&window);
        bar->setIconSize(QSize(48, 48));
        bar->addAction(QIcon(QStringLiteral(":/RES/off.png")), QStringLiteral("Potvrdi izlaz"));
        bar->addAction(QIcon(QStringLiteral(":/RES/People.png")), QStringLiteral("Smjena"));
        window.addToolBar(Qt::LeftToolBarArea, bar);
        window.statusBar()->showMessage(QStringLiteral("ana"));
        auto *pages = new QTabWidget(&window);
        auto *page = new QWidget(pages);
        auto *row = new QHBoxLayout(page);
        auto *placed = new Retail(page);
        row->addWidget(placed);
        pages->addTab(page, QStringLiteral("1h"));
        window.setCentralWidget(pages);
        window.resize(size);
        window.show();
        placed->repaintDocument();
        settle();
        save(&window, out + QStringLiteral("/retail-%1x%2.png").arg(size.width()).arg(size.height()));
    }

    auto *compact = new Retail;
    compact->resize(480, 720);
    compact->responsive();
    compact->show();
    settle();
    save(compact, out + QStringLiteral("/retail-compact.png"));
    delete compact;

    for (bool small : { false, true }) {
        // The compact layout as the shell sets it: every filter run keeps it.
        ResponsiveWidget::isResponsive = small;
        ItemSearchForm browser;
        browser.show();
        browser.findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("a"));
        settle();
        save(&browser,
             out + (small ? QStringLiteral("/itemsearchform-compact.png") : QStringLiteral("/itemsearchform.png")));
    }
    return 0;
}
