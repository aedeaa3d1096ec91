/*
 * Checks the hex-line reader from its parser up to a serial line. lines() hands complete lines to
 * read() and watches the signals and the log; olderFraming() feeds raw chunks to HexLineFramer,
 * and readOld() sends the same framing through the reader. The last test joins SerialPort,
 * TildeProtocol and the reader, with FakeHexReader at the far end: a command goes down as a tilde
 * frame, card lines come back and end as codes and cards. Tests that expect cards open m_database
 * first.
 */
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "fakedeviceline.h"
#include "io/ports/serial/serialport.h"
#include "io/protocols/tildeprotocol.h"
#include "lineport.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "readerspy.h"
#include "registry/objectmodel.h"
#include "rfid/cardreaderhex.h"
#include "rfid/rfid.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Glues together the first argument of all calls, so the bytes can be compared however many
// signals carried them; lines() checks the number of signals apart.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray all;
    for (const QList<QVariant> &call : spy)
        all.append(call.at(0).toByteArray());
    return all;
}

// Warnings and criticals together, without debug and info lines. lines() uses the sum to show that
// the expected message is the only complaint.
int problems(const LogCapture &log)
{
    return log.count(QString(), QtWarningMsg) + log.count(QString(), QtCriticalMsg);
}

// A hex-line reader at tilde address "1": on "identify" it finds the card lying on it and reports it twice, as
// the reader repeats a card while it stays in the field; every frame it hears is kept.
struct FakeHexReader
{
    using Output = FakeDeviceLine::Output;
    // Bytes collect in pending until a CR closes a frame, so a frame split over several calls is
    // still seen whole, and one call can close several. "~1a\r" is answered with "~1k1234567808\r"
    // at delays 20 and 50; other frames, such as "~1s\r", are recorded and get no answer.
    QList<Output> feed(const QByteArray &bytes)
    {
        pending.append(bytes);
        QList<Output> out;
        int end;
        while ((end = pending.indexOf('\r')) >= 0) {
            const QByteArray frame = pending.left(end + 1);
            pending.remove(0, end + 1);
            frames.append(frame);
            if (frame == "~1a\r")
                out.append({ { 20, "~1k" + card + "\r" }, { 50, "~1k" + card + "\r" } });
        }
        return out;
    }
    // The last byte is the XOR of the four before it: 12^34^56^78 = 08. The reader in the last
    // test keeps its checksum check on, so a new value here has to keep that rule.
    QByteArray card = "1234567808";
    QByteArray pending;
    QList<QByteArray> frames;
};

} // namespace

