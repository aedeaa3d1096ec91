/*
 * Drives RequestEngine through whole exchanges without a real line: a test answers from the sent
 * signal or calls read() itself and, where time matters, moves Clock by hand and calls poll(), so
 * that deadlines fall at exact milliseconds. TestReader supplies the framing: where a frame
 * starts, whether it is complete and whether it answers the request. The end of a request comes
 * back through the handler and the finished signal. As answers can arrive inside send(), handlers
 * and spies have to be in place before the request goes out. One test leaves the deadlines to the
 * engine's own timer.
 */
#include "core/clock.h"
#include "io/requestengine.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace {

// A small protocol for the tests: 0x02, the payload's length, the payload, the XOR of the payload.
QByteArray frame(const QByteArray &payload)
{
    // The sum of an empty payload is 0, so the shortest frame has three bytes. frame("OK") is 02
    // 02 4F 4B 04 in hex, since 4F ^ 4B = 04; the tests cut and damage it at known positions.
    char sum = 0;
    for (const char c : payload)
        sum = char(sum ^ c);
    // The length has a single byte, so a payload has to stay within 255 bytes to be described
    // correctly, and within maxPayload for scan() to accept it.
    return QByteArray(1, 0x02) + char(payload.size()) + payload + sum;
}

// Framing rules for the engine, plus a record of what it handed over. scan() judges by the length
// alone and leaves the checksum to answers(), so a damaged frame still counts as whole and is then
// turned down.
class TestReader : public FrameReader
{
public:
    // Longest payload scan() believes. A length byte above it, such as FF (255), marks a false
    // frame start; otherwise scan() would ask for 258 bytes.
    int maxPayload = 200;
    int rejected = 0;
    // How often the engine reported that the bytes in the echo's place were not the echo.
    int notEchoes = 0;
    // Appended in the order of the calls, so comparing the whole run shows a byte that was lost,
    // doubled or moved.
    QByteArray skippedBytes;

    int frameStart(const char *data, int size) const override
    {
        // memchr gives null when there is no 02. That becomes -1, because offset 0 is a valid hit.
        const void *found = std::memchr(data, 0x02, size_t(size));
        return found ? int(static_cast<const char *>(found) - data) : -1;
    }
    Scan scan(const char *data, int size, int &length) const override
    {
        // The length byte is the second one; until it has come, length is left untouched.
        if (size < 2)
            return More;
        // Read through uchar, since a signed char would turn FF into -1, which passes the limit
        // below and gives a length of 2.
        const int payload = uchar(data[1]);
        if (payload > maxPayload)
            return Garbage;
        // Start byte, length byte and checksum add three, so a length byte of 2 gives 5. The value
        // is filled in for More as well as for Whole.
        length = payload + 3;
        return size < length ? More : Whole;
    }
    bool answers(const QByteArray &f) override
    {
        // Sums the payload alone, from index 2 up to the checksum in the last byte. A three-byte
        // frame skips the loop and has to carry 0. scan() calls nothing shorter than three bytes
        // whole, so a frame it accepted has a last index to read.
        char sum = 0;
        for (int i = 2; i < f.size() - 1; ++i)
            sum = char(sum ^ f.at(i));
        if (sum == f.at(f.size() - 1))
            return true;
        ++rejected;
        return false;
    }
    void skipped(const char *data, int size) override { skippedBytes.append(data, size); }
    void notEcho() override { ++notEchoes; }
};

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)

class tst_RequestEngine : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, so a clock set by one does not carry over
    // into the next.
    void cleanup() { Clock::reset(); }

    void exchange_data();
    void exchange();
    void idleTraffic();
    void deadlineFromTheEnginesTimer();
    void receivedBytesAcrossAResend_data();
    void receivedBytesAcrossAResend();
    void deadlineOnlyAtTheOwnersSteps();
    void deadlineOnTheTimeOfDay();
    void strayBytes_data();
    void strayBytes();
    void pendingBytesTakenOut();
    void echoOrReply_data();
    void echoOrReply();
    void replyWindow_data();
    void replyWindow();
};

