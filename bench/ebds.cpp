// The EBDS layer on a real line: 100 extended status exchanges of a note device through a 7E1 serial port on a
// pseudo-terminal at 9600 baud, each answered at once. Each exchange is timed from the frame leaving the layer
// to the device having handled the reply; prints their sum against the time the bytes need on the line, and
// against the floor: that time plus one pseudo-terminal round trip per request the device answered.
#include "cash/ebds.h"
#include "benchload.h"
#include "cash/ebdsdevice.h"
#include "ebdsresponder.h"
#include "fakedeviceline.h"
#include "io/command.h"
#include "io/ports/serial/portserial.h"
#include "ptyroundtrip.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 100;
    const int baud = 9600;
    const double roundTripMs = benchPtyRoundTripMs();

    EBDSResponder responder;
    responder.setPlainReplies(0);
    FakeDeviceLine line(baud, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.start();
    PortSerial port;
    port.setObjectName(QStringLiteral("serial-ebds"));
    port.setAddress(line.path());
    port.setByteSize(7);
    port.setParity(2);
    port.start();
    if (!benchWaitFor([&] { return port.state() == PortSerial::StateOpen; }, 15000)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    auto *layer = new EBDS;
    layer->setObjectName(QStringLiteral("ebds"));
    ObjectModel::instance()->registerObject(QStringLiteral("/bench/ebds"), layer);
    QObject::connect(&port, SIGNAL(received(QByteArray)), layer, SLOT(read(QByteArray)));
    QObject::connect(layer, SIGNAL(sent(QByteArray)), &port, SLOT(write(QByteArray)));
    EBDSDevice device;
    device.setObjectName(QStringLiteral("mei"));
    device.as(QStringLiteral("CommandDevice"))->setProperty("processor", QStringLiteral("/bench/ebds"));

    QElapsedTimer timer;
    timer.start();
    std::atomic<qint64> sentAt { 0 };
    QObject::connect(
        layer, &EBDS::sent, layer, [&] { sentAt = timer.nsecsElapsed(); }, Qt::DirectConnection);
    QEventLoop loop;
    int done = 0;
    qint64 sum = 0;
    FakeDeviceLine::Mark before;
    int answered = 0;
    // The command is emptied as the last step of handling its reply.
    QObject::connect(device.command(), &Command::stateChanged, &device, [&](Command::State state) {
        if (state != Command::Init || !device.command()->responseHeader.isEmpty() || device.isBusy())
            return;
        // The first exchange warms the port up and is not counted.
        if (done == 0) {
            before = line.mark();
            answered = line.answered();
        } else {
            sum += timer.nsecsElapsed() - sentAt;
        }
        if (++done > count) {
            loop.quit();
            return;
        }
        QTimer::singleShot(0, &device, [&device] { device.getExtendedStatus(); });
    });
    QTimer::singleShot(0, &device, [&device] { device.getExtendedStatus(); });
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    loop.exec();
    if (done <= count) {
        std::fprintf(stderr, "EBDS: %d of %d exchanges finished\n", done, count);
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const int exchanges = line.answered() - answered;
    const double measured = double(sum) / 1e6;
    std::printf("EBDS over a 9600 baud line: %d extended status exchanges, %.0f ms from frame to handled reply, "
                "%.0f ms on the line; ratio %.2f (goal <= 1.20)\n",
                count, measured, wire, measured / wire);
    benchPrintFloor("  ", measured, wire, exchanges, roundTripMs);
    delete layer;
    port.close();
    line.stop();
    return 0;
}
