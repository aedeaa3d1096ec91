/*
 * Checks a decoder that turns pulses on two pins into a bit count and a 32-bit value. The first
 * edge of a code starts a watchdog on both pins, further edges add bits, and the code is delivered
 * once both pins have timed out. Most tests use a recording client whose edges and timeouts are
 * injected by hand; the last one runs the real client library against a fake daemon, where
 * callbacks come from another thread.
 */
#include "fakepigpiod.h"
#include "recordingpigpio.h"

#include "parking/wiegand_if2.h"

#include <QMutex>
#include <QPair>
#include <QTest>

#include <memory>

namespace {

// Codes the decoder delivered, from whatever thread.
struct Codes
{
    // The returned function keeps a pointer to this object, so a Codes must outlive the decoder
    // that uses it. The tests declare it first, which makes it be destroyed last.
    Wiegand_if2::Callback callback()
    {
        return [this](int bits, uint32_t value) {
            QMutexLocker lock(&mutex);
            list.append(qMakePair(bits, value));
        };
    }
    // Returns a copy taken under the lock, so a test can inspect it while the decoder's thread
    // goes on appending.
    QList<QPair<int, uint32_t>> all() const
    {
        QMutexLocker lock(&mutex);
        return list;
    }
    // Mutable so that the const all() can lock it.
    mutable QMutex mutex;
    QList<QPair<int, uint32_t>> list;
};

// The bits as falling edges: 0 on the first pin, 1 on the second.
template<class Source> void send(Source &source, const QString &bits, unsigned gpio0, unsigned gpio1)
{
    for (const QChar bit : bits)
        source.pulse(bit == QLatin1Char('1') ? gpio1 : gpio0);
}

} // namespace

class TestWiegand_if2 : public QObject
{
    Q_OBJECT

private slots:
    void setUp()
    {
        RecordingPigpio client;
        Codes codes;
        Wiegand_if2 decoder(5, 6, codes.callback(), 25, nullptr, &client);
        // The pins are fully configured before the callbacks are registered, so no edge is
        // reported from a pin that is not set up yet. The first number after each name is the
        // connection handle, the second the pin.
        QCOMPARE(client.calls(),
                 (QStringList { "start ", "mode 0 5 0", "mode 0 6 0", "pull 0 5 2", "pull 0 6 2", "callback 0 5 2",
                                "callback 0 6 2" }));
    }

