// The ccTalk bus on a real line: 200 simple polls to one device through a serial port on a pseudo-terminal at
// 9600 baud, every frame echoed by the single-wire bus and answered at once. Prints the time taken against the
// time the bytes need on the line and the ratio of the two, and against the floor: that time plus one
// pseudo-terminal round trip per request the device answered.
#include "cash/cctalk.h"
#include "benchload.h"
#include "cctalkresponder.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "ptyroundtrip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

class Device : public QObject
{
    Q_OBJECT

public:
    int replies = 0;
    int goal = 0;

signals:
    void sent(QByteArray data);
    void done();

public slots:
    void read(QByteArray)
    {
        if (++replies == goal)
            emit done();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 200;
    const int baud = 9600;
    const double roundTripMs = benchPtyRoundTripMs();

    CCTalkResponder responder;
    responder.addDevice(3);
    FakeDeviceLine line(baud, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
    if (!line.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    line.setEcho(true);
    line.start();

    PortSerial port;
    port.setObjectName(QStringLiteral("ps"));
    port.setAddress(line.path());
    port.setBaudRate(baud);
    port.start();
    if (!benchWaitFor([&] { return port.state() == PortSerial::StateOpen; }, 15000)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    CCTalk bus;
    bus.setObjectName(QStringLiteral("cc"));
    bus.setPollTime(1);
    QObject::connect(&port, &PortSerial::received, &bus, &CCTalk::read);
    QObject::connect(&bus, &CCTalk::sent, &port, &PortSerial::write);
    Device device;
    bus.masters.insert("3", &device);
    QEventLoop loop;
    QObject::connect(&device, &Device::done, &loop, &QEventLoop::quit);

    // The port reads only a while after it opens, and the reply to a frame written meanwhile waits for it: one
    // exchange before the clock starts, so that the start-up is not counted as time on the line.
    device.goal = 1;
    bus.writeTo(3, QByteArray(1, char(0xfe)));
    QTimer warmUp;
    warmUp.setSingleShot(true);
    QObject::connect(&warmUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    warmUp.start(15000);
    bus.startPoll();
    loop.exec();
    warmUp.stop();
    bus.stopPoll();
    if (device.replies != 1) {
        std::fprintf(stderr, "ccTalk: the first request was not answered\n");
        return 1;
    }
    device.replies = 0;
    device.goal = count;

    for (int i = 0; i < count; ++i)
        bus.writeTo(3, QByteArray(1, char(0xfe)));
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const FakeDeviceLine::Mark before = line.mark();
    const int answered = line.answered();
    QElapsedTimer timer;
    timer.start();
    // Where the time goes: from a frame to its whole reply (line, port and device), and from a reply to the next
    // frame (the layer's tick).
    qint64 lastSent = 0;
    qint64 lastReply = 0;
    qint64 waiting = 0;
    qint64 gaps = 0;
    QObject::connect(&bus, &CCTalk::sent, &bus, [&] {
        lastSent = timer.nsecsElapsed();
        if (lastReply)
            gaps += lastSent - lastReply;
    });
    QObject::connect(&bus, &CCTalk::received, &bus, [&] {
        lastReply = timer.nsecsElapsed();
        waiting += lastReply - lastSent;
    });
    bus.startPoll();
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    bus.stopPoll();

    if (device.replies != count) {
        std::fprintf(stderr, "ccTalk: %d of %d answered\n", device.replies, count);
        return 1;
    }
    const double wire = line.lineMsSince(before);
    const int exchanges = line.answered() - answered;
    std::printf(
        "ccTalk over a 9600 baud line: %d requests in %.0f ms, %.0f ms on the line; ratio %.2f (goal <= 1.20)\n", count,
        elapsed, wire, elapsed / wire);
    benchPrintFloor("  ", elapsed, wire, exchanges, roundTripMs);
    std::printf("  a frame to its reply: %.2f ms (%.2f ms on the line); a reply to the next frame: %.2f ms\n",
                double(waiting) / 1e6 / count, wire / count, double(gaps) / 1e6 / (count - 1));
    port.close();
    line.stop();
    return 0;
}

#include "cctalk.moc"
