/*
 * Checks how frames are built, accepted and found in a stream of bytes. A frame is 0xAA 0x55, a
 * zero byte, the sequence number, the code, the data length, the data and a checksum. Building and
 * validating need no object, while frameStart() and scan() are called on one: the first gives the
 * offset where a frame may begin, the second tells whether the bytes there make up a whole frame
 * and how long it is.
 */
#include "fiscal/drivers/epsontmt81fframes.h"

#include <QTest>

// The frames of the Epson TM-T81F: their checksum, the test of a received frame and where one starts and ends.
class TestEpsonTMT81FFrames : public QObject
{
    Q_OBJECT

private slots:
    void frame_data()
    {
        QTest::addColumn<int>("seq");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // The checksum brings the bytes after 0xAA 0x55 to a multiple of 256: 0x02 + 0x70 + 0x8e =
        // 0x100.
        QTest::newRow("status request") << 2 << 0x70 << QByteArray() << QByteArray::fromHex("aa55000270008e");
        QTest::newRow("x report") << 5 << 0x33 << QByteArray::fromHex("0000")
                                  << QByteArray::fromHex("aa55000533020000c6");
        // The sum is 256: the checksum byte is 0, not 256.
        QTest::newRow("sum already 0") << 0x80 << 0x80 << QByteArray() << QByteArray::fromHex("aa550080800000");
        // The sum runs past one byte and only its low byte counts: 0xff + 0x2e + 0x02 + 0xff +
        // 0xff = 0x32d, and 0x2d + 0xd3 = 0x100.
        QTest::newRow("seq 255") << 255 << 0x2E << QByteArray::fromHex("ffff")
                                 << QByteArray::fromHex("aa5500ff2e02ffffd3");
    }
    void frame()
    {
        QFETCH(int, seq);
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        const QByteArray built = EpsonTMT81FFrames::frame(quint8(seq), quint8(code), data);
        QCOMPARE(built.toHex(' '), frame.toHex(' '));
        QCOMPARE(built.size(), data.size() + EpsonTMT81FFrames::overhead);
        // Ties the builder to the check: what frame() makes must pass valid(), including the row
        // with checksum 0.
        QVERIFY(EpsonTMT81FFrames::valid(built));
    }

    void valid_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("valid");
        const QByteArray good = QByteArray::fromHex("aa55000270008e");
        QByteArray badSum = good;
        badSum[6] = char(0x8F);
        // The sequence number drops from 2 to 1 to make up for the 1 in the third byte. The sum
        // still holds, so only the third byte can cause the refusal.
        QByteArray thirdByte = QByteArray::fromHex("aa55010170008e");
        QTest::newRow("good") << good << true;
        QTest::newRow("wrong sum") << badSum << false;
        QTest::newRow("third byte not 0, sum right") << thirdByte << false;
        // The checksum does not cover the first two bytes, so it is still right here and the start
        // has to be tested by itself.
        QTest::newRow("wrong start") << QByteArray::fromHex("ab55000270008e") << false;
        QTest::newRow("too short") << good.left(6) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void valid()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, valid);
        QCOMPARE(EpsonTMT81FFrames::valid(frame), valid);
    }

    void frameStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("start");
        QTest::newRow("frame first") << QByteArray::fromHex("aa5500") << 0;
        // The four bytes of text are skipped, so the frame starts at offset 4.
        QTest::newRow("text before") << QByteArray("ok\r\n") + QByteArray::fromHex("aa55") << 4;
        // A last 0xAA may still be followed by 0x55.
        QTest::newRow("0xAA at the end") << QByteArray("x\xAA", 2) << 1;
        // Here the byte after 0xAA is known and is not 0x55, so no frame can start there.
        QTest::newRow("0xAA then another byte") << QByteArray("\xAAx", 2) << -1;
        QTest::newRow("none") << QByteArray("RACUN") << -1;
    }
    void frameStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, start);
        EpsonTMT81FFrames frames;
        QCOMPARE(frames.frameStart(bytes.constData(), bytes.size()), start);
    }

    void scan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("scan");
        QTest::addColumn<int>("length");
        const QByteArray whole = QByteArray::fromHex("aa55000533020000c6");
        QTest::newRow("one byte") << whole.left(1) << int(FrameReader::More) << -1;
        // The length byte is already among these six, yet no length is reported.
        QTest::newRow("header only") << whole.left(6) << int(FrameReader::More) << -1;
        // From here the length is known before the frame is complete: 7 bytes around 2 of data
        // make 9.
        QTest::newRow("data missing") << whole.left(8) << int(FrameReader::More) << 9;
        QTest::newRow("whole") << whole << int(FrameReader::Whole) << 9;
        // The length stays 9 and leaves out the three bytes of the next frame.
        QTest::newRow("whole and more") << whole + whole.left(3) << int(FrameReader::Whole) << 9;
        QTest::newRow("no start") << QByteArray::fromHex("aa56000533") << int(FrameReader::Garbage) << -1;
    }
    void scan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, scan);
        QFETCH(int, length);
        EpsonTMT81FFrames frames;
        // Starts at -1 so that the rows without a known length can expect -1.
        int found = -1;
        QCOMPARE(int(frames.scan(bytes.constData(), bytes.size(), found)), scan);
        QCOMPARE(found, length);
    }
};

QTEST_MAIN(TestEpsonTMT81FFrames)
#include "tst_epsontmt81fframes.moc"
