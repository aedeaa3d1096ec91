// Saves pictures of the sales screen: a two-line sale, its payments tab and the compact layout, on the
// point-of-sale scenario of a file database.
#include "database/baza.h"
#include "gui/numpadlineedit.h"
#include "pos/document.h"
#include "pos/documentitem.h"
#include "pos/documentitemmodel.h"
#include "pos/item.h"
#include "pos/itemmodel.h"
#include "printer/fiscalprinter.h"
#include "printer/paymentsform.h"
#include "printer/poscore.h"
#include "printer/retail.h"

#include "screenshot.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

using Screenshot::save;
using Screenshot::settle;

namespace {

// Copies price and description from the item onto a new line. An id that findOne() does not find
// still gives a line, with price 1 and an empty description.
void sell(Document *sale, int itemId, double quantity)
{
    Item *item = ItemModel::instance()->findOne(QStringLiteral("id"), itemId);
    auto *line = new DocumentItem();
    line->setItemId(itemId);
    line->setQuantity(quantity);
    line->setPrice(item ? item->value(QStringLiteral("price")).toDouble() : 1);
    line->setDescription(item ? item->name() : QString());
    sale->items->add(line);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open())
        return 1;
    // The point-of-sale scripts run before the engine loads and before sell() looks up items by
    // id.
    Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
    Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));

    PosCore engine;
    // Store and company are set before load(), and the document is fetched only after it.
    engine.setStoreId(QStringLiteral("2"));
    engine.setCompanyId(QStringLiteral("1"));
    engine.load();
    Document *sale = engine.document();
    sell(sale, 1, 6);
    sell(sale, 4, 1);

    auto *screen = new Retail;
    screen->resize(800, 720);
    screen->show();
    // Both lines were added before this screen existed, so it is told to repaint before the
    // picture is taken.
    screen->repaintDocument();
    settle();
    save(screen, out + QStringLiteral("/retail.png"));

    auto *tabs = screen->findChild<QTabWidget *>(QStringLiteral("documentTab"));
    tabs->setCurrentIndex(1);
    auto *payments = screen->findChild<PaymentsForm *>(QStringLiteral("paymentsForm"));
    // addPayment() takes no argument, so the amount has to be in the received field before the
    // call.
    payments->received->setText(QStringLiteral("10"));
    payments->addPayment();
    settle();
    save(screen, out + QStringLiteral("/retail-payments.png"));
    // The first screen goes before the second is built; the engine on the stack outlives both.
    delete screen;

    auto *compact = new Retail;
    compact->resize(480, 720);
    // Called after the resize, so the layout is chosen with the width of 480 already set.
    compact->responsive();
    compact->show();
    settle();
    save(compact, out + QStringLiteral("/retail-compact.png"));
    delete compact;
    return 0;
}
