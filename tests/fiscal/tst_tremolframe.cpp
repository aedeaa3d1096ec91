/*
 * Checks the wire-format functions of TremolFrame and the packet finder TremolPackets on bytes
 * built in memory, with no port or printer. Each slot ending in _data fills a table, and Qt Test
 * runs the slot of the matching name once per row. The expected request frames are spelled out
 * byte by byte; the later tables then use request() itself to make packets, so a fault there shows
 * up in them too. ACK packets come from a helper that works out its checksum apart from the tested
 * code.
 */
#include "devicebytes.h"
#include "fiscal/drivers/tremolframe.h"

#include <QTest>

namespace {

// An ACK packet with a right checksum.
QByteArray ackPacket(char nbl, char fpr, char cmd)
{
    // The checksum is the XOR of the three bytes between the ACK and the checksum digits: 0x7F,
    // '1' and '4' give 0x7F ^ 0x31 ^ 0x34 = 0x7A.
    const uchar x = uchar(nbl) ^ uchar(fpr) ^ uchar(cmd);
    QByteArray packet;
    packet.append(TremolFrame::ack).append(nbl).append(fpr).append(cmd);
    // Each half of the checksum is sent as 0x30 plus its value, which is not hex text: 0x7A
    // becomes '7' and 0x3A, a colon.
    packet.append(char(0x30 + (x >> 4))).append(char(0x30 + (x & 0x0F))).append(TremolFrame::lf);
    return packet;
}

} // namespace

// The Tremol wire format on its own: request frames and their checksum, the sequence byte, the checksum test
// and the parts of a reply, how packets are found in the bytes of the line, and the passwords masked for the log.
class TestTremolFrame : public QObject
{
    Q_OBJECT

private slots:
    void request_data()
    {
        // A frame is 0x02, the length, the sequence byte, the code, the data, two checksum digits
        // and a line feed. The length is 0x20 plus 3 plus the data size, so one data byte gives
        // 0x24, and 221 bytes give 256, sent as 0. The checksum covers everything from the length
        // to the last data byte.
        QTest::addColumn<int>("nbl");
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("status, no data") << 0x20 << ' ' << QByteArray() << hex("0223202032330a");
        // 0x24 ^ 0x21 ^ 0x6A ^ 0x31 is 0x5E, so the second checksum digit is 0x3E.
        QTest::newRow("operator read: checksum past the digits")
            << 0x21 << 'j' << QByteArray("1") << hex("0224216a31353e0a");
        QTest::newRow("Z report") << 0x23 << '|' << QByteArray("Z") << hex("0224237c5a32310a");
        QTest::newRow("close receipt") << 0x24 << '8' << QByteArray() << hex("02232438333f0a");
        // The length byte is kept to 8 bits.
        QTest::newRow("221 data bytes") << 0x20 << 'K' << QByteArray(221, 'A')
                                        << QByteArray("\x02\x00\x20K", 4) + QByteArray(221, 'A') + "2:\n";
    }
    void request()
    {
        QFETCH(int, nbl);
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        // Compared as spaced hex, so that a mismatch prints the control bytes readably.
        QCOMPARE(TremolFrame::request(quint8(nbl), code, data).toHex(' '), frame.toHex(' '));
    }