// A row holds the request's settings, the line's answers in the order of the writes, and the
// expected end. In ack, refuse and busy, -1 stands for no such byte. exchange() uses a timeoutMs
// of 1000 and a busyMs of 3000, which is where the endMs values come from.
void tst_RequestEngine::exchange_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<int>("ack");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<int>("refuse");
    QTest::addColumn<int>("busy");
    QTest::addColumn<int>("resends");
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("chunk");
    // What the line gives back after each write, "@E" standing for the echo of the request and "@X" for a
    // garbled echo.
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<int>("warnings");

    const QByteArray ok = frame("OK");
    // Index 4 is the checksum of the five-byte frame. It changes from 04 to 78, so scan() still
    // calls the frame whole and answers() turns it down.
    const QByteArray bad = frame("OK").replace(4, 1, "x");
    // The length byte 50 (hex) announces 80 payload bytes, a frame of 83, while only 42 bytes are
    // given. Under a buffer limit of 32 such a frame can never be completed.
    const QByteArray longFrame = QByteArray("\x02\x50", 2) + QByteArray(40, 'a');
    const int d = RequestEngine::Done;
    const int r = RequestEngine::Refused;
    const int t = RequestEngine::TimedOut;
    using L = QList<QByteArray>;

    QTest::newRow("reply") << false << -1 << true << -1 << -1 << 0 << false << 4096 << 0 << L { ok } << d << ok << 1
                           << 0 << 0;
    QTest::newRow("echo, then the reply")
        << true << -1 << true << -1 << -1 << 0 << false << 4096 << 0 << L { "@E" + ok } << d << ok << 1 << 0 << 0;
    QTest::newRow("echo and reply byte by byte")
        << true << -1 << true << -1 << -1 << 0 << false << 4096 << 1 << L { "@E" + ok } << d << ok << 1 << 0 << 0;
    // The reply differs from the request's bytes, so it fails as an echo and is not taken as the
    // reply either. The attempt runs on to its deadline at 1000.
    QTest::newRow("no echo on a single-wire bus")
        << true << -1 << true << -1 << -1 << 0 << false << 4096 << 0 << L { ok } << t << QByteArray() << 1 << 1000 << 0;
    // A wrong echo does not cut the attempt short: the second write comes at the deadline, so the
    // good answer falls at 1000.
    QTest::newRow("garbled echo, sent again") << true << -1 << true << -1 << -1 << 1 << false << 4096 << 0
                                              << L { "@X" + ok, "@E" + ok } << d << ok << 2 << 1000 << 0;
    QTest::newRow("acknowledge, then the reply")
        << false << 6 << true << -1 << -1 << 0 << false << 4096 << 0 << L { "\x06" + ok } << d << ok << 1 << 0 << 0;
    QTest::newRow("acknowledge only") << false << 6 << false << -1 << -1 << 0 << false << 4096 << 0 << L { "\x06" } << d
                                      << QByteArray() << 1 << 0 << 0;
    QTest::newRow("echo and acknowledge") << true << 6 << false << -1 << -1 << 0 << false << 4096 << 0 << L { "@E\x06" }
                                          << d << QByteArray() << 1 << 0 << 0;
    // While an acknowledge is awaited, a different byte refuses the request even though refuse is
    // -1. A refusal is final, so the three resends stay unused, and the byte itself is the result.
    QTest::newRow("another byte instead of the acknowledge")
        << false << 6 << true << -1 << -1 << 3 << false << 4096 << 0 << L { "\x15" + ok } << r << QByteArray("\x15")
        << 1 << 0 << 0;
    QTest::newRow("refusing byte while the reply is awaited")
        << false << -1 << true << 0x15 << -1 << 3 << false << 4096 << 0 << L { "\x15" } << r << QByteArray("\x15") << 1
        << 0 << 0;
    QTest::newRow("lost reply, sent again")
        << false << -1 << true << -1 << -1 << 2 << false << 4096 << 0 << L { "", ok } << d << ok << 2 << 1000 << 0;
    // One resend makes two writes, each with a full timeout: the first ends at 1000, the second at
    // 2000.
    QTest::newRow("lost replies past the resends") << false << -1 << true << -1 << -1 << 1 << false << 4096 << 0
                                                   << L { "", "" } << t << QByteArray() << 2 << 2000 << 0;
    // 13 is neither the refusing byte nor the busy byte of this row, so it is passed over like the
    // letters.
    QTest::newRow("garbage before a frame") << false << -1 << true << 0x15 << 0x16 << 0 << false << 4096 << 0
                                            << L { "zz\x13" + ok } << d << ok << 1 << 0 << 0;
    QTest::newRow("frame split over chunks")
        << false << -1 << true << -1 << -1 << 0 << false << 4096 << 1 << L { ok } << d << ok << 1 << 0 << 0;
    // FF announces 255 payload bytes, above maxPayload, so scan() says Garbage and the search has
    // to go on to the next 02.
    QTest::newRow("false frame start before the frame") << false << -1 << true << -1 << -1 << 0 << false << 4096 << 0
                                                        << L { "\x02\xff" + ok } << d << ok << 1 << 0 << 0;
    // A whole frame that answers() turns down does not end the request. The good one comes with
    // the second write, after the deadline at 1000.
    QTest::newRow("frame that is not the answer, sent again")
        << false << -1 << true << -1 << -1 << 1 << false << 4096 << 0 << L { bad, ok } << d << ok << 2 << 1000 << 0;
    QTest::newRow("over-long frames dropped with one warning")
        << false << -1 << true << -1 << -1 << 0 << false << 32 << 0 << L { longFrame + longFrame + ok } << d << ok << 1
        << 0 << 1;
    // In chunks of 5 the limit of 32 is passed by the seventh, at 35 bytes, and the rest of the
    // same frame still trickles in afterwards. That rest must bring no second warning.
    QTest::newRow("over-long frame arriving in pieces")
        << false << -1 << true << -1 << -1 << 0 << false << 32 << 5 << L { longFrame + ok } << d << ok << 1 << 0 << 1;
    // The busy byte comes at 0 and moves the deadline to 3000, the value of busyMs; without it the
    // request would end at 1000.
    QTest::newRow("busy byte moves the deadline") << false << -1 << true << -1 << 0x16 << 0 << false << 4096 << 0
                                                  << L { "\x16" } << t << QByteArray() << 1 << 3000 << 0;
    QTest::newRow("busy, then the reply")
        << false << -1 << true << -1 << 0x16 << 0 << false << 4096 << 0 << L { "\x16" + ok } << d << ok << 1 << 0 << 0;
    QTest::newRow("busy while the acknowledge is awaited") << false << 6 << true << -1 << 0x16 << 0 << false << 4096
                                                           << 0 << L { "\x16\x06" + ok } << d << ok << 1 << 0 << 0;
    // The line gives 02 02 4F 16 4B 04. Read as data, 16 would be payload and 4B the checksum, but
    // 4F ^ 16 is 59, so the reply would be lost. With control bytes allowed anywhere, 16 is taken
    // out and the frame closes up again.
    QTest::newRow("busy byte inside a frame taken out")
        << false << -1 << true << 0x15 << 0x16 << 0 << true << 4096 << 0 << L { ok.left(3) + "\x16" + ok.mid(3) } << d
        << ok << 1 << 0 << 0;
    // The same cut with the refusing byte ends the request at once, and the half frame before it
    // is not part of the result.
    QTest::newRow("refusing byte inside a frame")
        << false << -1 << true << 0x15 << 0x16 << 0 << true << 4096 << 0 << L { ok.left(3) + "\x15" + ok.mid(3) } << r
        << QByteArray("\x15") << 1 << 0 << 0;
}

