// Shows the older port frame and its monitor window on a placeholder port with some traffic, a concentrator
// frame, a door frame and the printer frames and windows, and saves pictures of them.
#include "core/clock.h"
#include "legacy/camel.h"
#include "legacy/camelfr.h"
#include "legacy/camelw.h"
#include "legacy/cport.h"
#include "legacy/custom.h"
#include "legacy/customw.h"
#include "legacy/koncentrator.h"
#include "legacy/koncentratorfr.h"
#include "legacy/portfr.h"
#include "legacy/portw.h"
#include "legacy/stampac.h"
#include "legacy/stampacfr.h"
#include "legacy/vrata.h"
#include "legacy/vratafr.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QToolButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argc and argv, so argv[1] is the first
    // argument left for this program.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    CPort port;
    port.Opis = QStringLiteral("ttyS0-9600");
    port.Adresa = QStringLiteral("/dev/ttyS0");
    port.Otvori();
    PortFr frame;
    frame.setPort(&port);
    frame.show();

    // The window lives on the heap so that it can be deleted below, before the same port carries
    // the concentrator's traffic.
    auto *window = new PortW;
    window->setPort(&port);
    window->show();
    port.PosaljiPaket(QByteArray("AT\r\n"));
    // Nothing is attached to the placeholder port, so the reply is put into rxb by hand and
    // ObradiPaket hands it out as a reception. The refresh and the pictures have to come after it.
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
        // Channel 1 stays closed while 0 and 2 are opened, so the picture is taken with both kinds
        // of slave.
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
    // Moving dtOtvorena back after the first NovoStanje(true) makes the second call find a door
    // that has been open for 20 seconds.
    door.dtOtvorena = Clock::now().addSecs(-20);
    door.NovoStanje(true);
    VrataFr doorFrame;
    doorFrame.DodijeliVrata(&door);
    doorFrame.show();
    doorFrame.Prikazi();
    Screenshot::settle();
    Screenshot::save(&muxFrame, out + QStringLiteral("/legacy-concentrator-frame.png"));
    Screenshot::save(&doorFrame, out + QStringLiteral("/legacy-door-frame.png"));

    Camel camel;
    camel.setPort(&port);
    // No printer answers here, so the flags are set by hand for the panels to pick up.
    camel.fiskalniMod = true;
    camel.errOpstaGreska = true;
    camel.errPapir = true;
    camel.askInfo3();
    Stampac fiscal(Stampac::StampacCAMEL);
    fiscal.camel = &camel;
    StampacFr printerFrame;
    printerFrame.setStampac(&fiscal);
    printerFrame.show();
    printerFrame.Detalji->click();
    CamelW *camelWindow = printerFrame.camelWindow();
    // The signals are emitted directly, in place of a printer. The answer has the S3 form: nine
    // values from 1000 to 1008, each followed by a comma, then 40 characters and the closing byte
    // 03.
    emit camel.StigaoPaket("S31000,1001,1002,1003,1004,1005,1006,1007,1008," + QByteArray(40, '0') + "\x03");
    emit camel.PoslatPaket(Camel::frame("S3"));
    printerFrame.Prikazi();
    CamelFr camelFrame;
    camelFrame.DodijeliCamel(&camel);
    camelFrame.show();
    camelFrame.Prikazi();
    Custom custom;
    CustomW customWindow;
    customWindow.DodijeliCustom(&custom);
    customWindow.show();
    Screenshot::settle();
    Screenshot::save(&printerFrame, out + QStringLiteral("/legacy-printer-frame.png"));
    Screenshot::save(camelWindow, out + QStringLiteral("/legacy-fiscal-printer-window.png"));
    Screenshot::save(&camelFrame, out + QStringLiteral("/legacy-fiscal-printer-frame.png"));
    Screenshot::save(&customWindow, out + QStringLiteral("/legacy-ticket-printer-window.png"));
    // The window came from printerFrame, but main deletes it, while the frame and the driver still
    // exist.
    delete camelWindow;
    return 0;
}
