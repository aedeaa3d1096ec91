/*
 * Checks the payload codec without any socket: encoding, decoding under a size bound, and the
 * shortened, masked text meant for logs. The tables build messages from announce(), which writes a
 * length of choice, and stream(), which gives a zlib stream without its length, so that the two
 * can disagree. Decoding reports through both its result and a status; the status is what tells a
 * refused message from a valid empty one.
 */
#include "io/ports/websocket/websocketpayload.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

// Lets the status travel in a test data column, which stores values as meta types.
Q_DECLARE_METATYPE(WebSocketPayload::Status)

static QByteArray announce(quint32 size, const QByteArray &rest = QByteArray())
{
    QByteArray head(4, '\0');
    // Big-endian, as qCompress writes it: announce(5) starts with 00 00 00 05.
    qToBigEndian(size, head.data());
    return head + rest;
}

// A zlib stream of the bytes, without the length in front.
static QByteArray stream(const QByteArray &data)
{
    return qCompress(data).mid(4);
}

static QByteArray noise(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char &c : data)
        c = char(generator.bounded(256));
    return data;
}

class TestWebSocketPayload : public QObject
{
    Q_OBJECT

private slots:
    void encodeForm()
    {
        const QByteArray abc = WebSocketPayload::encode("abc");
        QCOMPARE(abc.left(4), QByteArray::fromHex("00000003"));
        QCOMPARE(abc.mid(4, 2), QByteArray::fromHex("789c")); // zlib header, default level
        QCOMPARE(qUncompress(abc), QByteArray("abc"));
        QCOMPARE(WebSocketPayload::encode(QByteArray()), QByteArray::fromHex("00000000"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("{\"card\":\"0012345678\"}");
        QTest::newRow("zero bytes") << QByteArray(5, '\0');
        // Random bytes do not shrink, so the encoded form is larger than the payload.
        QTest::newRow("incompressible 200 KiB") << noise(200 * 1024);
    }

    void roundTrip()
    {
        QFETCH(QByteArray, payload);
        // Starts at the opposite of the expected value, so a decode that never writes the status
        // fails.
        WebSocketPayload::Status status = WebSocketPayload::Damaged;
        QCOMPARE(WebSocketPayload::decode(WebSocketPayload::encode(payload), WebSocketPayload::DefaultMaxSize, &status),
                 payload);
        QCOMPARE(status, WebSocketPayload::Ok);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<WebSocketPayload::Status>("status");

        const int max = WebSocketPayload::DefaultMaxSize;
        const QByteArray abc = WebSocketPayload::encode("abc");
        QTest::newRow("nothing") << QByteArray() << max << WebSocketPayload::Damaged;
        QTest::newRow("three bytes") << QByteArray(3, '\0') << max << WebSocketPayload::Damaged;
        // Five bytes are promised but none follow; only an announced zero may stand without a
        // stream.
        QTest::newRow("length without stream") << announce(5) << max << WebSocketPayload::Damaged;
        // The first byte, 0x61, has 1 in its low four bits, where a zlib header needs 8 for
        // deflate.
        QTest::newRow("not zlib") << announce(3, "abcdefgh") << max << WebSocketPayload::Damaged;
        // A zlib stream ends in a checksum of four bytes, so this cuts the checksum in half and
        // leaves the data whole.
        QTest::newRow("stream cut short") << abc.chopped(2) << max << WebSocketPayload::Damaged;
        // Flips the lowest bit of the last checksum byte; the data still inflates to "abc".
        QTest::newRow("checksum wrong") << abc.chopped(1) + char(abc.back() ^ 1) << max << WebSocketPayload::Damaged;
        // The stream is damaged too: only a refusal before inflating reports the size.
        QTest::newRow("announces 1 GiB") << announce(0x40000000, "garbage") << max << WebSocketPayload::TooLarge;
        // As a signed 32-bit number this length is -1, which would slip under a signed comparison
        // with the bound.
        QTest::newRow("announces 4 GiB - 1")
            << announce(0xFFFFFFFF, stream("abc")) << max << WebSocketPayload::TooLarge;
        // 1025 against 1024: together with the accepted row of exactly 1024, this fixes the bound
        // as inclusive.
        QTest::newRow("announces one over the bound")
            << WebSocketPayload::encode(QByteArray(1025, 'x')) << 1024 << WebSocketPayload::TooLarge;
        // The announced 10 passes the bound, so the refusal must come from the real output, 1 MiB
        // against 64 KiB.
        QTest::newRow("small announce, large stream")
            << announce(10, stream(QByteArray(1024 * 1024, '\0'))) << 64 * 1024 << WebSocketPayload::TooLarge;
        // A zero length does not mean empty when a stream follows: its 100 bytes are still held to
        // the bound of 50.
        QTest::newRow("zero announce, stream with data")
            << announce(0, stream(QByteArray(100, 'y'))) << 50 << WebSocketPayload::TooLarge;
    }

    void refused()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, maxSize);
        QFETCH(WebSocketPayload::Status, status);

        // Starts at Ok for the same reason that accepted() starts at Damaged: an unwritten status
        // must show.
        WebSocketPayload::Status result = WebSocketPayload::Ok;
        QCOMPARE(WebSocketPayload::decode(message, maxSize, &result), QByteArray());
        QCOMPARE(result, status);
    }

