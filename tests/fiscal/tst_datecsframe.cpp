/*
 * Checks the Datecs wire encoding byte by byte: requests built, replies accepted or turned down,
 * text moved to the printer's code page and back, and the password hidden. Expected frames are
 * fixed hex or come from the DatecsFrames helpers. Bytes are first judged by isReply, and the
 * accessors for sequence, code, data and status are then tried on a frame that passed.
 */
#include "datecsframes.h"
#include "fiscal/drivers/datecsframe.h"

#include <QTest>

// The Datecs wire format: code page, request frames, reply frames and the masked password.
class TestDatecsFrame : public QObject
{
    Q_OBJECT

private slots:
    void request_data()
    {
        QTest::addColumn<uchar>("sequence");
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // The length byte is 0x20 plus the count of bytes from itself to the 05 mark, four when
        // there is no data. The checksum adds the same bytes: 24 + 20 + 50 + 05 = 0x99, sent as
        // four nibbles with 0x30 added to each, 30 30 39 39.
        QTest::newRow("test command, no data")
            << uchar(0x20) << char(0x50) << QByteArray() << QByteArray::fromHex("01242050053030393903");
        QTest::newRow("report 0") << uchar(0x21) << char(0x45) << QByteArray("0")
                                  << QByteArray::fromHex("0125214530053030 3C3003");
        // The sum passes 0xFF: every nibble is sent, the high ones too.
        QTest::newRow("long text") << uchar(0x7E) << char(0x36) << QByteArray(200, 'z')
                                   << DatecsFrames::request(0x7E, 0x36, QByteArray(200, 'z'));
    }
    void request()
    {
        QFETCH(uchar, sequence);
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        // For the row of 200 z the sum is 0x60F5, so the checksum bytes are 36 30 3F 35.
        QCOMPARE(DatecsFrame::request(sequence, code, data), frame);
    }

