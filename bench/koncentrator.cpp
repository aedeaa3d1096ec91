// The concentrator on a real line: 5 000 bytes for four channels from a device on a pseudo-terminal at 115200
// baud, through the serial master to the slaves. Prints the time taken against the time the bytes need on the
// line and the ratio.
// Then against the floor: that time plus one pseudo-terminal round trip for the request the device answers.
#include "legacy/koncentrator.h"
#include "fakedeviceline.h"
#include "legacy/cport.h"
#include "ptyroundtrip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int baud = 115200;
    const double roundTripMs = benchPtyRoundTripMs();
    // Four channels in turn, 25 data bytes behind each selector.
    QByteArray stream;
    int data = 0;
    for (int block = 0; stream.size() < 5000; ++block) {
        stream += '~';
        stream += char('0' + block % 4);
        const QByteArray bytes(25, char('a' + block % 26));
        stream += bytes;
        data += bytes.size();
    }
    FakeDeviceLine line(baud, [&stream](const QByteArray &bytes) {
        return bytes.contains('G') ? QList<FakeDeviceLine::Output>({ { 0, stream } }) : QList<FakeDeviceLine::Output>();
    });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.start();

    CPort master;
    master.VrstaID = CPort::KindRS232;
    master.Opis = QStringLiteral("bench");
    master.Adresa = line.path();
    master.Baud = baud;
    Koncentrator mux;
    mux.Opis = QStringLiteral("mux");
    mux.setMasterPort(&master);
    std::unique_ptr<CPort> slaves[4];
    int heard = 0;
    QEventLoop loop;
    for (int channel = 0; channel < 4; ++channel) {
        slaves[channel] = std::make_unique<CPort>();
        mux.setSlavePort(slaves[channel].get(), channel);
        QObject::connect(slaves[channel].get(), &CPort::StigaoPaket, &loop, [&](const QByteArray &chunk) {
            heard += chunk.size();
            if (heard >= data)
                loop.quit();
        });
    }
    master.Otvori();
    if (!master.otvoren) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    master.PosaljiZnak('G');
    loop.exec();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    const double wire = (stream.size() + 1) * 10.0 * 1000.0 / baud;
    std::printf("concentrator: %d of %d data bytes, %d on the line, %.1f ms, line %.1f ms, ratio %.3f\n", heard, data,
                int(stream.size()), elapsed, wire, elapsed / wire);
    // The line counts an answer once all its bytes are written, a moment after the last of them may have come.
    benchWaitFor([&line] { return line.answered() > 0; }, 5000);
    benchPrintFloor("  ", elapsed, wire, line.answered(), roundTripMs);
    return heard == data ? 0 : 1;
}
