// Shows the device panels and tools with a little traffic and saves a picture of each.
#include "fakedevice.h"
#include "io/forms/crckalkulator.h"
#include "io/forms/displayform.h"
#include "io/forms/iodeviceform.h"
#include "io/forms/iodevicemonitorform.h"
#include "io/forms/keypadform.h"
#include "io/forms/stockform.h"
#include "io/peripherals/keypad.h"
#include "io/stock.h"
#include "registry/objectmodel.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using Screenshot::add;
using Screenshot::save;
using Screenshot::settle;

// Docks panels one under the other, as a container of the main window would.
QWidget *column(const QList<QWidget *> &panels, int width)
{
    // The layout makes the panels children of the host, so deleting the host deletes them too. The
    // host has no parent and belongs to the caller.
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    for (QWidget *panel : panels)
        layout->addWidget(panel);
    // The height comes from the size hint, so it is read after all panels are in the layout.
    host->resize(width, host->sizeHint().height());
    host->show();
    return host;
}

} // namespace

// The first argument names the output folder, by default "screenshots" under the current
// directory. The objects come first, because the panels refer to them by path, as in
// setViewee(/stock).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    ObjectModel *model = ObjectModel::instance();

    auto *plc = add<FakeDevice>(QStringLiteral("/plc-port"), QStringLiteral("plc-port"));
    auto *gate = add<FakeDevice>(QStringLiteral("/gate-port"), QStringLiteral("gate-port"));
    auto *scanner = add<KeyPad>(QStringLiteral("/bc-izlaz"), QStringLiteral("bc-izlaz"));
    auto *stock = add<Stock>(QStringLiteral("/stock"), QStringLiteral("parking"));
    stock->setCapacity(100);
    stock->setOccupied(50);

    auto *monitor = new IODeviceMonitorForm;
    // The monitor is deleted by hand at the end, so closing it must not free it earlier.
    monitor->setAttribute(Qt::WA_DeleteOnClose, false);
    model->init(monitor, QStringLiteral("setIODevice(/plc-port)"));
    monitor->show();
    plc->write("i0001\r\n");
    // The incoming data is fed in two pieces, "u1011" and "0010", with no line end.
    plc->feed("u1011");
    plc->feed("0010");
    settle();
    // The explicit length counts one control byte, the six letters of STATUS and another control
    // byte, and leaves out the literal's closing zero.
    plc->write(QByteArray("\x02STATUS\x03", 8));
    plc->feed("OK\r\n");
    monitor->findChild<QLineEdit *>(QStringLiteral("write"))->setText(QStringLiteral("i1100\\r"));
    settle();
    save(monitor, out + QStringLiteral("/iodevicemonitorform.png"));

    auto *lit = new IODeviceForm;
    model->init(lit, QStringLiteral("setViewee(/plc-port)"));
    auto *dark = new IODeviceForm;
    model->init(dark, QStringLiteral("setViewee(/gate-port)"));
    // The third form gets no device, so the picture also shows the panel unattached. The key pad
    // and stock columns do the same with their second form.
    auto *lamps = column({ lit, dark, new IODeviceForm }, 240);
    settle();
    // This traffic comes after settle(), and the picture is saved without another one, so it is
    // taken right after the traffic.
    plc->feed("u1");
    gate->write("i0");
    save(lamps, out + QStringLiteral("/iodeviceform.png"));

    auto *pad = new KeyPadForm;
    model->init(pad, QStringLiteral("setViewee(/bc-izlaz)"));
    auto *pads = column({ pad, new KeyPadForm }, 301);
    scanner->read("3870000123457\r");
    settle();
    save(pads, out + QStringLiteral("/keypadform.png"));

    auto *view = new StockForm;
    model->init(view, QStringLiteral("setViewee(/stock)"));
    auto *views = column({ view, new StockForm }, 386);
    settle();
    save(views, out + QStringLiteral("/stockform.png"));

    auto *display = new DisplayForm;
    display->show();
    settle();
    save(display, out + QStringLiteral("/displayform.png"));

    auto *crc = new CrcKalkulator;
    // Read as hexadecimal bytes, these are the ASCII digits 1 to 9, the customary check input for
    // CRCs.
    crc->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("31 32 33 34 35 36 37 38 39"));
    crc->show();
    settle();
    save(crc, out + QStringLiteral("/crckalkulator.png"));

    // The panels go before the objects they show. Forms placed in a column are missing from this
    // list because their host deletes them.
    qDeleteAll(QList<QWidget *> { monitor, lamps, pads, views, display, crc });
    delete plc;
    delete gate;
    delete scanner;
    delete stock;
    return 0;
}