    void fits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("empty") << 0 << true;
        // 0x24 is the length byte of a request without data, which leaves 0xFF - 0x24 = 219 bytes
        // for data.
        QTest::newRow("largest: length byte 0xFF") << 0xFF - 0x24 << true;
        QTest::newRow("one past") << 0xFF - 0x24 + 1 << false;
    }
    void fits()
    {
        QFETCH(int, size);
        QFETCH(bool, fits);
        QCOMPARE(DatecsFrame::fits(QByteArray(size, 'a')), fits);
    }

    void codePage_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("printer");
        QTest::newRow("Šećer") << QByteArray("Šećer") << QByteArray::fromHex("8A65E66572");
        // Each character takes two or three bytes in UTF-8 and a single one here, with the values
        // of Windows-1250.
        QTest::newRow("all eleven") << QByteArray("čć€ČĆĐđŽžŠš") << QByteArray::fromHex("E8E680C8C6D0F08E9E8A9A");
        QTest::newRow("plain text and marks") << QByteArray("Kafa 1,20*2;#\t") << QByteArray("Kafa 1,20*2;#\t");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }
    void codePage()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, printer);
        QCOMPARE(DatecsFrame::toPrinter(text), printer);
        QCOMPARE(DatecsFrame::fromPrinter(printer), text);
    }

    void isReply_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("reply");
        const QByteArray good = DatecsFrames::reply(0x21, 0x38, "12,345", DatecsFrames::status({ 19 }));
        QTest::newRow("reply with data") << good << true;
        QTest::newRow("reply without data, 17 bytes") << DatecsFrames::reply(0x20, 0x50) << true;
        QByteArray high = good;
        // The four bytes before the end byte are the checksum. Adding 0x10 turns 0x3n into 0x4n,
        // and the frame still passes because the low nibbles carry the value.
        for (int i = high.size() - 5; i <= high.size() - 2; ++i)
            high[i] = char(high.at(i) + 0x10);
        QTest::newRow("other high nibbles in the checksum") << high << true;
        QByteArray wrong = good;
        // Raises the last checksum digit by one, wrapping from F to 0, and keeps the high nibble
        // 3, so the value alone is wrong.
        wrong[wrong.size() - 2] = char(((wrong.at(wrong.size() - 2) + 1) & 0x0F) | 0x30);
        QTest::newRow("checksum off by one") << wrong << false;
        QByteArray data = good;
        // Data starts at offset 4, so this turns 12,345 into 13,345 with the length unchanged; the
        // checksum has to catch it.
        data[5] = '3';
        QTest::newRow("a data byte changed") << data << false;
        QTest::newRow("shorter than the shortest") << good.left(16) << false;
        QByteArray length = good;
        length[1] = char(length.at(1) + 1);
        QTest::newRow("length byte disagrees") << length << false;
        QTest::newRow("no end byte") << good.left(good.size() - 1) + char(0x05) << false;
    }
    void isReply()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, reply);
        QCOMPARE(DatecsFrame::isReply(frame), reply);
    }

    void replyParts()
    {
        const QByteArray status = DatecsFrames::status({ 2, 16, 47 });
        const QByteArray frame = DatecsFrames::reply(0x33, 0x6B, QByteArray::fromHex("8A65E66572"), status);
        QVERIFY(DatecsFrame::isReply(frame));
        QCOMPARE(DatecsFrame::sequenceOf(frame), uchar(0x33));
        QCOMPARE(DatecsFrame::codeOf(frame), uchar(0x6B));
        // dataOf hands back the bytes as received, still in the code page; fromPrinter is a
        // separate step.
        QCOMPARE(DatecsFrame::dataOf(frame), QByteArray::fromHex("8A65E66572"));
        QCOMPARE(DatecsFrame::statusOf(frame), status);
        QCOMPARE(DatecsFrame::dataOf(DatecsFrames::reply(0x20, 0x50)), QByteArray());
    }

    void nextSequence_data()
    {
        QTest::addColumn<uchar>("sequence");
        QTest::addColumn<uchar>("next");
        QTest::newRow("first") << uchar(0x20) << uchar(0x21);
        QTest::newRow("before the last") << uchar(0x7D) << uchar(0x7E);
        // Sequence numbers run from 0x20 to 0x7E and then start over.
        QTest::newRow("last rounds") << uchar(0x7E) << uchar(0x20);
    }
    void nextSequence()
    {
        QFETCH(uchar, sequence);
        QFETCH(uchar, next);
        QCOMPARE(DatecsFrame::nextSequence(sequence), next);
    }

    void masked_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("masked");
        QTest::newRow("open receipt") << char(0x30) << QByteArray("1,7373,1") << QByteArray("1,****,1");
        // The second field alone is hidden: later commas belong to the name and stay.
        QTest::newRow("write operator") << char(0x66) << QByteArray("3,0000,Ana, Kasa")
                                        << QByteArray("3,****,Ana, Kasa");
        QTest::newRow("password last") << char(0x66) << QByteArray("3,0000") << QByteArray("3,****");
        QTest::newRow("no field") << char(0x30) << QByteArray("1") << QByteArray("1");
        // The same text under another code is left as it is, since masking depends on the command.
        QTest::newRow("another command") << char(0x70) << QByteArray("1,7373,1") << QByteArray("1,7373,1");
    }
    void masked()
    {
        QFETCH(char, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, masked);
        QCOMPARE(DatecsFrame::maskedData(code, data), masked);
        const QByteArray frame = DatecsFrame::request(0x25, code, data);
        const QByteArray shown = DatecsFrame::maskedFrame(frame);
        QCOMPARE(shown.left(4), frame.left(4));
        QCOMPARE(shown.mid(4, masked.size()), masked);
        // The header and the tail are those of the real frame, so the checksum still counts the
        // real password and does not match the masked text. A masked frame is for showing, not for
        // sending.
        QCOMPARE(shown.mid(4 + masked.size()), frame.mid(4 + data.size()));
        QCOMPARE(DatecsFrame::maskedFrame("7373"), QByteArray("7373"));
    }
};

QTEST_GUILESS_MAIN(TestDatecsFrame)
#include "tst_datecsframe.moc"
