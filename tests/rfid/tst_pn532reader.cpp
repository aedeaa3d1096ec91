/*
 * Tests the PN532 reader against a controller played by FakePn532. One poll, readTag(), sends the
 * wake-up, asks for the firmware while it is unknown, then sends SAMConfiguration and
 * InListPassiveTarget; a UID in the last answer becomes a code. wire() joins reader and fake
 * directly, so a poll is over when readTag() returns, while exchange() calls writeCommand() and
 * readResponse() itself with prepared bytes. The last two tests put a SerialPort and a paced line
 * between the two and let the reader's timer start the polls. Tests in which a card is read open
 * m_database first.
 */
#include "fakedeviceline.h"
#include "io/ports/serial/serialport.h"
#include "lineport.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "readerspy.h"
#include "registry/objectmodel.h"
#include "rfid/pn532reader.h"
#include "rfid/rfid.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QByteArray wakeupFrame = QByteArray::fromHex("5555000000");
const QByteArray ackFrame = QByteArray::fromHex("0000FF00FF00");
// Written out in full, not built by a helper, so the reader's own arithmetic is checked against
// fixed bytes. LEN 02 and LCS FE add up to 0x100, and so do D4, 02 and the closing sum 2A.
const QByteArray firmwareCommand = QByteArray::fromHex("0000FF02FED4022A00");
const QByteArray samCommand = QByteArray::fromHex("0000FF05FBD414011401"
                                                  "0200");
// The data sum again closes to zero in its low byte: D4+4A+01+00 is 0x11F, and 1F+E1 is 0x100.
const QByteArray listCommand = QByteArray::fromHex("0000FF04FCD44A0100E100");

// An answer frame of the controller: preamble, LEN, LCS, D5, the code, the data, DCS, postamble.
QByteArray answerFrame(uchar code, const QByteArray &data)
{
    QByteArray frame = QByteArray::fromHex("0000FF");
    // LEN counts D5 and the code besides the data, so four data bytes give 6 and LCS FA. It has to
    // fit one byte, which leaves room for 253 data bytes.
    const uchar length = uchar(data.size() + 2);
    frame.append(char(length));
    frame.append(char(uchar(0x100 - length)));
    frame.append(char(0xD5));
    frame.append(char(code));
    frame.append(data);
    // The sum covers D5, the code and the data, modulo 256; DCS brings it to zero. For code 03
    // with 32010607 the sum is 0x18 and DCS is E8.
    uchar sum = uchar(0xD5 + code);
    for (const char byte : data)
        sum += uchar(byte);
    frame.append(char(uchar(0x100 - sum)));
    frame.append(char(0));
    return frame;
}

// The answer to InListPassiveTarget with one type A target of the UID.
QByteArray targetData(const QByteArray &uid)
{
    // The UID follows its own length byte: DEADBEEF is sent as 04 DEADBEEF. The data open with 01,
    // where the fake's answer without a card is a single 00.
    return QByteArray::fromHex("01010004") + QByteArray(1, char(0x08)) + QByteArray(1, char(uid.size())) + uid;
}

// A PN532 in HSU mode: finds each command frame in what it hears, acknowledges it and answers GetFirmwareVersion,
// SAMConfiguration and InListPassiveTarget; without a card it lists no target. A replacement for a command sends
// those bytes instead of the acknowledge and the answer.
struct FakePn532
{
    QByteArray firmware = QByteArray::fromHex("33020A07");
    // Empty means that no card lies on the reader.
    QByteArray uid;
    // Keyed by the command code, not by the answer's: 0x4A replaces what InListPassiveTarget gets.
    // An empty value plays a controller that keeps silent on that command.
    QMap<uchar, QByteArray> replace;
    QByteArray pending;
    QList<uchar> commands;
    int wakeups = 0;

