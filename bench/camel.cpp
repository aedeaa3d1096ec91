// The older fiscal printer driver on a real line: a receipt of 20 commands to a scripted printer on a
// pseudo-terminal at 9600 baud, the poll step on a 1 ms timer. Prints the time taken against the time the
// bytes need on the line plus the printer's answer times, and the ratio of the two; and against the floor, that
// time plus one pseudo-terminal round trip per command the printer answered.
#include "legacy/camel.h"
#include "camelprinter.h"
#include "legacy/cport.h"
#include "ptyroundtrip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = 9600;
    const double roundTripMs = benchPtyRoundTripMs();
    CamelPrinter printer;
    printer.answerDelayMs = 5;
    FakeDeviceLine line(baud, [&printer](const QByteArray &heard) { return printer.feed(heard); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.start();
    CPort port;
    port.VrstaID = CPort::KindRS232;
    port.Opis = QStringLiteral("bench");
    port.Adresa = line.path();
    port.Baud = baud;
    port.Otvori();
    if (!port.otvoren) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    Camel camel;
    camel.setPort(&port);
    camel.PonistiRacun();
    camel.setOperatorPassword(QStringLiteral("00001"));
    camel.setCashierPassword(QStringLiteral("00002"));
    camel.OtvoriStampac(1, QString());
    camel.PrijaviKasira(QString());
    for (int i = 0; i < 16; ++i)
        camel.DodajArtikal(ulong(i), 1.0f);
    camel.PotvrdiPlacanje('8');
    camel.askStatus1();
    camel.brojRacuna = 1;
    QEventLoop loop;
    QObject::connect(&camel, &Camel::StampacZauzet, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &camel, &Camel::Prozivka);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    camel.PotvrdiRacun();
    poll.start(1);
    loop.exec();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    const double wire = line.wireBytes() * 10.0 * 1000.0 / baud + line.delayedMs();
    const int exchanges = line.answered();
    const int commands = line.with([&printer] { return printer.commands.size(); });
    std::printf("legacy fiscal printer: %d commands, %lld bytes both ways, %.1f ms, line and answers %.1f ms, "
                "ratio %.3f\n",
                commands, line.wireBytes(), elapsed, wire, elapsed / wire);
    benchPrintFloor("  ", elapsed, wire, exchanges, roundTripMs);
    return commands == 19 ? 0 : 1;
}
