// Shows the older port frame and its monitor window on a placeholder port with some traffic, and saves pictures.
#include "legacy/cport.h"
#include "legacy/portfr.h"
#include "legacy/portw.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    CPort port;
    port.Opis = QStringLiteral("ttyS0-9600");
    port.Adresa = QStringLiteral("/dev/ttyS0");
    port.Otvori();
    PortFr frame;
    frame.setPort(&port);
    frame.show();

    auto *window = new PortW;
    window->setPort(&port);
    window->show();
    port.PosaljiPaket(QByteArray("AT\r\n"));
    port.rxb = QByteArray("OK\r\n");
    port.ObradiPaket();
    frame.Prikazi();
    window->Prikazi();
    Screenshot::settle();
    Screenshot::save(&frame, out + QStringLiteral("/legacy-port-frame.png"));
    Screenshot::save(window, out + QStringLiteral("/legacy-port-window.png"));
    delete window;
    return 0;
}