    void accepted_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<QByteArray>("payload");

        // An empty payload fits even a bound of zero.
        QTest::newRow("four zero bytes") << announce(0) << 0 << QByteArray();
        QTest::newRow("exactly at the bound")
            << WebSocketPayload::encode(QByteArray(1024, 'x')) << 1024 << QByteArray(1024, 'x');
        QTest::newRow("bound of one byte") << WebSocketPayload::encode("z") << 1 << QByteArray("z");
        // Length announced wrongly, as qUncompress takes it: a first guess only.
        QTest::newRow("announce too small") << announce(2, stream("abcdef")) << 1024 << QByteArray("abcdef");
        // 900 announced, 6 delivered: the result is cut to what was inflated, not padded to the
        // announced length.
        QTest::newRow("announce too large") << announce(900, stream("abcdef")) << 1024 << QByteArray("abcdef");
        // Decoding stops at the end of the stream and ignores the rest without an error.
        QTest::newRow("bytes after the stream")
            << WebSocketPayload::encode("abc") + "tail" << 1024 << QByteArray("abc");
    }

    void accepted()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, maxSize);
        QFETCH(QByteArray, payload);

        WebSocketPayload::Status status = WebSocketPayload::Damaged;
        QCOMPARE(WebSocketPayload::decode(message, maxSize, &status), payload);
        QCOMPARE(status, WebSocketPayload::Ok);
    }

    void preview()
    {
        QCOMPARE(WebSocketPayload::preview("short"), QByteArray("short"));
        const QByteArray card = QByteArray(32, 'c');
        // 32 bytes still fit whole; the dots appear only when something was left out.
        QCOMPARE(WebSocketPayload::preview(card), card);
        QCOMPARE(WebSocketPayload::preview(card + "secret"), card + "...");
    }

    // A credential is masked whole, also when the cut falls inside it or it runs past what is looked at.
    void previewMasksCredentials_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("preview");
        // The mask gives the length of the secret in place of its text.
        QTest::newRow("short") << QByteArray("{\"pin\":\"4321\"}") << QByteArray("{\"pin\":\"<4 znakova>\"}");
        // Masking comes before the cut: the text up to the secret takes 24 characters, and 8
        // characters of the mask fill up the 32. Cutting first would leave the start of the secret
        // without its closing quote.
        QTest::newRow("cut inside the secret")
            << QByteArray("{\"card\":\"1\",\"password\":\"" + QByteArray(40, 'p') + "\"}")
            << QByteArray("{\"card\":\"1\",\"password\":\"<40 znak...");
        // The 9 bytes before the value and the 4087 masked ones make 4096, so the mask runs to the
        // end of the examined part, opening quote included. The dots appear although the masked
        // text is under 32 characters, since the payload goes on.
        QTest::newRow("secret past the window") << QByteArray("{\"token\":\"" + QByteArray(5000, 't') + "\"}")
                                                << QByteArray("{\"token\":<4087 znakova>...");
    }

    void previewMasksCredentials()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, preview);
        QCOMPARE(WebSocketPayload::preview(payload), preview);
    }
};

QTEST_GUILESS_MAIN(TestWebSocketPayload)
#include "tst_websocketpayload.moc"