void tst_RequestEngine::exchange()
{
    QFETCH(bool, echo);
    QFETCH(int, ack);
    QFETCH(bool, reply);
    QFETCH(int, refuse);
    QFETCH(int, busy);
    QFETCH(int, resends);
    QFETCH(bool, anywhere);
    QFETCH(int, limit);
    QFETCH(int, chunk);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, outcome);
    QFETCH(QByteArray, result);
    QFETCH(int, sends);
    QFETCH(int, endMs);
    QFETCH(int, warnings);

    qint64 now = 0;
    Clock::setElapsed(now);
    LogCapture log;
    TestReader reader;
    RequestEngine engine(&reader);
    // The warning counted at the end is looked up with this name in front, so the name has to be
    // set.
    engine.setObjectName(QStringLiteral("engine"));
    engine.setBufferLimit(limit);
    engine.setControlAnywhere(anywhere);

    RequestEngine::Request request;
    request.bytes = frame("Q1");
    request.echo = echo;
    request.ack = ack;
    request.reply = reply;
    request.refuse = refuse;
    request.busy = busy;
    request.busyMs = 3000;
    request.timeoutMs = 1000;
    request.resends = resends;

    // The line: answers each write at once, in chunks of the row's size.
    QList<QByteArray> written;
    // The slot is called directly, so these read() calls run inside send() or poll(), before the
    // write has returned to its caller. Past the end of the list answers.value() gives an empty
    // array, which means that the line stays silent.
    connect(&engine, &RequestEngine::sent, &engine, [&](const QByteArray &bytes) {
        written.append(bytes);
        QByteArray answer = answers.value(written.size() - 1);
        QByteArray garbled = bytes;
        // Changes one bit of the last byte, so the length and the earlier bytes still match the
        // request: the checksum 60 of frame("Q1") becomes 20.
        garbled[garbled.size() - 1] = char(garbled.at(garbled.size() - 1) ^ 0x40);
        answer.replace("@E", bytes).replace("@X", garbled);
        const int step = chunk > 0 ? chunk : qMax(answer.size(), 1);
        for (int i = 0; i < answer.size(); i += step)
            engine.read(answer.mid(i, step));
    });
    QList<int> outcomes;
    QByteArray got;
    qint64 endedAt = -1;
    engine.setHandler([&](RequestEngine::Outcome o, const QByteArray &frame) {
        outcomes.append(o);
        got = frame;
        // Taken from the frozen clock, so a request answered within send() ends at exactly 0.
        endedAt = Clock::elapsed();
    });
    QSignalSpy finished(&engine, &RequestEngine::finished);

    QVERIFY(engine.send(request));
    // Steps of half a timeout: the poll at 500 must change nothing, and the one at 1000 reaches
    // the deadline. The guard gives up after 100 steps, so a request that never ends fails the
    // checks below instead of hanging the test.
    for (int guard = 0; engine.isBusy() && guard < 100; ++guard) {
        now += 500;
        Clock::setElapsed(now);
        engine.poll();
    }

    // Kept as a list, so that an outcome reported twice fails as well as a wrong one.
    QCOMPARE(outcomes, QList<int> { outcome });
    QCOMPARE(got, result);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<RequestEngine::Outcome>(), RequestEngine::Outcome(outcome));
    QCOMPARE(finished.at(0).at(1).toByteArray(), result);
    QCOMPARE(written.size(), sends);
    // A resend has to repeat the request byte for byte.
    for (const QByteArray &copy : qAsConst(written))
        QCOMPARE(copy, request.bytes);
    QCOMPARE(endedAt, qint64(endMs));
    QCOMPARE(log.count(QStringLiteral("engine Prijemni bafer pun"), QtWarningMsg), warnings);
    QVERIFY(!engine.isBusy());
}