    // Works through pending until no whole frame is left, so it copes with frames cut by the
    // serial line as well as with several in one call. Each command gives one entry in the result,
    // with the acknowledge and the answer joined.
    QList<QByteArray> feed(const QByteArray &bytes)
    {
        pending.append(bytes);
        QList<QByteArray> out;
        for (;;) {
            const int wake = pending.indexOf(wakeupFrame);
            const int start = pending.indexOf(QByteArray::fromHex("0000FF"));
            // Taken only when it stands before the next frame, so wake-ups and commands are
            // handled in the order they were sent.
            if (wake >= 0 && (start < 0 || wake < start)) {
                ++wakeups;
                pending.remove(0, wake + wakeupFrame.size());
                continue;
            }
            // The length byte must be there before the frame's size can be worked out; what has
            // come stays in pending for the next call.
            if (start < 0 || pending.size() < start + 5)
                break;
            // Three bytes of preamble, LEN and LCS, the counted bytes, then DCS and postamble: 9
            // for GetFirmwareVersion, whose LEN is 2. The uchar cast keeps a length of 0x80 or
            // more from turning negative.
            const int size = 3 + 2 + uchar(pending.at(start + 3)) + 2;
            if (pending.size() < start + size)
                break;
            // Index 5 holds D4, so the command code is the byte after it.
            const uchar code = uchar(pending.at(start + 6));
            pending.remove(0, start + size);
            commands.append(code);
            if (replace.contains(code)) {
                out.append(replace.value(code));
                continue;
            }
            QByteArray data;
            if (code == 0x02)
                data = firmware;
            else if (code == 0x4A)
                data = uid.isEmpty() ? QByteArray(1, char(0)) : targetData(uid);
            // An answer carries the command's code plus one: 02 is answered by 03, 14 by 15, 4A by
            // 4B. SAMConfiguration gets an answer without data.
            out.append(ackFrame + answerFrame(uchar(code + 1), data));
        }
        return out;
    }
};

// Wires the fake controller straight to the reader: its answers arrive while the reader's frame goes out.
void wire(PN532Reader &reader, FakePn532 &device)
{
    // The call is direct, so read() gets the answer before the sending call has returned. The
    // reader must keep bytes that arrive before it starts to wait for them.
    QObject::connect(&reader, &PN532Reader::sent, &reader, [&reader, &device](const QByteArray &bytes) {
        for (const QByteArray &answer : device.feed(bytes))
            reader.read(answer);
    });
}

} // namespace

