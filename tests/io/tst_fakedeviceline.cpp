/*
 * Sends a bracketed request through RequestEngine and SerialPort to a device simulated behind
 * FakeDeviceLine, then checks the outcome, the reply and how often the device acted. Brackets
 * finds reply frames on the host side, while BracketDevice parses requests on the device side. The
 * second test skips the engine and talks to the line over a raw descriptor, to see the hangup and
 * the return of power. Once the line runs, the tests read the device's state through line.with().
 */
#include "fakedeviceline.h"
#include "io/ports/serial/serialport.h"
#include "io/requestengine.h"
#include "pseudoterminal.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A tiny protocol: a request is "[text]", the device answers "[=TEXT]" and counts what it carried out.
class Brackets : public FrameReader
{
public:
    int frameStart(const char *data, int size) const override
    {
        // Gives the offset of the first opening bracket: 3 for "x]\x01[=PING]", and -1 when there
        // is none.
        const void *found = std::memchr(data, '[', size_t(size));
        return found ? int(static_cast<const char *>(found) - data) : -1;
    }
    Scan scan(const char *data, int size, int &length) const override
    {
        // Searches at most 64 bytes, so "[=PING]" is Whole with length 7. Without a closing
        // bracket, 63 bytes still ask for More and 64 are Garbage, which keeps a lost bracket from
        // holding up the reader forever.
        const void *end = std::memchr(data, ']', size_t(qMin(size, 64)));
        if (!end)
            return size >= 64 ? Garbage : More;
        length = int(static_cast<const char *>(end) - data) + 1;
        return Whole;
    }
};

struct BracketDevice
{
    // Bytes not yet closed by a bracket stay here between calls, so a request split over several
    // reads is still recognised.
    QByteArray pending;
    QList<QByteArray> carriedOut;

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        pending.append(bytes);
        int end;
        while ((end = pending.indexOf(']')) >= 0) {
            // Searching backwards picks the nearest opening bracket: "[pi[ping]" carries out
            // "ping" and drops the broken start.
            const int start = pending.lastIndexOf('[', end);
            if (start >= 0) {
                const QByteArray text = pending.mid(start + 1, end - start - 1);
                carriedOut.append(text);
                out.append({ 0, "[=" + text.toUpper() + "]" });
            }
            // Done even when no opening bracket was found; otherwise the loop would find the same
            // closing bracket again and never end.
            pending.remove(0, end + 1);
        }
        return out;
    }
};

// Raw mode stops the terminal layer from echoing, translating bytes or waiting for a newline. The
// result is negative when the open failed; otherwise the caller closes it.
int openRaw(const QString &path)
{
    const int fd = PseudoTerminal::openEnd(path);
    termios t;
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

} // namespace

class tst_FakeDeviceLine : public QObject
{
    Q_OBJECT

private slots:
    void engineOverTheLine_data();
    void engineOverTheLine();
    void powerLoss();
};

void tst_FakeDeviceLine::engineOverTheLine_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("timeoutMs");
    // Enum values travel as int and are cast back in the test.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("carriedOut");

    const int answer = FakeDeviceLine::Answer;
    QTest::newRow("answer") << false << answer << 0 << false << 5000 << int(RequestEngine::Done) << 1;
    QTest::newRow("delayed answer") << false << answer << 300 << false << 5000 << int(RequestEngine::Done) << 1;
    QTest::newRow("echo on a single-wire bus") << true << answer << 0 << false << 5000 << int(RequestEngine::Done) << 1;
    QTest::newRow("garbage before the answer")
        << false << int(FakeDeviceLine::Garbage) << 0 << false << 5000 << int(RequestEngine::Done) << 1;
    // The device acted on the first copy: a protocol without repeat detection does it twice.
    QTest::newRow("reply lost after the device acted")
        << false << int(FakeDeviceLine::Lost) << 0 << false << 2000 << int(RequestEngine::Done) << 2;
    // Nothing is carried out and nothing comes back, so the short timeout only keeps the row
    // quick.
    QTest::newRow("silent device") << false << answer << 0 << true << 300 << int(RequestEngine::TimedOut) << 0;
}