// Takes one engine through idle, busy, cancelled and chained states in turn. The spies' counts add
// up from step to step, so moving a step changes the numbers expected after it.
void tst_RequestEngine::idleTraffic()
{
    Clock::setElapsed(0);
    TestReader reader;
    RequestEngine engine(&reader);
    QSignalSpy unsolicited(&engine, &RequestEngine::unsolicited);
    QSignalSpy sent(&engine, &RequestEngine::sent);
    QSignalSpy received(&engine, &RequestEngine::received);

    // Frames without a request reach the driver as events; stray bytes are dropped.
    engine.read("ab" + frame("EV") + "c");
    QCOMPARE(unsolicited.count(), 1);
    QCOMPARE(unsolicited.at(0).at(0).toByteArray(), frame("EV"));
    // The chunk is reported once as a whole, with the stray bytes and the frame together.
    QCOMPARE(received.count(), 1);

    // A listener that comes and goes leaves the others served.
    {
        // The spy is destroyed at the closing brace, which disconnects it while the outer one
        // stays connected.
        QSignalSpy passing(&engine, &RequestEngine::received);
    }
    engine.read("x");
    QCOMPARE(received.count(), 2);

    // Raw bytes pass through as they are.
    engine.write("raw");
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("raw"));

    // One request in flight: a second is refused and nothing goes out for it.
    RequestEngine::Request first;
    first.bytes = frame("A");
    QVERIFY(engine.send(first));
    RequestEngine::Request second;
    second.bytes = frame("B");
    QVERIFY(!engine.send(second));
    QCOMPARE(sent.count(), 2);
    // The refused send() must not overwrite the request in flight either.
    QCOMPARE(engine.request().bytes, frame("A"));

    // A request that awaits nothing is done once written.
    engine.cancel();
    // Made after cancel(), so it counts from the next request on.
    QSignalSpy finished(&engine, &RequestEngine::finished);
    RequestEngine::Request fire;
    fire.bytes = "go";
    fire.reply = false;
    QVERIFY(engine.send(fire));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<RequestEngine::Outcome>(), RequestEngine::Done);
    QVERIFY(!engine.isBusy());

    // A driver that sends the next request from finished() while the line answers at once.
    int done = 0;
    // Two frames in one read: the first ends the request, and the second is still unread when
    // finished is raised.
    connect(&engine, &RequestEngine::sent, &engine, [&](const QByteArray &bytes) {
        if (bytes.startsWith('\x02'))
            engine.read(frame("R") + frame("late"));
    });
    connect(&engine, &RequestEngine::finished, &engine, [&](RequestEngine::Outcome o, const QByteArray &reply) {
        // ++done stands last, so it counts good replies alone. The reply to C makes it 1 and sends
        // N, the next makes it 2 and sends N again, and the third makes it 3 and stops the chain.
        // These calls nest inside the first send().
        if (o == RequestEngine::Done && reply == frame("R") && ++done < 3) {
            RequestEngine::Request next;
            next.bytes = frame("N");
            QVERIFY(engine.send(next));
        }
    });
    unsolicited.clear();
    RequestEngine::Request chained;
    chained.bytes = frame("C");
    QVERIFY(engine.send(chained));
    QCOMPARE(done, 3);
    QVERIFY(!engine.isBusy());
    // Only the last request's extra frame outlives a request: those before went with the next write.
    QCOMPARE(unsolicited.count(), 1);

    // After an attempt with a garbled echo has timed out, the line is read again.
    RequestEngine bus(&reader);
    QSignalSpy events(&bus, &RequestEngine::unsolicited);
    RequestEngine::Request echoed;
    echoed.bytes = frame("E");
    echoed.echo = true;
    QVERIFY(bus.send(echoed));
    // Begins like the four-byte echo and then differs. Left in the buffer, 02 7A would announce
    // 122 payload bytes and swallow the event that follows.
    bus.read("\x02zz");
    Clock::setElapsed(echoed.timeoutMs);
    bus.poll();
    QVERIFY(!bus.isBusy());
    bus.read(frame("EV"));
    QCOMPARE(events.count(), 1);
}

