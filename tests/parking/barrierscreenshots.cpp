// Shows the barrier panel viewing a remote-I/O gate in the middle of a pass and one viewing a barrier
// controller with a car at the column, and saves a picture of each.
#include "core/clock.h"
#include "parking/piparkinggate.h"
#include "parking/rampa.h"
#include "parking/rampafr.h"
#include "rampacontroller.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    auto *gate = Screenshot::add<PiParkingGate>(QStringLiteral("/plc-ulaz"), QStringLiteral("Ulazna rampa"));
    auto *ticket = Screenshot::add<QLabel>(QStringLiteral("/tp-form"), QStringLiteral("tp-form"));
    ticket->setText(QStringLiteral("Ulaznica 1042"));
    auto *entry = new RampaFr;
    entry->setObjectName(QStringLiteral("Ulazna rampa"));
    ObjectModel::instance()->init(entry,
                                  QStringLiteral("setViewee(/plc-ulaz);simulate=true;add(/tp-form);closeKey=F9"));
    // The panel follows the changes of the lines from here on.
    gate->read("u110100i000s0");
    gate->setPassTimeout(20000);
    gate->pass();
    gate->read("u010000i100s0");
    entry->show();
    Screenshot::settle();
    Screenshot::save(entry, out + QStringLiteral("/parking-panel-gate.png"));

    auto *rampa = Screenshot::add<Rampa>(QStringLiteral("/rampa"), QStringLiteral("Izlazna rampa"));
    auto *exit = new RampaFr;
    exit->setObjectName(QStringLiteral("Izlazna rampa"));
    exit->setViewee(QStringLiteral("/rampa"));
    rampa->read(RampaController::packet(0x10, 1, 1, 0xC0, 0x02 | 0x08 | 0x20));
    exit->show();
    Screenshot::settle();
    Screenshot::save(exit, out + QStringLiteral("/parking-panel-controller.png"));
    return 0;
}
