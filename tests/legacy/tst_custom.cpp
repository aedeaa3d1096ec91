/*
 * Checks the bytes Custom builds for a ticket printer and the frames it hands to a CPort. Custom
 * gathers commands and text in one buffer, which Init starts afresh with 1B 40 and PotvrdiStampu
 * wraps in a header, a length byte and a CRC. Some tests spy on PoslatPaket to read the frame, the
 * command tests compare the buffer alone, and the last one sends through a pseudo-terminal to a
 * small parser that plays the printer.
 */
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/crccalc.h"
#include "legacy/cport.h"
#include "legacy/custom.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// The ticket printer's side: a print frame is whole when its header, length and CRC agree.
struct CustomPrinter
{
    QList<QByteArray> tickets;
    int broken = 0;
    QByteArray heard;

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        // Bytes may come in pieces, so an unfinished frame stays in heard until a later call
        // completes it. The shortest frame is 9 bytes: 6 of header, 1 of length, no payload and 2
        // of CRC.
        heard += bytes;
        while (heard.size() >= 9) {
            // The size is passed because the header contains a zero byte, which would otherwise
            // end the literal. On a mismatch one byte is dropped and counted, so the search slides
            // on to the next header.
            if (!heard.startsWith(QByteArray("\xAA\x55\x11\x00\x01\x02", 6))) {
                ++broken;
                heard.remove(0, 1);
                continue;
            }
            const int length = uchar(heard.at(6));
            if (heard.size() < 9 + length)
                break;
            const QByteArray frame = heard.left(9 + length);
            heard.remove(0, frame.size());
            // The CRC covers header, length and payload and follows them low byte first. With a
            // payload of 2 it is taken over bytes 0 to 8 and sits in bytes 9 and 10.
            const quint16 crc = CRCCalc::CRC16MCURampa(frame.left(7 + length));
            if (uchar(frame.at(7 + length)) == (crc & 0xFF) && uchar(frame.at(8 + length)) == (crc >> 8))
                tickets.append(frame.mid(7, length));
            else
                ++broken;
        }
        return {};
    }
};

} // namespace

class tst_custom : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void commands_data();
    void commands();
    void longTicketIsRefused();
    void sameBufferTwice();
    void printsOnASerialLine();
};

void tst_custom::frames_data()
{
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QByteArray>("frame");
    // The seventh byte is the payload length: 02 for 1B 40 alone, 04 with a cut command added, 06
    // with two letters and a cut.
    QTest::newRow("init") << 0 << hex("AA5511000102021B4085AE");
    QTest::newRow("init, full cut") << 1 << hex("AA5511000102041B401B69660A");
    QTest::newRow("init, text, partial cut") << 2 << hex("AA5511000102061B404F4B1B6DC771");
}

void tst_custom::frames()
{
    QFETCH(int, ticket);
    QFETCH(QByteArray, frame);
    CPort port;
    Custom custom;
    custom.DodijeliPort(&port);
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    custom.Init();
    if (ticket == 1)
        custom.PotpunoRezanje();
    if (ticket == 2) {
        custom.Tekst(QStringLiteral("OK"));
        custom.DjelimicnoRezanje();
    }
    QVERIFY(custom.PotvrdiStampu());
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray().toHex(' '), frame.toHex(' '));
}

void tst_custom::commands_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("appended");
    // The size goes out halved, low byte first: 100 becomes 50 (32 00) and 600 becomes 300 (2C
    // 01). Reading 20 from bank 2 likewise ends in 0A 00.
    QTest::newRow("RAM bank of 100") << 0 << hex("1BFB3200");
    QTest::newRow("RAM bank of 600") << 1 << hex("1BFB2C01");
    QTest::newRow("centring, no text") << 2 << hex("1B6131");
    QTest::newRow("barcode of 12") << 3 << hex("1D7C341D77021D68A01D48321D6B4508") + "012345678901";
    QTest::newRow("wide bold") << 4 << hex("1B21281B6131");
    QTest::newRow("small") << 5 << hex("1B21010A0A");
    QTest::newRow("read bank 2") << 6 << hex("1BFC021BFB0A00");
    QTest::newRow("RAM to bank 3") << 7 << hex("1BFE03");
}