void tst_RequestEngine::deadlineFromTheEnginesTimer()
{
    Clock::setElapsed(0);
    TestReader reader;
    RequestEngine engine(&reader);
    // Real ticks every 5 ms against a clock that stands still: the timer decides when the engine
    // looks, and Clock decides whether the deadline has come.
    engine.setTick(5);
    QSignalSpy finished(&engine, &RequestEngine::finished);
    QSignalSpy resent(&engine, &RequestEngine::resent);
    RequestEngine::Request request;
    request.bytes = frame("Q");
    request.timeoutMs = 1000;
    request.resends = 1;
    QVERIFY(engine.send(request));
    // The frozen clock has not reached the deadline: the ticks change nothing.
    QVERIFY(!finished.wait(100));
    QCOMPARE(resent.count(), 0);
    Clock::setElapsed(1000);
    // The 60000 is an upper bound for a slow machine; wait() returns as soon as the signal comes.
    QVERIFY(resent.wait(60000));
    // The argument numbers the attempts with the first write as 1, so the first resend reports 2.
    QCOMPARE(resent.at(0).at(0).toInt(), 2);
    Clock::setElapsed(2000);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).value<RequestEngine::Outcome>(), RequestEngine::TimedOut);
}

void tst_RequestEngine::receivedBytesAcrossAResend_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("outcome");
    QTest::newRow("kept: the frame split around the resend completes") << true << int(RequestEngine::Done);
    QTest::newRow("dropped: the rest is no frame") << false << int(RequestEngine::TimedOut);
}