// The hex-line reader: card and button lines, commands in both framings, the older framing's parser.
class TestCardReaderHEX : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(10, 0))); }

    void cleanup() { m_database.close(); }

    void defaults()
    {
        // Puts the class into the factory, so that newObject() can make it from its name.
        RFID::registerObjects();
        std::unique_ptr<QObject> made(ObjectModel::newObject(QStringLiteral("CardReaderHEX")));
        auto *reader = qobject_cast<CardReaderHEX *>(made.get());
        QVERIFY(reader);
        QCOMPARE(reader->type(), QStringLiteral("mifare"));
        QCOMPARE(reader->getAddress(), uchar(0));
        QVERIFY(reader->checksum());
        QVERIFY(!reader->wiegand());
        QSignalSpy checksumChanged(reader, &CardReaderHEX::checksumChanged);
        QSignalSpy wiegandChanged(reader, &CardReaderHEX::wiegandChanged);
        // These are the values the reader already has, so neither signal may come.
        reader->setChecksum(true);
        reader->setWiegand(false);
        QVERIFY(checksumChanged.isEmpty() && wiegandChanged.isEmpty());
        // QVariant converts the text to bool: "false" becomes false, not true for being a
        // non-empty string.
        QVERIFY(reader->setProperty("checksum", "false"));
        QVERIFY(reader->setProperty("wiegand", "true"));
        QCOMPARE(checksumChanged.count(), 1);
        QCOMPARE(wiegandChanged.count(), 1);
        QVERIFY(!reader->checksum());
        QVERIFY(reader->wiegand());
    }

    // Each line: the codes handed to detection, button presses and the one message it draws.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("checksum");
        QTest::addColumn<bool>("wiegand");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("level");
        // The Qt message levels start at 0, so -1 is free to mean that no message is expected.
        const int none = -1;
        const QString sum = QStringLiteral(" nije ispravan, pogresna check-suma");
        const QString length = QStringLiteral(", mora imati 10 karaktera");
        // Ten hex characters make five bytes, the fifth being the XOR of the first four:
        // 12^34^56^78 = 08 here, and 5a^11^22^33 = 5a in the next row. The failing row ends in 00
        // where 08 is due.
        QTest::newRow("checksum passes") << QByteArray("k1234567808") << true << false << QStringList { "1234567808" }
                                         << 0 << QString() << none;
        QTest::newRow("checksum passes, case kept")
            << QByteArray("k5a1122335a") << true << false << QStringList { "5a1122335a" } << 0 << QString() << none;
        QTest::newRow("checksum fails") << QByteArray("k1234567800") << true << false << QStringList() << 0 << sum
                                        << int(QtCriticalMsg);
        // The length is right at ten, but there is no digit to add up; the line must fail on its
        // sum and not slip through as an empty one.
        QTest::newRow("no hex byte at all")
            << QByteArray("kZZZZZZZZZZ") << true << false << QStringList() << 0 << sum << int(QtCriticalMsg);
        QTest::newRow("nine characters") << QByteArray("k123456780") << true << false << QStringList() << 0 << length
                                         << int(QtCriticalMsg);
        QTest::newRow("eleven characters")
            << QByteArray("k12345678080") << true << false << QStringList() << 0 << length << int(QtCriticalMsg);
        // Without the checksum the length is free as well: two characters make a code.
        QTest::newRow("checksum off") << QByteArray("k12") << false << false << QStringList { "12" } << 0 << QString()
                                      << none;
        // The explicit sizes carry the text past the zero byte, where a plain C string would end.
        // The space ends the escape, as "\034" would be read as one octal character.
        QTest::newRow("checksum off, a zero byte kept")
            << QByteArray("k12\0 34", 7) << false << false << QStringList { QString::fromLatin1("12\0 34", 6) } << 0
            << QString() << none;
        // The number has 26 bits: one leading bit, 24 data bits and one trailing bit. The result
        // is the value shifted right by one and cut to 24 bits: 0x3000001 becomes 0x1800000, then
        // 0x800000, which is 8388608.
        QTest::newRow("wiegand") << QByteArray("k3000001") << false << true << QStringList { "8388608" } << 0
                                 << QString() << none;
        QTest::newRow("wiegand all data bits")
            << QByteArray("k3FFFFFF") << false << true << QStringList { "16777215" } << 0 << QString() << none;
        // 0x2ABCDEF shifted right gives 0x155E6F7; without the leading bit 0x55E6F7 is left, which
        // is 5629687.
        QTest::newRow("wiegand leading bit dropped")
            << QByteArray("k2ABCDEF") << false << true << QStringList { "5629687" } << 0 << QString() << none;
        // Seven characters would fail the checksum's length rule of ten, so a code here shows that
        // the wiegand setting is looked at first.
        QTest::newRow("wiegand overrides checksum")
            << QByteArray("k3000001") << true << true << QStringList { "8388608" } << 0 << QString() << none;
        QTest::newRow("wiegand not hex") << QByteArray("k30G0001") << false << true << QStringList() << 0
                                         << QStringLiteral("nije ispravan wiegand broj") << int(QtWarningMsg);
        QTest::newRow("wiegand empty") << QByteArray("k") << false << true << QStringList() << 0
                                       << QStringLiteral("nije ispravan wiegand broj") << int(QtWarningMsg);
        // 0x80000000 is one more than the largest signed 32-bit number.
        QTest::newRow("wiegand too large") << QByteArray("k80000000") << false << true << QStringList() << 0
                                           << QStringLiteral("nije ispravan wiegand broj") << int(QtWarningMsg);
        QTest::newRow("button") << QByteArray("t") << true << false << QStringList() << 1 << QString() << none;
        QTest::newRow("b is ignored") << QByteArray("b") << true << false << QStringList() << 0 << QString() << none;
        QTest::newRow("unknown letter") << QByteArray("x") << true << false << QStringList() << 0
                                        << QStringLiteral("nepoznata komanda ") << int(QtWarningMsg);
        // A line without a letter takes the same way as an unknown letter and must not be read
        // past its end.
        QTest::newRow("empty line") << QByteArray() << true << false << QStringList() << 0
                                    << QStringLiteral("nepoznata komanda ") << int(QtWarningMsg);
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, checksum);
        QFETCH(bool, wiegand);
        QFETCH(QStringList, expected);
        QFETCH(int, buttons);
        QFETCH(QString, message);
        QFETCH(int, level);
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        CardReaderHEX reader;
        reader.setObjectName(QStringLiteral("hex"));
        reader.setChecksum(checksum);
        reader.setWiegand(wiegand);
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        QSignalSpy pressed(&reader, &CardReaderHEX::buttonPressed);
        QSignalSpy cardIn(&reader, &CardReader::cardIn);
        QSignalSpy up(&reader, &CardReaderHEX::received);
        // Capture begins after the setup, so the count covers what read() logs and nothing from
        // the setters.
        LogCapture log;
        reader.read(line);
        // read() passes the line up unchanged, refused lines included. The count matters for the
        // empty line, where no signal at all would give the same joined bytes.
        QCOMPARE(joined(up), line);
        QCOMPARE(up.count(), 1);
        QCOMPARE(detectedCodes(detected), expected);
        QCOMPARE(cardIn.count(), expected.size());
        // A refused line leaves cardIn empty, and at(0) needs at least one entry.
        if (!expected.isEmpty())
            QCOMPARE(cardIn.at(0).at(0).value<Card *>()->type(), QStringLiteral("mifare"));
        QCOMPARE(pressed.count(), buttons);
        if (level < 0) {
            QCOMPARE(problems(log), 0);
        } else {
            QCOMPARE(log.count(message, level), 1);
            QVERIFY(log.contains(QStringLiteral("\"hex\""), level));
            QCOMPARE(problems(log), 1);
        }
    }

    // The commands as the reader hears them; the older framing carries the address byte.
    void commands_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QByteArray>("bytes");
        // In this framing the reader sends the bare command; the tilde layer adds the address and
        // the line end, as the last test sees with "~1s\r".
        QTest::newRow("accept") << QByteArray("accept") << QByteArray("s");
        QTest::newRow("refuse") << QByteArray("refuse") << QByteArray("z");
        QTest::newRow("blink") << QByteArray("blink") << QByteArray("b");
        QTest::newRow("identify") << QByteArray("identify") << QByteArray("a");
        QTest::newRow("bell") << QByteArray("bell") << QByteArray("uP");
        QTest::newRow("unlock") << QByteArray("unlock") << QByteArray("d");
        // Here the reader builds the frame itself: 0x7E is the tilde, 0x31 the address set in
        // commands(), then the letter and CR LF.
        QTest::newRow("accept, older framing") << QByteArray("acceptOld") << QByteArray("\x7E\x31s\r\n");
        QTest::newRow("refuse, older framing") << QByteArray("refuseOld") << QByteArray("\x7E\x31z\r\n");
    }
    void commands()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QByteArray, bytes);
        CardReaderHEX reader;
        reader.setAddress(0x31);
        QSignalSpy down(&reader, &CardReaderHEX::sent);
        // The slot is called by its name, and invokeMethod() returns false if there is no such
        // slot, so a renamed command fails here.
        QVERIFY(QMetaObject::invokeMethod(&reader, slot.constData()));
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toByteArray(), bytes);
    }

    // The older framing's parser over chunks: the lines it completes for its address.
    void olderFraming_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<bool>("overflow");
        using L = QList<QByteArray>;
        QTest::newRow("one line") << 0x35 << L { "~5k0012AB34CD\r" } << L { "k0012AB34CD" } << false;
        QTest::newRow("byte by byte") << 0x35 << L { "~", "5", "k", "0012AB", "34CD", "\r" } << L { "k0012AB34CD" }
                                      << false;
        QTest::newRow("split line") << 0x31 << L { "~1k5A", "11\r" } << L { "k5A11" } << false;
        // A lower-case letter closes the command before it and opens the next, so one frame can
        // give several lines: k5A ends where a3 begins.
        QTest::newRow("lower case starts a command") << 0x31 << L { "~1k5Aa3\r" } << L { "k5A", "a3" } << false;
        QTest::newRow("other address") << 0x31 << L { "~2k5A\r~1t\r" } << L { "t" } << false;
        QTest::newRow("outside a frame") << 0x31 << L { "k5A\r", "~1t\r" } << L { "t" } << false;
        // After the address, characters are dropped until a lower-case letter comes: "5B" goes and
        // "k1" stays.
        QTest::newRow("digits before a command") << 0x31 << L { "~15Bk1\r" } << L { "k1" } << false;
        // As a signed char 0xB5 is negative, so the address must be compared as an unsigned byte
        // to match.
        QTest::newRow("high address byte") << 0xB5 << L { "~\xB5t\r" } << L { "t" } << false;
        QTest::newRow("no line end yet") << 0x31 << L { "~1k5A" } << L {} << false;
        // The command letter counts towards the limit: "k" and maxLine characters are one too
        // many, while maxLine - 1 in the next row just fit. The good frame after the long one
        // shows that the framer recovers.
        QTest::newRow("overlong line dropped")
            << 0x31 << L { "~1k" + QByteArray(HexLineFramer::maxLine, 'A') + "\r", "~1t\r" } << L { "t" } << true;
        QTest::newRow("longest line kept") << 0x31 << L { "~1k" + QByteArray(HexLineFramer::maxLine - 1, 'A') + "\r" }
                                           << L { "k" + QByteArray(HexLineFramer::maxLine - 1, 'A') } << false;
    }
    void olderFraming()
    {
        QFETCH(int, address);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(bool, overflow);
        // One framer takes all chunks of a row, since it has to remember an unfinished line
        // between calls.
        HexLineFramer framer;
        QList<QByteArray> lines;
        // The flag is handed to each call and checked after the last, so a later good chunk must
        // not clear what an overlong line has set.
        bool overflowed = false;
        for (const QByteArray &chunk : chunks)
            lines += framer.feed(chunk, uchar(address), &overflowed);
        QCOMPARE(lines, expected);
        QCOMPARE(overflowed, overflow);
    }

    // Straight on a port, the reader executes what the older framing completes, for its address only.
    void readOld()
    {
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        CardReaderHEX reader;
        reader.setObjectName(QStringLiteral("hex"));
        reader.setAddress(0x35);
        // The code used here would not pass the check: 00^12^AB^34 is 8D, and its last byte is CD.
        reader.setChecksum(false);
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        QSignalSpy pressed(&reader, &CardReaderHEX::buttonPressed);
        LogCapture log;
        // The cuts fall between tilde and address, before the line end, and between address and
        // command. "~6t" is for another address, so the single press comes from the "~5" and "t"
        // split over the last two chunks.
        for (const QByteArray &chunk : { QByteArray("~"), QByteArray("\x35"), QByteArray("k0012AB34CD"),
                                         QByteArray("\r~6t\r~5"), QByteArray("t\r") })
            reader.readOld(chunk);
        QCOMPARE(detectedCodes(detected), QStringList { "0012AB34CD" });
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(problems(log), 0);
    }

    // A presented card over a real serial line and tilde layer: reported twice, announced once; the accept goes
    // back framed.
    void overPseudoTerminal_data() { TestDatabase::driverRows(); }
    void overPseudoTerminal()
    {
        QFETCH(QString, driver);
        if (!m_database.open(driver))
            return;
        // Declared before the line, whose callback keeps a reference to it.
        FakeHexReader device;
        FakeDeviceLine line(9600, [&device](const QByteArray &bytes) { return device.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();

        SerialPort port;
        aimPort(port, line.path(), 9600);
        CardReaderHEX reader;
        reader.setObjectName(QStringLiteral("hex"));
        TildeProtocol layer;
        layer.setObjectName(QStringLiteral("tilde"));
        ObjectModel::instance()->registerObject(QStringLiteral("/hexport"), &port);
        ObjectModel::instance()->registerObject(QStringLiteral("/hex"), &reader);
        layer.setSlave(QStringLiteral("/hexport"));
        // The part after the tilde is the address the layer puts into frames. The reader's own
        // address stays 0 and plays no part here.
        layer.setMaster(QStringLiteral("/hex~1"));
        port.start();
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        QSignalSpy cardIn(&reader, &CardReader::cardIn);

        reader.identify();
        QTRY_COMPARE_WITH_TIMEOUT(detected.count(), 2, 60000);
        QCOMPARE(detectedCodes(detected), QStringList({ "1234567808", "1234567808" }));
        QCOMPARE(cardIn.count(), 1);
        auto *card = cardIn.at(0).at(0).value<Card *>();
        QCOMPARE(card->code(), QStringLiteral("1234567808"));
        QCOMPARE(card->type(), QStringLiteral("mifare"));
        QVERIFY(card->id() > 0);

        reader.accept();
        // The fake's frames are read through line.with() while the line is running; keep to that
        // in new checks. Both frames are expected, the identify sent earlier and the accept.
        QTRY_COMPARE_WITH_TIMEOUT(line.with([&device] { return device.frames; }),
                                  (QList<QByteArray> { "~1a\r", "~1s\r" }), 60000);
        line.stop();
    }
};

// No widgets are involved; the core application's event loop is enough for the port, the timers
// and the signals.
QTEST_GUILESS_MAIN(TestCardReaderHEX)
#include "tst_cardreaderhex.moc"
