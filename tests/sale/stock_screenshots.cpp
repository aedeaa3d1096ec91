// Saves pictures of the remote stock dialog (full and compact), the store stock view, the size and colour picker
// and the touch group picker over a small catalogue in a fresh SQLite database.
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/itemstock.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/sizecolorform.h"
#include "database/subject.h"
#include "fiscal/fiscalprinter.h"
#include "gui/responsivewidget.h"
#include "gui/storestockform.h"
#include "sale/collectionpickerform.h"
#include "sale/itemstockform.h"
#include "sale/poscore.h"

#include "screenshot.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QTreeView>

using Screenshot::save;
using Screenshot::settle;

namespace {

// The statements run in this order, with subjects, collections and items ahead of the rows that
// name their ids. Item 7 carries most of the data: three sizes in store 10, one of them with
// quantity 0, and two closed documents, 10 pieces into subject 10 and 4 out again. Document 3 has
// status open and a quantity of 50, large enough to stand out in a picture if it were counted.
// Item 12 is linked to collections 2 and 1.
const char *const catalogue[] = {
    "INSERT INTO subject (id, name) VALUES (10, 'Magacin Centar'), (20, 'Tekstil d.o.o.')",
    "INSERT INTO collection (id, name) VALUES (1, 'Majice'), (2, 'Kape'), (3, 'Odjeća'), (4, 'Zimsko')",
    "INSERT INTO collection_graph (id, parent_id, child_id) VALUES (1, NULL, 1), (2, NULL, 2), (3, NULL, 3), "
    "(4, 3, 4)",
    "INSERT INTO item (id, code, name, price, collection_id) VALUES (7, 'M-07', 'Majica pamučna', 12.5, 1), "
    "(8, 'M-08', 'Majica polo', 19.9, 1), (9, 'J-09', 'Jakna zimska', 89, 3), (12, 'K-12', 'Kapa šilterica', 8, 2)",
    "INSERT INTO collection_item (id, collection_id, item_id) VALUES (1, 1, 7), (2, 1, 8), (3, 2, 12), (4, 4, 9), "
    "(5, 1, 12)",
    "INSERT INTO item_stock (id, subject_id, item_id, size, color, quantity) VALUES "
    "(1, 10, 7, 'M', 'crvena', 4), (2, 10, 7, 'L', 'plava', 2), (3, 10, 7, 'XL', 'bijela', 0)",
    "INSERT INTO document (id, status, customer_id, supplier_id, issue_date) VALUES "
    "(1, 'ok', 10, 20, '2026-01-05 10:00:00'), (2, 'ok', 20, 10, '2026-01-06 10:00:00'), "
    "(3, 'open', 10, 20, '2026-01-07 10:00:00')",
    "INSERT INTO document_item (id, document_id, item_id, quantity, price) VALUES "
    "(1, 1, 7, 10, 12.5), (2, 1, 8, 6, 19.9), (3, 1, 9, 3, 89), (4, 1, 12, 20, 8), "
    "(5, 2, 7, 4, 12.5), (6, 2, 12, 5, 8), (7, 3, 9, 50, 89)",
};

// The item id and price are fixed, so the rows fit only a dialog showing item 7. Each call
// allocates a new row with a Subject of its own; two rows for the same store name do not share
// one.
ItemStock *remoteRow(const QString &store, const QString &color, const QString &size, double quantity)
{
    auto *row = new ItemStock();
    row->loadJsonObject(
        { { "item_id", 7 }, { "color", color }, { "size", size }, { "quantity", quantity }, { "price", 12.5 } });
    row->attachedStore = new Subject();
    row->attachedStore->setName(store);
    return row;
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
    // The literals hold letters outside ASCII, hence fromUtf8. The first statement that fails ends
    // the program with 1, before any picture is made from half a catalogue.
    for (const char *statement : catalogue)
        if (!TestDatabase::exec(QString::fromUtf8(statement)))
            return 1;
    auto *engine = new PosCore;
    engine->load();
    // The lambda is called on the spot, so pull is a list of three row pointers and not a
    // function. The Budva row has quantity 0, which puts an empty store beside the two with stock.
    const QList<ItemStock *> pull = [] {
        return QList<ItemStock *> {
            remoteRow(QStringLiteral("Centar"), QStringLiteral("crvena"), QStringLiteral("M"), 4),
            remoteRow(QStringLiteral("Budva"), QStringLiteral("plava"), QStringLiteral("L"), 0),
            remoteRow(QStringLiteral("Kotor"), QStringLiteral("crvena"), QStringLiteral("S"), 7)
        };
    }();

    auto *stock = new ItemStockForm;
    // The item is chosen on the engine's model before the form receives the engine, and its id
    // matches the one in remoteRow.
    engine->remoteStockModel()->setItemId(7);
    stock->setPos(engine);
    stock->paintSelectedItems();
    // The rows are put into the model directly and the success signal is raised by hand, so the
    // picture does not depend on what a remote store answers.
    engine->remoteStockModel()->setStockList(pull);
    engine->remoteStockModel()->emitSuccess();
    stock->show();
    settle();
    save(stock, out + QStringLiteral("/zalihe-artikala.png"));
    delete stock;

    // The flag is static and so shared by the whole program. It is set before the compact form is
    // constructed and cleared after that form is deleted, otherwise the later pictures would be
    // taken with it on.
    ResponsiveWidget::isResponsive = true;
    auto *compact = new ItemStockForm;
    compact->setPos(engine);
    compact->paintSelectedItems();
    // This list is built from new rows; the pointers in pull were already handed to the model once
    // and are not used again.
    engine->remoteStockModel()->setStockList(
        { remoteRow(QStringLiteral("Centar"), QStringLiteral("crvena"), QStringLiteral("M"), 4),
          remoteRow(QStringLiteral("Kotor"), QStringLiteral("crvena"), QStringLiteral("S"), 7) });
    compact->resize(520, 360);
    compact->show();
    settle();
    save(compact, out + QStringLiteral("/zalihe-artikala-kompaktno.png"));
    delete compact;
    ResponsiveWidget::isResponsive = false;

    auto *store = new StoreStockForm(10);
    store->show();
    settle();
    save(store, out + QStringLiteral("/stanje-artikala.png"));
    delete store;

    auto *sizes = new SizeColorForm;
    sizes->setItemId(7);
    sizes->show();
    settle();
    save(sizes, out + QStringLiteral("/boja-velicina.png"));
    delete sizes;

    auto *picker = new CollectionPickerForm;
    picker->resize(720, 420);
    picker->show();
    // The view is found by type and object name, so the name in the form has to stay treeView for
    // the next calls to have a tree to work on.
    auto *tree = picker->findChild<QTreeView *>(QStringLiteral("treeView"));
    tree->expandAll();
    tree->setCurrentIndex(tree->model()->index(0, 0));
    settle();
    save(picker, out + QStringLiteral("/grupe-artikala.png"));
    delete picker;

    // The engine goes last because both stock forms were given a pointer to it.
    delete engine;
    return 0;
}