void tst_RequestEngine::receivedBytesAcrossAResend()
{
    QFETCH(bool, keep);
    QFETCH(int, outcome);
    qint64 now = 0;
    Clock::setElapsed(now);
    TestReader reader;
    RequestEngine engine(&reader);
    engine.setKeepReceived(keep);
    // Cut after three bytes this gives 02 02 4F and 4B 04. Joined they are the whole frame; the
    // second part alone holds no 02, so frameStart() finds nothing in it.
    const QByteArray ok = frame("OK");
    int writes = 0;
    connect(&engine, &RequestEngine::sent, &engine, [&](const QByteArray &) {
        ++writes;
        // The first half of the reply comes late, the rest after the request went out again.
        engine.read(writes == 1 ? ok.left(3) : ok.mid(3));
    });
    QList<int> outcomes;
    QByteArray got;
    engine.setHandler([&](RequestEngine::Outcome o, const QByteArray &reply) {
        outcomes.append(o);
        got = reply;
    });
    RequestEngine::Request request;
    request.bytes = frame("Q1");
    request.timeoutMs = 1000;
    request.resends = 1;
    QVERIFY(engine.send(request));
    // One step per timeout. The poll at 1000 resends, and with the first part kept the reply
    // completes inside it; otherwise the poll at 2000 ends the request.
    for (int guard = 0; engine.isBusy() && guard < 10; ++guard) {
        now += 1000;
        Clock::setElapsed(now);
        engine.poll();
    }
    QCOMPARE(writes, 2);
    QCOMPARE(outcomes, QList<int> { outcome });
    QCOMPARE(got, keep ? ok : QByteArray());
}

// Without a tick of its own the engine never resends by itself: the owner's step decides when.
void tst_RequestEngine::deadlineOnlyAtTheOwnersSteps()
{
    Clock::setElapsed(0);
    TestReader reader;
    RequestEngine engine(&reader);
    engine.setTick(0);
    QSignalSpy resent(&engine, &RequestEngine::resent);
    RequestEngine::Request request;
    request.bytes = frame("Q");
    request.timeoutMs = 10;
    request.resends = 1;
    QVERIFY(engine.send(request));
    // Far past the deadline of 10 ms. The wait below runs the event loop for 200 ms, time enough
    // for a timer of the engine's own to show itself.
    Clock::setElapsed(1000);
    QVERIFY(!resent.wait(200));
    engine.poll();
    QCOMPARE(resent.count(), 1);
}

