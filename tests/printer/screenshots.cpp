// Shows the ticket printer panels and the time-ticket tool bar and saves a picture of each.
#include "printer/datetickettoolbar.h"
#include "printer/epson.h"
#include "printer/ticketprinterform.h"
#include "registry/objectmodel.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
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

    // The path given here is what setViewee() names below, so the printers are added before the
    // panels are initialised. The returned pointers serve to play the device's part.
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
    // The height comes from the layout's size hint, so it is read only after the three panels are
    // in place.
    host->resize(280, host->sizeHint().height());
    host->show();
    entry->write("ulaznica");
    // The device's answer is handed in directly, after the write it belongs to. The length is
    // passed explicitly, so the array holds exactly the given bytes.
    entry->read(QByteArray("\x16\x0C", 2));
    exit->write("ulaznica");
    exit->read(QByteArray("\x1E", 1));
    settle();
    save(host, out + QStringLiteral("/ticketprinterform.png"));

    failed->showControls();
    // No read() follows this write, so the ticket stays unanswered and the panel is caught while
    // busy.
    exit->write("ulaznica");
    settle();
    save(failed, out + QStringLiteral("/ticketprinterform-busy.png"));

    auto *window = new QMainWindow;
    auto *bar = new DateTicketToolBar;
    bar->setObjectName(QStringLiteral("Ulaznice"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window->addToolBar(bar);
    window->setCentralWidget(new QWidget);
    window->resize(320, 80);
    window->show();
    settle();
    save(window, out + QStringLiteral("/datetickettoolbar.png"));

    // The host takes its three panels with it and the window its tool bar, through Qt's parent
    // ownership. The panels go before the printers they are bound to.
    delete host;
    delete window;
    delete entry;
    delete exit;
    return 0;
}