    void nextNbl_data()
    {
        QTest::addColumn<int>("nbl");
        QTest::addColumn<int>("next");
        QTest::newRow("after a fresh start") << 0x1F << 0x20;
        QTest::newRow("within the run") << 0x45 << 0x46;
        QTest::newRow("last of the run") << 0x7E << 0x7F;
        // The run is 0x20 to 0x7F the first time and 0x21 to 0x7F after that, so 0x20 follows only
        // the starting value 0x1F.
        QTest::newRow("round again from 0x21, not 0x20") << 0x7F << 0x21;
    }
    void nextNbl()
    {
        QFETCH(int, nbl);
        QFETCH(int, next);
        QCOMPARE(int(TremolFrame::nextNbl(quint8(nbl))), next);
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("ok");
        QTest::newRow("own request frame") << TremolFrame::request(0x30, 'm', "1;2") << true;
        QTest::newRow("ACK without errors") << ackPacket(0x30, '0', '0') << true;
        QTest::newRow("ACK with errors") << ackPacket(0x7F, '1', '4') << true;
        QByteArray flipped = ackPacket(0x30, '0', '0');
        // Turns the XOR from 0x30 into 0x31 while the packet still carries the digits of 0x30.
        flipped[2] = '1';
        QTest::newRow("a data byte changed") << flipped << false;
        QByteArray high = ackPacket(0x30, '0', '0');
        // Here the body stays right and only the first checksum digit changes, from '3' to '2', so
        // both digits have to be compared.
        high[4] = char(high.at(4) ^ 0x01);
        QTest::newRow("checksum high changed") << high << false;
        // Three bytes leave no room for checksum digits, so the size has to be tested before they
        // are read.
        QTest::newRow("too short") << QByteArray("\x06\x30\n", 3) << false;
    }
    void checksum()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, ok);
        QCOMPARE(TremolFrame::checksumOk(packet), ok);
    }

    void replyParts_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("with data") << TremolFrame::request(0x2A, 'q', "127") << 0x2A << 'q' << QByteArray("127");
        QTest::newRow("no data: seven bytes")
            << TremolFrame::request(0x2B, '8', QByteArray()) << 0x2B << '8' << QByteArray();
        QByteArray longer = TremolFrame::request(0x2C, 'n', "5;1");
        // Three data bytes make the true length 0x26; 0x40 would claim 29. The data still ends
        // before the checksum digits. The checksum is left stale, as the functions that read the
        // parts do not test it.
        longer[1] = char(0x40);
        QTest::newRow("length byte past the packet") << longer << 0x2C << 'n' << QByteArray("5;1");
        QByteArray shorter = TremolFrame::request(0x2D, 'n', "5;1");
        // 0x10 is less than the 0x23 of a packet without data, so the data size would come out
        // negative; the result is empty data.
        shorter[1] = char(0x10);
        QTest::newRow("length byte below the header") << shorter << 0x2D << 'n' << QByteArray();
    }
    void replyParts()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, sequence);
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QCOMPARE(int(TremolFrame::sequenceOf(packet)), sequence);
        QCOMPARE(TremolFrame::codeOf(packet), code);
        QCOMPARE(TremolFrame::dataOf(packet), data);
    }

    void packets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("start");
        // The enum is stored as int because the type streamed into a row must match its column.
        QTest::addColumn<int>("scan");
        QTest::addColumn<int>("length");
        QTest::newRow("nothing") << QByteArray() << -1 << int(FrameReader::More) << 0;
        QTest::newRow("noise only") << QByteArray("abc\n") << -1 << int(FrameReader::More) << 0;
        QTest::newRow("echo before an ACK")
            << QByteArray("xy") + ackPacket(0x21, '0', '0') << 2 << int(FrameReader::Whole) << 7;
        // The whole packet has nine bytes; the first six end with the data, so the start is found
        // but the scan asks for more.
        QTest::newRow("data packet cut short")
            << TremolFrame::request(0x21, 'q', "12").left(6) << 0 << int(FrameReader::More) << 0;
        QTest::newRow("two packets: the first")
            << ackPacket(0x21, '0', '0') + ackPacket(0x22, '0', '0') << 0 << int(FrameReader::Whole) << 7;
    }
    void packets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, start);
        QFETCH(int, scan);
        QFETCH(int, length);
        TremolPackets packets;
        QCOMPARE(packets.frameStart(bytes.constData(), bytes.size()), start);
        // Without a start byte there is nothing to scan, and the row's last two columns go unused.
        if (start < 0)
            return;
        int found = 0;
        const char *from = bytes.constData() + start;
        QCOMPARE(int(packets.scan(from, bytes.size() - start, found)), scan);
        // The length is compared only for a whole packet; the other rows carry a 0 that is not
        // checked.
        if (scan == FrameReader::Whole)
            QCOMPARE(found, length);
    }

    void loggable_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        // The code alone does not tell where a password is: 'j' has one in the third field of a
        // reply and none in a request, and '0' has one only in a request.
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("receipt opening") << '0' << QByteArray("3;7373;0;1;2") << false << QByteArray("3;****;0;1;2");
        QTest::newRow("ticket opening") << '.' << QByteArray("1;7373") << false << QByteArray("1;****");
        QTest::newRow("cash in") << ';' << QByteArray("1;7373;0;0000020.00") << false
                                 << QByteArray("1;****;0;0000020.00");
        QTest::newRow("operator programming")
            << 'J' << QByteArray("3;Ana                 ;7373") << false << QByteArray("3;Ana                 ;****");
        // The mask is four stars whatever the password's length, so six characters give four as
        // well.
        QTest::newRow("tax rates: service password first")
            << 'B' << QByteArray("83PLW9;21.00%;7.00%") << false << QByteArray("****;21.00%;7.00%");
        QTest::newRow("operator read request: no password") << 'j' << QByteArray("3") << false << QByteArray("3");
        QTest::newRow("operator read reply") << 'j' << QByteArray("3;Ana;1234") << true << QByteArray("3;Ana;****");
        QTest::newRow("operator reply without a password") << 'j' << QByteArray("3;Ana") << true << QByteArray("3;Ana");
        QTest::newRow("receipt opening code in a reply") << '0' << QByteArray("3;7373") << true << QByteArray("3;7373");
        QTest::newRow("sale line") << '2' << QByteArray("+00012*2.000:-0.50") << false
                                   << QByteArray("+00012*2.000:-0.50");
    }
    void loggable()
    {
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(bool, reply);
        QFETCH(QByteArray, shown);
        QCOMPARE(TremolFrame::loggable(code, data, reply), shown);
    }

    void loggablePacket()
    {
        const QByteArray packet = TremolFrame::request(0x21, 'j', "3;Ana;1234");
        const QByteArray shown = TremolFrame::loggablePacket(packet);
        // The header and the last three bytes stay as they came, so the checksum shown belongs to
        // the unmasked data.
        QCOMPARE(shown, packet.left(4) + "3;Ana;****" + packet.right(3));
        const QByteArray ack = ackPacket(0x21, '0', '0');
        QCOMPARE(TremolFrame::loggablePacket(ack), ack);
    }
};

QTEST_MAIN(TestTremolFrame)
#include "tst_tremolframe.moc"