// The NFC controller reader: its frames, the acknowledge and answer checks, the firmware read once, the UID as a
// code, the poll that never runs inside another.
class TestPN532Reader : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    void cleanup() { m_database.close(); }

    void defaults()
    {
        RFID::registerObjects();
        std::unique_ptr<QObject> made(ObjectModel::newObject(QStringLiteral("PN532Reader")));
        auto *reader = qobject_cast<PN532Reader *>(made.get());
        QVERIFY(reader);
        QCOMPARE(reader->interval(), 300);
        QVERIFY(reader->chip().isEmpty());
        QVERIFY(reader->version().isEmpty());
        QCOMPARE(reader->type(), QStringLiteral("barcode"));
        QSignalSpy changed(reader, &PN532Reader::intervalChanged);
        // The value is already 300, so setting it again may not raise the signal.
        reader->setInterval(300);
        QVERIFY(changed.isEmpty());
        QVERIFY(reader->setProperty("interval", 150));
        QCOMPARE(changed.count(), 1);
    }

    // One poll against a controller without a card: the wake-up first, then the three commands, byte for byte.
    void pollFrames()
    {
        PN532Reader reader;
        FakePn532 device;
        wire(reader, device);
        QSignalSpy sent(&reader, &PN532Reader::sent);
        reader.readTag();
        QCOMPARE(sent.count(), 4);
        QCOMPARE(sent.at(0).at(0).toByteArray(), wakeupFrame);
        QCOMPARE(sent.at(1).at(0).toByteArray(), firmwareCommand);
        QCOMPARE(sent.at(2).at(0).toByteArray(), samCommand);
        QCOMPARE(sent.at(3).at(0).toByteArray(), listCommand);
        // readTag() returns after the whole poll, so the polling mark must be down again here.
        QVERIFY(!reader.polling());
    }

    // A command and the reading of its answer: the results and the one warning each bad frame draws.
    void exchange_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("size");
        // Results by these rows: 0 for an acknowledge, -1 for six bytes that are something else,
        // -2 when bytes fail to come, -3 for a frame that fails a check, -4 when the data do not
        // fit. A positive answer is the number of data bytes.
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("warning");
        // The whole frame is 0000FF 06 FA D503 32010607 E8 00, 13 bytes; the broken copies below
        // each change one of them.
        const QByteArray good = answerFrame(0x03, QByteArray::fromHex("32010607"));
        QByteArray badDcs = good;
        badDcs[badDcs.size() - 2] = char(badDcs.at(badDcs.size() - 2) + 1);
        QByteArray badPostamble = good;
        badPostamble[badPostamble.size() - 1] = char(0x01);
        QByteArray badLcs = good;
        // Index 4 is LCS: FA becomes FB, and 06+FB no longer ends in 00.
        badLcs[4] = char(badLcs.at(4) + 1);
        QByteArray badPreamble = good;
        badPreamble[1] = char(0x01);
        QTest::newRow("answer") << ackFrame + good << 64 << 0 << 4 << QString();
        QTest::newRow("answer fills the buffer") << ackFrame + good << 4 << 0 << 4 << QString();
        QTest::newRow("six other bytes") << QByteArray::fromHex("0000FF00FE00") << 64 << -1 << 0 << QString();
        QTest::newRow("no acknowledge") << QByteArray() << 64 << -2 << 0 << QString();
        // Five of the six bytes count as a timeout, -2, while six wrong bytes in the row above are
        // refused with -1.
        QTest::newRow("acknowledge cut short") << ackFrame.left(5) << 64 << -2 << 0 << QString();
        QTest::newRow("no answer") << ackFrame << 64 << 0 << -2 << QString();
        // Eight bytes reach as far as the first data byte, so the header is good and the wait ends
        // inside the data.
        QTest::newRow("answer cut in its data") << ackFrame + good.left(8) << 64 << 0 << -2 << QString();
        QTest::newRow("answer without postamble")
            << ackFrame + good.left(good.size() - 1) << 64 << 0 << -2 << QString();
        QTest::newRow("preamble") << ackFrame + badPreamble << 64 << 0 << -3 << QStringLiteral("Preamble error");
        QTest::newRow("length") << ackFrame + badLcs << 64 << 0 << -3 << QStringLiteral("Length error");
        // LEN 01 and LCS FF do add up to 0x100, but a length under 2 leaves no room for both D5
        // and the code.
        QTest::newRow("length below the code")
            << ackFrame + QByteArray::fromHex("0000FF01FFD50000") << 64 << 0 << -3 << QStringLiteral("Length error");
        // A well-formed answer with code 15, which belongs to command 14; command 02 was sent and
        // calls for 03.
        QTest::newRow("answer to another command")
            << ackFrame + answerFrame(0x15, QByteArray()) << 64 << 0 << -3 << QStringLiteral("Command error");
        // The sums are right, D4+03+29 being 0x100, so D4 in place of D5 is the one thing left to
        // refuse.
        QTest::newRow("request code instead of D5")
            << ackFrame + QByteArray::fromHex("0000FF02FED40329") + QByteArray(1, char(0)) << 64 << 0 << -3
            << QStringLiteral("Command error");
        QTest::newRow("checksum") << ackFrame + badDcs << 64 << 0 << -3 << QStringLiteral("Checksum error");
        QTest::newRow("postamble") << ackFrame + badPostamble << 64 << 0 << -3 << QStringLiteral("Checksum error");
        // The answer holds four data bytes: a buffer of 4 takes them in an earlier row, and one of
        // 3 gives -4.
        QTest::newRow("more data than the buffer") << ackFrame + good << 3 << 0 << -4 << QString();
    }
    void exchange()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, size);
        QFETCH(int, written);
        QFETCH(int, answered);
        QFETCH(QString, warning);
        PN532Reader reader;
        reader.setObjectName(QStringLiteral("nfc"));
        // The prepared bytes arrive as soon as the command is sent, acknowledge and answer in one
        // piece, so writeCommand() has to leave the answer for readResponse().
        connect(&reader, &PN532Reader::sent, &reader, [&reader, reply] { reader.read(reply); });
        LogCapture log;
        const uint8_t command[] = { 0x02 };
        QCOMPARE(int(reader.writeCommand(command, 1)), written);
        // Without a good acknowledge there is no answer to read, so these rows end here.
        if (written != 0)
            return;
        uint8_t buffer[64] = {};
        QCOMPARE(int(reader.readResponse(buffer, uint8_t(size), 50)), answered);
        if (answered > 0)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), answered), QByteArray::fromHex("32010607"));
        if (warning.isEmpty()) {
            QCOMPARE(log.count(QString(), QtWarningMsg), 0);
        } else {
            QCOMPARE(log.count(warning, QtWarningMsg), 1);
            QVERIFY(log.contains(QStringLiteral("\"nfc\" ") + warning, QtWarningMsg));
            QCOMPARE(log.count(QString(), QtWarningMsg), 1);
        }
    }

    // The data of a frame that does not fit never reach the buffer.
    void oversizedAnswerIsNotRead()
    {
        PN532Reader reader;
        const QByteArray data = QByteArray::fromHex("32010607");
        connect(&reader, &PN532Reader::sent, &reader,
                [&reader, data] { reader.read(ackFrame + answerFrame(0x03, data)); });
        const uint8_t command[] = { 0x02 };
        QCOMPARE(int(reader.writeCommand(command, 1)), 0);
        uint8_t buffer[64] = {};
        QCOMPARE(int(reader.readResponse(buffer, 2, 50)), -4);
        // All four bytes are compared although the size passed was 2: neither the part that would
        // fit nor the rest may be written.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), 4), QByteArray(4, char(0)));
    }

    // The controller's IC, Ver and Rev name it once; later polls ask no more.
    void firmware_data()
    {
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("version");
        // The first byte in hex completes the chip's name, 33 giving PN533. The next two are the
        // version, also in hex: 02 and 0A give "2.a". The fourth byte appears in neither text.
        QTest::newRow("PN533 2.a") << QByteArray::fromHex("33020A07") << QStringLiteral("PN533")
                                   << QStringLiteral("2.a");
        QTest::newRow("PN532 1.6") << QByteArray::fromHex("32010607") << QStringLiteral("PN532")
                                   << QStringLiteral("1.6");
    }
    void firmware()
    {
        QFETCH(QByteArray, firmware);
        QFETCH(QString, chip);
        QFETCH(QString, version);
        PN532Reader reader;
        reader.setObjectName(QStringLiteral("nfc"));
        FakePn532 device;
        device.firmware = firmware;
        wire(reader, device);
        QSignalSpy chipChanged(&reader, &PN532Reader::chipChanged);
        QSignalSpy versionChanged(&reader, &PN532Reader::versionChanged);
        LogCapture log;
        reader.readTag();
        QCOMPARE(reader.chip(), chip);
        QCOMPARE(reader.version(), version);
        QCOMPARE(chipChanged.count(), 1);
        QCOMPARE(versionChanged.count(), 1);
        QVERIFY(log.contains(QStringLiteral("\"nfc\" Found chip  \"%1\"").arg(chip), QtInfoMsg));
        QVERIFY(log.contains(QStringLiteral("\"nfc\" Firmware ver.  \"%1\"").arg(version), QtInfoMsg));
        reader.readTag();
        reader.readTag();
        // The firmware request, 02, stands in the first poll alone, while the other two commands
        // and the wake-up come in all three.
        QCOMPARE(device.commands, (QList<uchar> { 0x02, 0x14, 0x4A, 0x14, 0x4A, 0x14, 0x4A }));
        QCOMPARE(device.wakeups, 3);
        QCOMPARE(chipChanged.count(), 1);
    }

    // A controller that does not answer, or answers the firmware request wrongly: the message at every poll,
    // and the poll goes on with its other commands.
    void noController_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("silent") << QByteArray();
        // Only two of the four firmware bytes, in a frame that is correct otherwise.
        QTest::newRow("short firmware answer") << ackFrame + answerFrame(0x03, QByteArray::fromHex("3302"));
        // The right DCS for these bytes would be E2, as D5+03+33+02+0A+07 ends in 1E; the frame
        // carries 00.
        QTest::newRow("firmware answer with a bad checksum")
            << ackFrame + QByteArray::fromHex("0000FF06FAD50333020A0700") + QByteArray(1, char(0));
    }
    void noController()
    {
        QFETCH(QByteArray, reply);
        PN532Reader reader;
        FakePn532 device;
        // Only the firmware request is replaced; the fake still answers the other two commands.
        device.replace.insert(0x02, reply);
        wire(reader, device);
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        LogCapture log;
        reader.readTag();
        reader.readTag();
        QCOMPARE(log.count(QStringLiteral("Didn't find PN53x board"), QtCriticalMsg), 2);
        QVERIFY(reader.version().isEmpty());
        QVERIFY(reader.chip().isEmpty());
        // As no firmware was learned, the second poll asks for it again.
        QCOMPARE(device.commands, (QList<uchar> { 0x02, 0x14, 0x4A, 0x02, 0x14, 0x4A }));
        QVERIFY(detected.isEmpty());
    }

    // The UID of the listed target as the code detection gets.
    void uid_data()
    {
        QTest::addColumn<QByteArray>("uid");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("4 bytes") << QByteArray::fromHex("DEADBEEF") << QStringList { "DEADBEEF" };
        QTest::newRow("7 bytes") << QByteArray::fromHex("04A1B2C3D4E5F6") << QStringList { "04A1B2C3D4E5F6" };
        // Codes come from 4 and 7 byte UIDs; at 8 bytes and above no code may come out, not even a
        // shortened one.
        QTest::newRow("8 bytes") << QByteArray::fromHex("04A1B2C3D4E5F607") << QStringList();
        QTest::newRow("10 bytes") << QByteArray::fromHex("04A1B2C3D4E5F6070809") << QStringList();
        QTest::newRow("no target") << QByteArray() << QStringList();
    }
    void uid()
    {
        QFETCH(QByteArray, uid);
        QFETCH(QStringList, codes);
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        PN532Reader reader;
        reader.setObjectName(QStringLiteral("nfc"));
        FakePn532 device;
        device.uid = uid;
        wire(reader, device);
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        LogCapture log;
        reader.readTag();
        QCOMPARE(detectedCodes(detected), codes);
        if (!codes.isEmpty()) {
            // This is a debug line, which the filter rule in initTestCase() switches on.
            QVERIFY(log.contains(QStringLiteral("Found an ISO14443A card UID Length:  %1 , UID Value:  \"%2\"")
                                     .arg(uid.size())
                                     .arg(codes.first()),
                                 QtDebugMsg));
        }
    }

    // A UID in a frame that fails its checks never reaches detection.
    void uidInBadFrame()
    {
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        PN532Reader reader;
        FakePn532 device;
        QByteArray frame = answerFrame(0x4B, targetData(QByteArray::fromHex("DEADBEEF")));
        // Flipping the lowest bit is sure to make DCS differ: 96 becomes 97 here. The UID itself
        // stays intact, so the checksum is the one reason to refuse it.
        frame[frame.size() - 2] = char(frame.at(frame.size() - 2) ^ 0x01);
        device.replace.insert(0x4A, ackFrame + frame);
        wire(reader, device);
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        LogCapture log;
        reader.readTag();
        QVERIFY(detected.isEmpty());
        QCOMPARE(log.count(QStringLiteral("Checksum error"), QtWarningMsg), 1);
    }

    // A tick that comes while a poll waits is skipped; the poll in progress finishes.
    void tickDuringPoll()
    {
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        PN532Reader reader;
        FakePn532 device;
        device.uid = QByteArray::fromHex("DEADBEEF");
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        bool nested = false;
        connect(&reader, &PN532Reader::sent, &reader, [&](const QByteArray &bytes) {
            const QList<QByteArray> answers = device.feed(bytes);
            // The second readTag() runs while the answers are still held back in this function, so
            // the outer poll is waiting at that moment. The flag is set first, so the call is made
            // once even if the inner poll should send this command again.
            if (bytes == samCommand && !nested) {
                nested = true;
                // Inside the lambda a failed QVERIFY leaves the lambda, not the test function; the
                // check of nested after the poll catches a lambda that never got here.
                QVERIFY(reader.polling());
                reader.readTag();
            }
            for (const QByteArray &answer : answers)
                reader.read(answer);
        });
        reader.readTag();
        QVERIFY(nested);
        // A second wake-up would mean that the inner call had started a poll of its own.
        QCOMPARE(device.wakeups, 1);
        QCOMPARE(device.commands, (QList<uchar> { 0x02, 0x14, 0x4A }));
        QCOMPARE(detected.count(), 1);
        QVERIFY(!reader.polling());
    }

    // Bytes that came while nothing waited are dropped by the next wake-up, not taken for an answer.
    void staleBytes()
    {
        PN532Reader reader;
        FakePn532 device;
        wire(reader, device);
        // A complete and valid answer to the firmware request, but with other bytes. If it were
        // kept, the chip's name would come from 11 and not from the 33 the fake sends.
        reader.read(ackFrame + answerFrame(0x03, QByteArray::fromHex("11223344")));
        reader.readTag();
        QCOMPARE(reader.chip(), QStringLiteral("PN533"));
        QCOMPARE(reader.version(), QStringLiteral("2.a"));
    }

    // Polling by the timer over a serial line: the controller's bytes come at the line's pace and the card is read.
    void overPseudoTerminal_data() { TestDatabase::driverRows(); }
    void overPseudoTerminal()
    {
        QFETCH(QString, driver);
        if (!m_database.open(driver))
            return;
        FakePn532 device;
        device.uid = QByteArray::fromHex("04A1B2C3D4E5F6");
        FakeDeviceLine line(115200, [&device](const QByteArray &bytes) {
            QList<FakeDeviceLine::Output> out;
            // Delay 0 adds no wait of the fake's own, so what remains is the line's pace.
            for (const QByteArray &answer : device.feed(bytes))
                out.append({ 0, answer });
            return out;
        });
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        aimPort(port, line.path(), 115200);
        PN532Reader reader;
        reader.setObjectName(QStringLiteral("nfc"));
        // Replaces the default "barcode", so the type found on the card below shows that it is
        // taken from the reader.
        reader.setType(QStringLiteral("mifare"));
        wireToPort(reader, port);
        port.start();
        QSignalSpy cardIn(&reader, &CardReader::cardIn);
        reader.setInterval(100);
        reader.start();
        // A loaded machine can miss the 10 ms acknowledge; a later poll then reads the card.
        QTRY_VERIFY_WITH_TIMEOUT(!cardIn.isEmpty(), 60000);
        auto *card = cardIn.at(0).at(0).value<Card *>();
        QCOMPARE(card->code(), QStringLiteral("04A1B2C3D4E5F6"));
        QCOMPARE(card->type(), QStringLiteral("mifare"));
        QCOMPARE(reader.chip(), QStringLiteral("PN533"));
        // Every poll opens with the wake-up; the firmware is not asked for again.
        const int firmwareAsked = line.with([&device] { return int(device.commands.count(0x02)); });
        const int polls = line.with([&device] { return device.wakeups; });
        QTRY_VERIFY_WITH_TIMEOUT(line.with([&device] { return device.wakeups; }) >= polls + 2, 60000);
        QCOMPARE(line.with([&device] { return int(device.commands.count(0x02)); }), firmwareAsked);
        const QByteArray heard = line.heard();
        QVERIFY(heard.startsWith(wakeupFrame + firmwareCommand));
        // The three frames directly after one another show a poll from the time the firmware was
        // known: nothing stands between the wake-up and SAMConfiguration.
        QVERIFY(heard.contains(wakeupFrame + samCommand + listCommand));
        // Restarting with a long interval puts the next poll far off, so that none starts while
        // the line is being stopped.
        reader.setInterval(100000);
        reader.start();
        line.stop();
    }

    // A silent controller and one whose list answers fail their checksum, on the line: polls go on, no card.
    void faultsOverPseudoTerminal_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("level");
        QTest::newRow("silent") << true << QStringLiteral("Didn't find PN53x board") << int(QtCriticalMsg);
        QTest::newRow("bad checksum") << false << QStringLiteral("\"nfc\" Checksum error") << int(QtWarningMsg);
    }
    void faultsOverPseudoTerminal()
    {
        QFETCH(bool, silent);
        QFETCH(QString, message);
        QFETCH(int, level);
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        FakePn532 device;
        QByteArray frame = answerFrame(0x4B, targetData(QByteArray::fromHex("DEADBEEF")));
        frame[frame.size() - 2] = char(frame.at(frame.size() - 2) ^ 0x01);
        // Set for both rows; in the silent row the line sends nothing back, so this frame never
        // reaches the reader.
        device.replace.insert(0x4A, ackFrame + frame);
        FakeDeviceLine line(115200, [&device](const QByteArray &bytes) {
            QList<FakeDeviceLine::Output> out;
            for (const QByteArray &answer : device.feed(bytes))
                out.append({ 0, answer });
            return out;
        });
        line.setSilent(silent);
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        aimPort(port, line.path(), 115200);
        PN532Reader reader;
        reader.setObjectName(QStringLiteral("nfc"));
        wireToPort(reader, port);
        port.start();
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        LogCapture log;
        reader.setInterval(50);
        reader.start();
        // Two messages are awaited, since the second one proves that the timer goes on polling
        // after a failed poll.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(message, level) >= 2, 60000);
        QVERIFY(detected.isEmpty());
        // In the other row the firmware request is answered normally, so a version may well be
        // known there.
        if (silent)
            QVERIFY(reader.version().isEmpty());
        reader.setInterval(100000);
        reader.start();
        line.stop();
    }
};

QTEST_GUILESS_MAIN(TestPN532Reader)
#include "tst_pn532reader.moc"