// Deadlines on the time of day follow Clock::now, whatever the steady clock does.
void tst_RequestEngine::deadlineOnTheTimeOfDay()
{
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));
    Clock::setNow(start);
    Clock::setElapsed(0);
    TestReader reader;
    RequestEngine engine(&reader);
    engine.setTick(0);
    engine.setDeadlineClock(RequestEngine::TimeOfDay);
    QSignalSpy resent(&engine, &RequestEngine::resent);
    RequestEngine::Request request;
    request.bytes = frame("Q");
    request.timeoutMs = 300;
    request.resends = 1;
    QVERIFY(engine.send(request));
    // Puts the steady clock 100 seconds ahead, well beyond the timeout of 300 ms, so a deadline
    // measured on it would fire at the first poll.
    Clock::setElapsed(100000);
    // The deadline counts as reached at its exact millisecond: nothing at 299, the resend at 300.
    Clock::setNow(start.addMSecs(299));
    engine.poll();
    QCOMPARE(resent.count(), 0);
    Clock::setNow(start.addMSecs(300));
    engine.poll();
    QCOMPARE(resent.count(), 1);
}

void tst_RequestEngine::strayBytes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<bool>("answered");
    const QByteArray ok = frame("OK");
    // The explicit size is needed because a plain string would end at the zero byte.
    QTest::newRow("before the reply") << QByteArray("\x00\x01", 2) + ok << QByteArray("\x00\x01", 2) << true;
    QTest::newRow("after the reply") << ok + QByteArray("\x05") << QByteArray("\x05") << true;
    QTest::newRow("no frame at all") << QByteArray("\x07\x08\x09") << QByteArray("\x07\x08\x09") << false;
    QTest::newRow("none") << ok << QByteArray() << true;
}

// Every byte dropped outside a frame reaches the reader once, in order.
void tst_RequestEngine::strayBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, stray);
    QFETCH(bool, answered);
    TestReader reader;
    RequestEngine engine(&reader);
    RequestEngine::Request request;
    request.bytes = frame("Q");
    QVERIFY(engine.send(request));
    engine.read(line);
    QCOMPARE(reader.skippedBytes, stray);
    // Stray bytes neither answer nor end the request: without a frame it stays in flight.
    QCOMPARE(engine.isBusy(), !answered);
}

// A partly received frame taken out is gone: its rest is stray bytes, not a reply.
void tst_RequestEngine::pendingBytesTakenOut()
{
    TestReader reader;
    RequestEngine engine(&reader);
    engine.setKeepReceived(true);
    RequestEngine::Request request;
    request.bytes = frame("Q");
    QVERIFY(engine.send(request));
    const QByteArray ok = frame("OK");
    engine.read(ok.left(3));
    // The three bytes wait as an unfinished frame. Taking them empties the buffer, so the second
    // call gets nothing, and they are not reported through skipped() either.
    QCOMPARE(engine.takePending(), ok.left(3));
    QCOMPARE(engine.takePending(), QByteArray());
    engine.read(ok.mid(3));
    QVERIFY(engine.isBusy());
    QCOMPARE(reader.skippedBytes, ok.mid(3));
}

void tst_RequestEngine::echoOrReply_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("notEchoes");
    // The request is frame("Q1"), five bytes.
    const QByteArray request = frame("Q1");
    // Seven bytes against the request's five: when the comparison fails, the reply is still
    // incomplete, and the bytes held so far have to be read together with the two that follow.
    const QByteArray ok = frame("OKAY");
    QTest::newRow("echo, then the reply") << request + ok << 0 << int(RequestEngine::Done) << ok << 0;
    QTest::newRow("echo and reply byte by byte") << request + ok << 1 << int(RequestEngine::Done) << ok << 0;
    QTest::newRow("no echo: the bytes are the reply") << ok << 0 << int(RequestEngine::Done) << ok << 1;
    QTest::newRow("no echo, byte by byte") << ok << 1 << int(RequestEngine::Done) << ok << 1;
    // Not compared before five bytes have come, so never read as a reply.
    QTest::newRow("reply shorter than the request")
        << frame("R") << 0 << int(RequestEngine::TimedOut) << QByteArray() << 0;
    // What came in the echo's place is the reply, even when it is a frame of its own.
    QTest::newRow("differing echo read as the reply")
        << frame("Q2") + ok << 0 << int(RequestEngine::Done) << frame("Q2") << 1;
}

