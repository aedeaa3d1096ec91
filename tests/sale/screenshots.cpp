// Shows the ticket printer panels, the time-ticket tool bar, the barcode window and the document print dialog and
// saves a picture of each.
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "core/serviceowner.h"
#include "documents/document.h"
#include "fiscal/datetickettoolbar.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/epson.h"
#include "fiscal/ticketprinterform.h"
#include "registry/objectmodel.h"
#include "sale/documentprintform.h"
#include "sale/itembarcodeform.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

using Screenshot::add;
using Screenshot::save;
using Screenshot::settle;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    ObjectModel *model = ObjectModel::instance();

    // The setViewee() calls below refer to these two paths, so a path changed here must be changed
    // there as well.
    auto *entry = add<Epson>(QStringLiteral("/ulaz"), QStringLiteral("Ulaz - stampac"));
    auto *exit = add<Epson>(QStringLiteral("/izlaz"), QStringLiteral("Izlaz - stampac"));

    // A ready printer, a failed ticket, a busy one with the test buttons shown, and an unbound panel.
    auto *ready = new TicketPrinterForm;
    model->init(ready, QStringLiteral("setViewee(/ulaz)"));
    auto *failed = new TicketPrinterForm;
    model->init(failed, QStringLiteral("setViewee(/izlaz)"));
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->addWidget(ready);
    layout->addWidget(failed);
    layout->addWidget(new TicketPrinterForm);
    // sizeHint() is asked after the three panels are in the layout, so the height allows for them
    // while the width is fixed at 280.
    host->resize(280, host->sizeHint().height());
    host->show();
    // The printer's answer is passed to read() by hand, after the write() it belongs to. The two
    // printers get different answers, which gives the ready and the failed panel.
    entry->write("ulaznica");
    entry->read(QByteArray("\x16\x0C", 2));
    exit->write("ulaznica");
    exit->read(QByteArray("\x1E", 1));
    settle();
    save(host, out + QStringLiteral("/ticketprinterform.png"));

    failed->showControls();
    // No read() follows this write(), so the ticket stays unanswered and the panel is caught busy.
    // It comes after the first picture because the same panel appears there with its failed
    // ticket.
    exit->write("ulaznica");
    settle();
    save(failed, out + QStringLiteral("/ticketprinterform-busy.png"));

    auto *window = new QMainWindow;
    auto *bar = new DateTicketToolBar;
    bar->setObjectName(QStringLiteral("Ulaznice"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window->addToolBar(bar);
    // QMainWindow takes ownership of the tool bar and the central widget, so deleting window at
    // the end frees both.
    window->setCentralWidget(new QWidget);
    window->resize(320, 80);
    window->show();
    settle();
    save(window, out + QStringLiteral("/datetickettoolbar.png"));

    // The barcode window over an item with two barcodes, read from an in-memory database.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // An in-memory SQLite database lives only as long as its connection, so db must stay open
    // while the barcode window is in use.
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (db.open()) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE item_barcode (id INTEGER PRIMARY KEY, item_id INTEGER, barcode TEXT, "
                                  "quantity DOUBLE)"));
        // Values go by column position: id, item_id, barcode, quantity. Both rows belong to item
        // 7, the id given to the model and to setItemId() below.
        query.exec(QStringLiteral("INSERT INTO item_barcode VALUES (1, 7, '3890001234567', 1), "
                                  "(2, 7, '3890001234574', 6)"));
    }
    QSqlRecord values;
    const QList<QPair<QString, QVariant>> columns { { "id", 7 },
                                                    { "code", QStringLiteral("MLK-1") },
                                                    { "name", QStringLiteral("Mlijeko 1l") } };
    for (const auto &column : columns) {
        QSqlField field(column.first, column.second.type());
        field.setValue(column.second);
        values.append(field);
    }
    auto *item = new Item();
    item->loadRecord(values);
    ServiceOwner::install(ItemModel::one, new ItemModel(), ServiceOwner::Table);
    ItemModel::one->setMap(QMap<int, Record *> { { 7, item } });
    auto *barcodes = new ItemBarcodeForm;
    barcodes->setBarcode(QStringLiteral("3890001234581"));
    barcodes->setItemId(7);
    barcodes->findChild<QLineEdit *>(QStringLiteral("quantity"))->setText(QStringLiteral("12"));
    barcodes->show();
    settle();
    save(barcodes, out + QStringLiteral("/barkod.png"));
    // The form goes before resetTables(), so that it does not outlive the item table it was shown
    // over.
    delete barcodes;
    ServiceOwner::resetTables();

    // The print dialog of a stored document, with a fiscal printer set.
    Document sale;
    sale.insert(QStringLiteral("id"), 6);
    sale.insert(QStringLiteral("issue_date"), QStringLiteral("2026-03-15T10:00:00"));
    sale.insert(QStringLiteral("description"), QStringLiteral("Prodaja"));
    sale.insert(QStringLiteral("note"), QStringLiteral("Hvala"));
    FP550 fiscalPrinter;
    auto *printForm = new DocumentPrintForm;
    printForm->addPrinter(&fiscalPrinter);
    printForm->setDocument(&sale);
    printForm->show();
    settle();
    save(printForm, out + QStringLiteral("/documentprintform.png"));
    // The form was given the addresses of the locals sale and fiscalPrinter, so it is deleted
    // while both still exist.
    delete printForm;

    // host goes first, taking along the three panels its layout parented to it, and the printers
    // last, since two of those panels view them.
    delete host;
    delete window;
    delete entry;
    delete exit;
    return 0;
}
