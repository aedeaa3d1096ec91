// Shows the older port frame and its monitor window on a placeholder port with some traffic, a concentrator
// frame and a door frame, and saves pictures of them.
#include "core/clock.h"
#include "legacy/cport.h"
#include "legacy/koncentrator.h"
#include "legacy/koncentratorfr.h"
#include "legacy/portfr.h"
#include "legacy/portw.h"
#include "legacy/vrata.h"
#include "legacy/vratafr.h"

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

    Koncentrator mux;
    mux.Opis = QStringLiteral("Mux 1");
    mux.setMasterPort(&port);
    CPort slaves[3];
    for (int channel = 0; channel < 3; ++channel) {
        slaves[channel].Opis = QStringLiteral("kanal %1").arg(channel);
        if (channel != 1)
            slaves[channel].Otvori();
        mux.setSlavePort(&slaves[channel], channel);
    }
    KoncentratorFr muxFrame;
    muxFrame.setKoncentrator(&mux);
    muxFrame.show();
    port.rxb = QByteArray("~2ok");
    port.ObradiPaket();
    muxFrame.Prikazi();

    Vrata door;
    door.Opis = QStringLiteral("Ulaz");
    door.Dozvola(7);
    door.NovoStanje(true);
    door.dtOtvorena = Clock::now().addSecs(-20);
    door.NovoStanje(true);
    VrataFr doorFrame;
    doorFrame.DodijeliVrata(&door);
    doorFrame.show();
    doorFrame.Prikazi();
    Screenshot::settle();
    Screenshot::save(&muxFrame, out + QStringLiteral("/legacy-concentrator-frame.png"));
    Screenshot::save(&doorFrame, out + QStringLiteral("/legacy-door-frame.png"));
    return 0;
}
