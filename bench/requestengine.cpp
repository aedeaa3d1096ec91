// The request engine's own cost: the same requests, the same device answering at once in memory, once through
// the engine and once through a hand-written send-and-scan loop of the kind every driver used to carry. Prints
// both costs per request and their ratio. Costs are the thread's processor time, so that a loaded machine taking
// the processor away between two requests does not count.
#include "io/requestengine.h"
#include "benchload.h"
#include "core/clock.h"

#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The processor time of this thread, in nanoseconds.
qint64 threadNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// 0x01, length, sequence, payload, a 16-bit sum as four digits, 0x03: close to what fiscal printers speak.
QByteArray buildFrame(char sequence, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 9);
    frame.append(char(0x01));
    frame.append(char(0x20 + payload.size() + 2));
    frame.append(sequence);
    frame.append(payload);
    uint sum = 0;
    for (int i = 1; i < frame.size(); ++i)
        sum += uchar(frame.at(i));
    for (int shift = 12; shift >= 0; shift -= 4)
        frame.append(char(((sum >> shift) & 0x0F) + 0x30));
    frame.append(char(0x03));
    return frame;
}

bool checkFrame(const char *data, int size)
{
    uint sum = 0;
    for (int i = 1; i < size - 5; ++i)
        sum += uchar(data[i]);
    uint check = 0;
    for (int i = size - 5; i < size - 1; ++i)
        check = (check << 4) | (uchar(data[i]) & 0x0F);
    return (sum & 0xFFFF) == check;
}

// Frame length from its length byte, or 0 while incomplete, or -1 when it cannot be a frame.
int frameLength(const char *data, int size)
{
    if (size < 2)
        return 0;
    const int length = uchar(data[1]) - 0x20 + 6;
    if (length < 9)
        return -1;
    return size < length ? 0 : length;
}

// The device: checks the request and answers with the payload reversed under the same sequence number.
QByteArray answer(const QByteArray &request)
{
    if (request.size() < 9 || !checkFrame(request.constData(), request.size()))
        return QByteArray(1, 0x15);
    QByteArray payload = request.mid(3, request.size() - 8);
    std::reverse(payload.begin(), payload.end());
    return buildFrame(request.at(2), payload);
}

class Reader : public FrameReader
{
public:
    char expected = 0x20;
    int frameStart(const char *data, int size) const override
    {
        const void *found = std::memchr(data, 0x01, size_t(size));
        return found ? int(static_cast<const char *>(found) - data) : -1;
    }
    Scan scan(const char *data, int size, int &length) const override
    {
        const int n = frameLength(data, size);
        if (n < 0)
            return Garbage;
        length = n;
        return n == 0 ? More : Whole;
    }
    bool answers(const QByteArray &frame) override
    {
        return checkFrame(frame.constData(), frame.size()) && frame.at(2) == expected;
    }
};

// What a driver does without the engine: writes, buffers, scans for the frame, checks it, keeps a deadline.
class HandLoop : public QObject
{
    Q_OBJECT

public:
    char expected = 0x20;
    qint64 deadline = 0;
    bool waiting = false;
    QByteArray rx;
    QByteArray lastReply;
    int replies = 0;

    void send(const QByteArray &frame)
    {
        rx.resize(0);
        deadline = Clock::elapsed() + 1000;
        waiting = true;
        emit sent(frame);
    }

signals:
    void sent(QByteArray data);

public slots:
    void read(QByteArray data)
    {
        rx.append(data);
        while (waiting && !rx.isEmpty()) {
            const int start = rx.indexOf(char(0x01));
            if (start < 0) {
                rx.resize(0);
                break;
            }
            if (start > 0)
                rx.remove(0, start);
            const int n = frameLength(rx.constData(), rx.size());
            if (n == 0)
                break;
            if (n < 0) {
                rx.remove(0, 1);
                continue;
            }
            const QByteArray frame = rx.left(n);
            rx.remove(0, n);
            if (checkFrame(frame.constData(), n) && frame.at(2) == expected) {
                waiting = false;
                lastReply = frame;
                ++replies;
            }
        }
    }
};

char nextSequence(char s)
{
    return s >= 0x7E ? 0x20 : char(s + 1);
}

const QByteArray payload("31,1,Artikal 17,B,12.50*2.000");

qint64 runEngine(int count)
{
    Reader reader;
    RequestEngine engine(&reader);
    QObject::connect(&engine, &RequestEngine::sent, &engine,
                     [&engine](const QByteArray &bytes) { engine.read(answer(bytes)); });
    int replies = 0;
    engine.setHandler([&replies](RequestEngine::Outcome outcome, const QByteArray &) {
        if (outcome == RequestEngine::Done)
            ++replies;
    });
    RequestEngine::Request request;
    request.refuse = 0x15;
    request.busy = 0x16;
    request.timeoutMs = 1000;
    const qint64 start = threadNs();
    for (int i = 0; i < count; ++i) {
        request.bytes = buildFrame(reader.expected, payload);
        engine.send(request);
        reader.expected = nextSequence(reader.expected);
    }
    const qint64 ns = threadNs() - start;
    if (replies != count)
        std::fprintf(stderr, "engine: %d of %d answered\n", replies, count);
    return ns;
}

qint64 runHand(int count)
{
    HandLoop loop;
    QObject::connect(&loop, &HandLoop::sent, &loop, [&loop](const QByteArray &bytes) { loop.read(answer(bytes)); });
    const qint64 start = threadNs();
    for (int i = 0; i < count; ++i) {
        loop.send(buildFrame(loop.expected, payload));
        loop.expected = nextSequence(loop.expected);
    }
    const qint64 ns = threadNs() - start;
    if (loop.replies != count)
        std::fprintf(stderr, "hand loop: %d of %d answered\n", loop.replies, count);
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 200000;
    runEngine(count / 10);
    runHand(count / 10);
    // Best of several interleaved rounds, so that both see the same machine.
    qint64 engine = 0;
    qint64 hand = 0;
    for (int round = 0; round < 7; ++round) {
        const qint64 e = runEngine(count);
        const qint64 h = runHand(count);
        engine = round == 0 ? e : qMin(engine, e);
        hand = round == 0 ? h : qMin(hand, h);
    }
    std::printf("request engine: %.0f ns a request; hand-written loop: %.0f ns a request; ratio %.2f (goal <= 1.05); "
                "%s\n",
                double(engine) / count, double(hand) / count, double(engine) / double(hand), qPrintable(benchLoad()));
    return 0;
}

#include "requestengine.moc"