void tst_FakeDeviceLine::engineOverTheLine()
{
    QFETCH(bool, echo);
    QFETCH(int, kind);
    QFETCH(int, delayMs);
    QFETCH(bool, silent);
    QFETCH(int, timeoutMs);
    QFETCH(int, outcome);
    QFETCH(int, carriedOut);

    // Declared before the line, so it is destroyed after it; the line's handler holds a reference
    // to it.
    BracketDevice device;
    FakeDeviceLine line(38400, [&device](const QByteArray &bytes) { return device.feed(bytes); });
    QVERIFY(line.isValid());
    line.setEcho(echo);
    line.setSilent(silent);
    line.addStep({ FakeDeviceLine::Kind(kind), delayMs, "x]\x01" });
    line.start();

    SerialPort port;
    port.setObjectName(QStringLiteral("port"));
    port.setAddress(line.path());
    port.setBaudRate(38400);
    port.start();
    Brackets reader;
    RequestEngine engine(&reader);
    // Both directions are joined before send(), or the first bytes would reach nobody.
    connect(&engine, &RequestEngine::sent, &port, &SerialPort::write);
    connect(&port, &SerialPort::received, &engine, &RequestEngine::read);
    QSignalSpy finished(&engine, &RequestEngine::finished);

    RequestEngine::Request request;
    request.bytes = "[ping]";
    // Has to agree with line.setEcho(), since the engine must know whether its own bytes come
    // back.
    request.echo = echo;
    request.timeoutMs = timeoutMs;
    // The one resend lets the lost-reply row end as Done, with the request carried out twice.
    request.resends = 1;
    QVERIFY(engine.send(request));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).value<RequestEngine::Outcome>(), RequestEngine::Outcome(outcome));
    if (outcome == RequestEngine::Done)
        QCOMPARE(finished.at(0).at(1).toByteArray(), QByteArray("[=PING]"));
    QCOMPARE(line.with([&device] { return device.carriedOut.size(); }), carriedOut);
    // The lost-reply row expects "[ping][ping]", one copy for each time the device acted.
    QCOMPARE(line.heard(), silent ? QByteArray() : QByteArray("[ping]").repeated(carriedOut));
}

void tst_FakeDeviceLine::powerLoss()
{
    BracketDevice device;
    FakeDeviceLine line(115200, [&device](const QByteArray &bytes) { return device.feed(bytes); });
    QVERIFY(line.isValid());
    line.start();

    int fd = openRaw(line.path());
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "[one]", 5) == 5);
    QCOMPARE(PseudoTerminal::readFor(fd, "[=ONE]"), QByteArray("[=ONE]"));

    line.powerOff();
    QVERIFY(!line.isPowered());
    pollfd p = { fd, POLLIN, 0 };
    QVERIFY(::poll(&p, 1, 5000) == 1);
    // poll() reports POLLHUP and POLLERR even though only POLLIN was requested.
    QVERIFY(p.revents & (POLLHUP | POLLERR));
    ::close(fd);

    line.powerOn();
    QVERIFY(line.isPowered());
    // The old descriptor saw the hangup, so the line is opened afresh by its path.
    fd = openRaw(line.path());
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "[two]", 5) == 5);
    QCOMPARE(PseudoTerminal::readFor(fd, "[=TWO]"), QByteArray("[=TWO]"));
    ::close(fd);
    // The device object outlives the power cycle, so both requests are in its list.
    QCOMPARE(line.with([&device] { return device.carriedOut; }), (QList<QByteArray> { "one", "two" }));
}

QTEST_GUILESS_MAIN(tst_FakeDeviceLine)
#include "tst_fakedeviceline.moc"
