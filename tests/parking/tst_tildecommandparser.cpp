/*
 * Feeds bytes one at a time to a parser and compares the commands it hands to its callback. A
 * frame opens with a tilde and an address byte, and may carry several commands, each running from
 * a lower-case letter to an upper-case one or to the end of the frame. The tests also cover an
 * optional length bound and a callback that feeds the parser again.
 */
#include "parking/tildecommandparser.h"

#include <QByteArrayList>
#include <QTest>

class TestTildeCommandParser : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("bound");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<int>("overflows");

        const int a = 'A';
        QTest::newRow("one command") << QByteArray("~AgG\r\n") << a << 0 << QByteArrayList { "gG" } << 0;
        QTest::newRow("two commands in one frame")
            << QByteArray("~AgPpG\r\n") << a << 0 << QByteArrayList { "gP", "pG" } << 0;
        QTest::newRow("frames one after another")
            << QByteArray("~AgP\r\n~ApG\r\n") << a << 0 << QByteArrayList { "gP", "pG" } << 0;
        QTest::newRow("another address") << QByteArray("~BgG\r\n") << a << 0 << QByteArrayList() << 0;
        // Where char is signed, the received byte 0xC1 is -63 and does not equal the address 193.
        QTest::newRow("address above 127 never matches")
            << QByteArray("~\xC1gG\r\n") << 0xC1 << 0 << QByteArrayList() << 0;
        QTest::newRow("bytes outside a frame") << QByteArray("gG\r\n") << a << 0 << QByteArrayList() << 0;
        QTest::newRow("digits before a command letter")
            << QByteArray("~A12gG\r\n") << a << 0 << QByteArrayList { "gG" } << 0;
        QTest::newRow("empty frame") << QByteArray("~A\r\n") << a << 0 << QByteArrayList() << 0;
        // The second tilde closes the first frame but does not open another, so "AdD" arrives
        // outside any frame and is lost.
        QTest::newRow("tilde that ends a frame is consumed")
            << QByteArray("~AgG~AdD\r\n") << a << 0 << QByteArrayList { "gG" } << 0;
        QTest::newRow("Latin-1 lower-case letter")
            << QByteArray("~A\xE9X\r\n") << a << 0 << QByteArrayList { "\xE9X" } << 0;
        // The bound of 4 counts the command letter: "s1234" has five bytes and drops its frame
        // with one overflow call, while "s123" just fits. The parser recovers at the next tilde.
        QTest::newRow("past the bound, the frame is dropped")
            << QByteArray("~As1234\r\n~As123\r\n") << a << 4 << QByteArrayList { "s123" } << 1;
        QTest::newRow("no bound") << QByteArray("~As") + QByteArray(300, '1') + "\r\n"
                                  << a << 0 << QByteArrayList { QByteArray("s") + QByteArray(300, '1') } << 0;
    }

    void commands()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, address);
        QFETCH(int, bound);
        QFETCH(QByteArrayList, commands);
        QFETCH(int, overflows);

        QByteArrayList executed;
        int overflowed = 0;
        TildeCommandParser parser([&](const QByteArray &command) { executed.append(command); });
        // A bound of 0 in the data means setBound() is not called at all, which leaves the length
        // unlimited.
        if (bound > 0)
            parser.setBound(bound, [&]() { ++overflowed; });
        for (const char byte : qAsConst(wire))
            parser.feed(byte, address);
        QCOMPARE(executed, commands);
        QCOMPARE(overflowed, overflows);
    }

    // A command handler that feeds the parser again (an answer written back on a looped line) sees every
    // command once.
    void reentrantHandler()
    {
        QByteArrayList executed;
        // Captured by reference, so the handler sees the address assigned after the parser is
        // built; it must be set before the first feed().
        TildeCommandParser *self = nullptr;
        TildeCommandParser parser([&](const QByteArray &command) {
            executed.append(command);
            if (command == "sX") {
                for (const char byte : QByteArray("~AsY\r\n"))
                    self->feed(byte, 'A');
            }
        });
        self = &parser;
        for (const char byte : QByteArray("~AsX\r\n"))
            parser.feed(byte, 'A');
        // The inner frame is parsed while the outer feed() of "X" is still running. A parser that
        // still held "sX" during the callback could repeat it or join it to the new bytes.
        QCOMPARE(executed, (QByteArrayList { "sX", "sY" }));
    }
};

QTEST_GUILESS_MAIN(TestTildeCommandParser)
#include "tst_tildecommandparser.moc"