void tst_custom::commands()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, appended);
    LogCapture log;
    Custom custom;
    custom.Init();
    // The row's operation number indexes this array, so its order must match commands_data. No
    // port is assigned, since only the buffer is compared.
    const std::function<void()> operations[] = {
        [&] { custom.PosaljiRamBanku(100); },
        [&] { custom.PosaljiRamBanku(600); },
        [&] { custom.AlignCenter(QStringLiteral("sredina")); },
        [&] { custom.BarKod(QStringLiteral("012345678901")); },
        [&] { custom.FontWideBold(); },
        [&] { custom.FontSmall(); },
        [&] { custom.ProcitajBanku(2, 20); },
        [&] { custom.PrebaciRamUBanku(3); },
    };
    operations[operation]();
    QCOMPARE(custom.buffer().toHex(' '), (hex("1B40") + appended).toHex(' '));
    if (operation == 2)
        QVERIFY(log.contains(QStringLiteral("Ne korisnti se parametar txt sredina"), QtCriticalMsg));
}

void tst_custom::longTicketIsRefused()
{
    LogCapture log;
    CPort port;
    Custom custom;
    custom.DodijeliPort(&port);
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    QSignalSpy busy(&custom, &Custom::busyChanged);
    custom.Init();
    // Two bytes from Init and 253 of text make 255, the largest payload a one-byte length can
    // state.
    custom.Tekst(QString(253, QLatin1Char('x')));
    QCOMPARE(custom.buffer().size(), 255);
    QVERIFY(custom.PotvrdiStampu());
    QCOMPARE(sent.count(), 1);
    QCOMPARE(uchar(sent.at(0).at(0).toByteArray().at(6)), uchar(255));
    // Sending does not empty the buffer, so one more character makes 256 and the ticket is
    // refused.
    custom.Tekst(QStringLiteral("y"));
    QVERIFY(!custom.PotvrdiStampu());
    QCOMPARE(sent.count(), 1);
    QVERIFY(log.contains(QStringLiteral("nije poslat"), QtCriticalMsg));
    // A refused attempt also turns busy on and off: signals 0 and 1 belong to the sent ticket, 2
    // and 3 to the refused one.
    QCOMPARE(busy.count(), 4);
    QCOMPARE(busy.at(2).at(0).toBool(), true);
    QCOMPARE(busy.at(3).at(0).toBool(), false);
    QVERIFY(!custom.zauzet());
}

void tst_custom::sameBufferTwice()
{
    CPort port;
    Custom custom;
    custom.DodijeliPort(&port);
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    custom.TestPrint();
    custom.PotvrdiStampu();
    // TestPrint sends by itself and leaves its buffer, which PotvrdiStampu then sends again. The
    // frame is 0x41 = 65 bytes of payload plus the 9 around it.
    QCOMPARE(sent.count(), 2);
    const QByteArray frame = sent.at(0).at(0).toByteArray();
    QCOMPARE(frame.size(), 74);
    QCOMPARE(uchar(frame.at(6)), uchar(0x41));
    QCOMPARE(frame.right(2), hex("3A06"));
    QCOMPARE(sent.at(1).at(0).toByteArray(), frame);
    // Without a port nothing goes anywhere.
    Custom alone;
    alone.Init();
    QVERIFY(!alone.PotvrdiStampu());
}

void tst_custom::printsOnASerialLine()
{
    CPort port;
    port.VrstaID = CPort::KindRS232;
    port.Adresa = QStringLiteral("/dev/ptmx");
    // Opening /dev/ptmx creates a new pseudo-terminal pair, so the device's end exists only from
    // here on.
    port.Otvori();
    QVERIFY(port.otvoren);
    // Declared before the line, whose callback refers to it, so that it is destroyed after the
    // line.
    CustomPrinter printer;
    FakeDeviceLine line(
        9600, [&printer](const QByteArray &heard) { return printer.feed(heard); }, port.Opis);
    QVERIFY(line.isValid());
    line.start();
    Custom custom;
    custom.DodijeliPort(&port);
    custom.TestPrint();
    // Init discards what TestPrint left, or the second ticket would start with the test text.
    custom.Init();
    custom.Tekst(QStringLiteral("Parking 2h\n"));
    custom.PotpunoRezanje();
    custom.PotvrdiStampu();
    QTRY_COMPARE_WITH_TIMEOUT(line.with([&printer] { return printer.tickets.size(); }), 2, 60000);
    QCOMPARE(line.with([&printer] { return printer.broken; }), 0);
    QCOMPARE(line.with([&printer] { return printer.tickets.at(1); }), QByteArray("\x1B\x40Parking 2h\n\x1B\x69"));
}

QTEST_MAIN(tst_custom)
#include "tst_custom.moc"
