// The older serial port on a real line: 10 000 bytes from a device on a pseudo-terminal at 115200 baud, each
// handed out as its own chunk. Prints the time taken against the time the bytes need on the line and the ratio.
// Then against the floor: that time plus one pseudo-terminal round trip for the request the device answers.
#include "fakedeviceline.h"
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
    constexpr int count = 10000;
    const int baud = 115200;
    const double roundTripMs = benchPtyRoundTripMs();
    FakeDeviceLine line(baud, [](const QByteArray &bytes) {
        return bytes.contains('G') ? QList<FakeDeviceLine::Output>({ { 0, QByteArray(count, 'b') } })
                                   : QList<FakeDeviceLine::Output>();
    });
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
    int chunks = 0;
    int bytes = 0;
    QEventLoop loop;
    QObject::connect(&port, &CPort::StigaoPaket, &loop, [&](const QByteArray &chunk) {
        ++chunks;
        bytes += chunk.size();
        if (bytes >= count)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    port.PosaljiZnak('G');
    loop.exec();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    const double wire = (count + 1) * 10.0 * 1000.0 / baud;
    std::printf("legacy port: %d bytes in %d chunks, %.1f ms, line %.1f ms, ratio %.3f\n", bytes, chunks, elapsed, wire,
                elapsed / wire);
    // The line counts an answer once all its bytes are written, a moment after the last of them may have come.
    benchWaitFor([&line] { return line.answered() > 0; }, 5000);
    benchPrintFloor("  ", elapsed, wire, line.answered(), roundTripMs);
    return bytes == count && chunks == count ? 0 : 1;
}