// A line that may give back no echo: what stands in its place is read as the reply, once it is as long as the
// request.
void tst_RequestEngine::echoOrReply()
{
    QFETCH(QByteArray, line);
    QFETCH(int, chunk);
    QFETCH(int, outcome);
    QFETCH(QByteArray, result);
    QFETCH(int, notEchoes);
    Clock::setElapsed(0);
    TestReader reader;
    RequestEngine engine(&reader);
    engine.setTick(0);
    // Without this setting a wrong echo costs the whole attempt, as the rows of exchange() show.
    engine.setEchoMismatchIsReply(true);
    QList<int> outcomes;
    QByteArray got;
    engine.setHandler([&](RequestEngine::Outcome o, const QByteArray &frame) {
        outcomes.append(o);
        got = frame;
    });
    RequestEngine::Request request;
    request.bytes = frame("Q1");
    request.echo = true;
    QVERIFY(engine.send(request));
    // A chunk of 0 hands over the whole line in one read().
    const int step = chunk > 0 ? chunk : line.size();
    for (int i = 0; i < line.size(); i += step)
        engine.read(line.mid(i, step));
    // Brings the deadline in each row. Where the reply has already come the engine is idle, and
    // this poll must add no second outcome.
    Clock::setElapsed(request.timeoutMs);
    engine.poll();
    QCOMPARE(outcomes, QList<int> { outcome });
    QCOMPARE(got, result);
    QCOMPARE(reader.notEchoes, notEchoes);
}

void tst_RequestEngine::replyWindow_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray request = frame("P");
    QTest::newRow("after the echo") << true << false << request + "\x03\x07" << QByteArray("\x03\x07");
    QTest::newRow("a frame in the window stays unread") << true << false << request + frame("OK") << frame("OK");
    QTest::newRow("control bytes kept too")
        << false << true << QByteArray("\x15\x03\x16") << QByteArray("\x15\x03\x16");
    QTest::newRow("nothing came") << true << false << request << QByteArray();
}

// A request answered by many devices at once keeps every byte until the driver ends it, or its deadline does.
void tst_RequestEngine::replyWindow()
{
    QFETCH(bool, echo);
    QFETCH(bool, anywhere);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, kept);
    Clock::setElapsed(0);
    TestReader reader;
    RequestEngine engine(&reader);
    engine.setTick(0);
    engine.setControlAnywhere(anywhere);
    QSignalSpy finished(&engine, &RequestEngine::finished);
    QSignalSpy unsolicited(&engine, &RequestEngine::unsolicited);
    RequestEngine::Request request;
    request.bytes = frame("P");
    request.echo = echo;
    request.reply = false;
    // With reply off and window on, what follows the echo is collected as it is: a whole frame is
    // neither taken as the reply nor raised as an event.
    request.window = true;
    // Both bytes are set so that the row with 15 and 16 shows them losing their meaning inside the
    // window, even when control bytes are allowed anywhere.
    request.refuse = 0x15;
    request.busy = 0x16;
    QVERIFY(engine.send(request));
    engine.read(line);
    QCOMPARE(engine.stage(), RequestEngine::Window);
    // The echo has been used up and is not among these bytes. pending() looks without removing, so
    // takePending() below still gets the same ones.
    QCOMPARE(engine.pending(), kept);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(unsolicited.count(), 0);

    // Ended by the driver: the bytes are its, and the engine is free.
    QCOMPARE(engine.takePending(), kept);
    // Frees the engine without raising finished, unlike a deadline.
    engine.cancel();
    QVERIFY(!engine.isBusy());
    QCOMPARE(finished.count(), 0);

    // Left open, it times out like any other request.
    QVERIFY(engine.send(request));
    engine.read(line);
    Clock::setElapsed(request.timeoutMs);
    engine.poll();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<RequestEngine::Outcome>(), RequestEngine::TimedOut);
}

QTEST_GUILESS_MAIN(tst_RequestEngine)
#include "tst_requestengine.moc"