    void codes_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<int>("count");
        QTest::addColumn<uint>("value");
        QTest::newRow("26 bits") << "10110011100011110000111101" << 26 << uint(0x2CE3C3D);
        QTest::newRow("one 1") << "1" << 1 << 1u;
        QTest::newRow("one 0") << "0" << 1 << 0u;
        // The value keeps only the last 32 bits: the five leading ones are shifted out, and thirty
        // zeros with two ones leave 3. The count still reports all 37.
        QTest::newRow("37 bits keep the last 32") << "11111" + QString(30, QLatin1Char('0')) + "11" << 37 << 3u;
        QTest::newRow("40 ones") << QString(40, QLatin1Char('1')) << 40 << 0xFFFFFFFFu;
    }

    void codes()
    {
        QFETCH(QString, bits);
        QFETCH(int, count);
        QFETCH(uint, value);
        RecordingPigpio client;
        Codes codes;
        Wiegand_if2 decoder(5, 6, codes.callback(), 25, nullptr, &client);
        client.clear();
        send(client, bits, 5, 6);
        // Only the first edge arms the watchdogs; even 40 bits cause just these two calls.
        QCOMPARE(client.calls(), (QStringList { "watchdog 0 5 25", "watchdog 0 6 25" }));
        // One quiet pin is not the end of a code, since a long run of equal bits leaves the other
        // pin silent too. Nothing may be delivered until both have timed out.
        client.inject(5, PigpioClient::timeout);
        QVERIFY(codes.all().isEmpty());
        client.inject(6, PigpioClient::timeout);
        QCOMPARE(codes.all(), (QList<QPair<int, uint32_t>> { qMakePair(count, uint32_t(value)) }));
        // Delivery switches both watchdogs off with a time of 0; mid(2) skips the two calls that
        // armed them.
        QCOMPARE(client.calls().mid(2), (QStringList { "watchdog 0 5 0", "watchdog 0 6 0" }));
        // Idle again: a watchdog outside a code does nothing, the next edge starts a new code.
        client.inject(5, PigpioClient::timeout);
        client.inject(6, PigpioClient::timeout);
        QCOMPARE(codes.all().size(), 1);
        send(client, QStringLiteral("1"), 5, 6);
        // The pins time out in the opposite order this time, which must make no difference.
        client.inject(6, PigpioClient::timeout);
        client.inject(5, PigpioClient::timeout);
        QCOMPARE(codes.all().size(), 2);
        QCOMPARE(codes.all().at(1), qMakePair(1, uint32_t(1)));
    }

    // An edge after one pin went quiet makes it wait for that pin's watchdog again.
    void edgeAfterAWatchdog()
    {
        RecordingPigpio client;
        Codes codes;
        Wiegand_if2 decoder(5, 6, codes.callback(), 25, nullptr, &client);
        send(client, QStringLiteral("10"), 5, 6);
        client.inject(6, PigpioClient::timeout);
        send(client, QStringLiteral("1"), 5, 6);
        client.inject(5, PigpioClient::timeout);
        QVERIFY(codes.all().isEmpty());
        client.inject(6, PigpioClient::timeout);
        // The late edge joins the same code: bits 1, 0 and 1 give a count of 3 and the value 5.
        // The earlier timeout of pin 6 no longer counts, so a second one was needed.
        QCOMPARE(codes.all(), (QList<QPair<int, uint32_t>> { qMakePair(3, uint32_t(5)) }));
    }

    void cancelledDecoderIsNeverCalled()
    {
        RecordingPigpio client;
        Codes codes;
        auto decoder = std::make_unique<Wiegand_if2>(5, 6, codes.callback(), 25, nullptr, &client);
        decoder->cancel();
        send(client, QStringLiteral("101"), 5, 6);
        client.inject(5, PigpioClient::timeout);
        client.inject(6, PigpioClient::timeout);
        QVERIFY(codes.all().isEmpty());
        client.clear();
        decoder.reset();
        // The record was cleared after cancel(), so this shows the destructor alone: it closes the
        // connection and does not cancel the callbacks a second time.
        QCOMPARE(client.calls(), QStringList { "stop 0" });
    }

    void noDaemon()
    {
        RecordingPigpio client;
        // A negative result means no connection. The decoder must then leave the pins alone, and
        // its destructor, run at the end of the inner block, must not stop a handle it never got.
        client.startResult = -2003;
        Codes codes;
        {
            Wiegand_if2 decoder(5, 6, codes.callback(), 25, nullptr, &client);
        }
        QCOMPARE(client.calls(), QStringList { "start " });
    }

    // The real client library: edges and watchdogs come from the daemon's notify socket on the client's thread.
    void throughTheDaemon()
    {
        FakePigpiod daemon;
        QVERIFY(daemon.isValid());
        // The client library reads both variables when it connects, so they have to be set before
        // a decoder is made. They are removed at the end to keep later code away from this daemon.
        qputenv("PIGPIO_ADDR", "127.0.0.1");
        qputenv("PIGPIO_PORT", QByteArray::number(daemon.port()));
        Codes first;
        auto decoder = std::make_unique<Wiegand_if2>(5, 6, first.callback(), 25);
        QVERIFY(decoder->handle() >= 0);
        // Each of the two callbacks makes the client ask for notifications again with a wider pin
        // mask. Pulses wait for the second request, whose mask covers pins 5 and 6: 32 + 64 = 96.
        QTRY_COMPARE_WITH_TIMEOUT(daemon.commands(FakePigpiod::NotifyBegin).size(), 2, 60000);
        QCOMPARE(daemon.commands(FakePigpiod::NotifyBegin).last().p2, (1u << 5) | (1u << 6));
        QCOMPARE(daemon.commands(FakePigpiod::Pud).size(), 2);

        const QString bits = QStringLiteral("1") + QString(35, QLatin1Char('0')) + QStringLiteral("1");
        send(daemon, bits, 5, 6);
        // Seeing both watchdog commands proves that the decoder got the first edge, so the
        // timeouts that follow find a code in progress.
        QTRY_COMPARE_WITH_TIMEOUT(daemon.commands(FakePigpiod::Watchdog).size(), 2, 60000);
        QCOMPARE(daemon.commands(FakePigpiod::Watchdog).at(0).p2, 25u);
        daemon.watchdogTimeout(5);
        daemon.watchdogTimeout(6);
        QTRY_COMPARE_WITH_TIMEOUT(first.all().size(), 1, 60000);
        // Of the 37 bits the leading 1 falls outside the last 32, leaving 31 zeros and a final 1.
        QCOMPARE(first.all().at(0), qMakePair(37, uint32_t(1)));

        // Gone: its callbacks are cancelled and its connection closed; a decoder made after it still decodes.
        decoder.reset();
        Codes second;
        Wiegand_if2 next(7, 8, second.callback(), 25);
        const uint32_t nextBits = (1u << 7) | (1u << 8);
        // The daemon still remembers the requests of the first decoder, so the wait looks for the
        // mask of pins 7 and 8 and not just for another request.
        QTRY_VERIFY_WITH_TIMEOUT(!daemon.commands(FakePigpiod::NotifyBegin).isEmpty()
                                     && daemon.commands(FakePigpiod::NotifyBegin).last().p2 == nextBits,
                                 60000);
        // Pulses and timeouts on the old pins would complete a code if the destroyed decoder were
        // still registered. The first list must stay at one entry while the new decoder reads "11"
        // as 3.
        send(daemon, QStringLiteral("01"), 5, 6);
        send(daemon, QStringLiteral("11"), 7, 8);
        daemon.watchdogTimeout(5);
        daemon.watchdogTimeout(6);
        daemon.watchdogTimeout(7);
        daemon.watchdogTimeout(8);
        QTRY_COMPARE_WITH_TIMEOUT(second.all().size(), 1, 60000);
        QCOMPARE(second.all().at(0), qMakePair(2, uint32_t(3)));
        QCOMPARE(first.all().size(), 1);
        qunsetenv("PIGPIO_ADDR");
        qunsetenv("PIGPIO_PORT");
    }
};

QTEST_GUILESS_MAIN(TestWiegand_if2)
#include "tst_wiegand_if2.moc"
