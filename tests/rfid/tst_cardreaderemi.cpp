/*
 * Feeds CardReaderEMI byte streams and checks the codes it detects, the messages it logs and the
 * packets it sends back. The packet tests call read() directly, with packet() and withCrc()
 * building the input; the last test runs a FakeEmiReader behind a serial line and lets both
 * directions work together. Wall time and elapsed time are set by hand, so the pause rule depends
 * on the test's numbers and not on the speed of the machine.
 */
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "fakedeviceline.h"
#include "io/crccalc.h"
#include "io/ports/serial/serialport.h"
#include "lineport.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "readerspy.h"
#include "registry/objectmodel.h"
#include "rfid/cardreaderemi.h"
#include "rfid/rfid.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// An 11-byte packet from the reader with its CRC-8 in the last byte.
QByteArray packet(uchar address, uchar kind, const QByteArray &code = QByteArray::fromHex("11223344"))
{
    // Layout: the address twice, the kind, four code bytes, their XOR, two zeros and the CRC, 11
    // in total. For the default code the XOR is 11^22^33^44 = 44. Another code must also have four
    // bytes to keep the length.
    QByteArray bytes;
    bytes.append(char(address));
    bytes.append(char(address));
    bytes.append(char(kind));
    bytes.append(code);
    char sum = 0;
    for (const char byte : code)
        sum ^= byte;
    bytes.append(sum);
    bytes.append(2, char(0));
    bytes.append(char(CRCCalc::CRC8(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size())));
    return bytes;
}

// Closes a hand-made packet with a matching CRC, so that a deliberate error elsewhere in it gets
// past the CRC check and reaches the check under test.
QByteArray withCrc(QByteArray bytes)
{
    bytes.append(char(CRCCalc::CRC8(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size())));
    return bytes;
}

// Counts errors plus the warnings for a dropped packet and a reset. Other warnings are left out,
// so a clean stream gives 0 and a single rejection gives 1.
int problems(const LogCapture &log)
{
    return log.count(QString(), QtCriticalMsg) + log.count(QStringLiteral("ponisten"), QtWarningMsg)
        + log.count(QStringLiteral("Reset"), QtWarningMsg);
}

// An EM reader on the line: it checks each host packet's CRC, keeps its kind byte (0x15 accept, 0x12 refuse) and
// answers the first one by presenting its card, after line noise.
struct FakeEmiReader
{
    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        pending.append(bytes);
        QList<FakeDeviceLine::Output> out;
        // The line may deliver bytes in any portions, so only whole packets are taken and a
        // remainder waits in pending: 7 bytes and then 15 give two packets.
        while (pending.size() >= CardReaderEMI::packetSize) {
            const QByteArray one = pending.left(CardReaderEMI::packetSize);
            pending.remove(0, CardReaderEMI::packetSize);
            // The CRC taken over a packet including its own CRC byte is 0 when it arrived intact.
            // A damaged one is recorded as -1, so the final comparison of kinds cannot miss it.
            if (CRCCalc::CRC8(reinterpret_cast<const uchar *>(one.constData()), one.size()) != 0) {
                kinds.append(-1);
                continue;
            }
            kinds.append(uchar(one.at(3)));
            // Damaged packets count here too, so the card is presented only if the very first
            // packet was intact.
            if (kinds.size() == 1)
                out.append({ 30, QByteArray(3, char(0)) + packet(0x30, 0x81, QByteArray::fromHex("0A0B0C0D")) });
        }
        return out;
    }
    QByteArray pending;
    QList<int> kinds;
};

} // namespace

// The EM reader: packet synchronisation, CRC and XOR checks, the pause rule, the lenient mode, the answers.
class TestCardReaderEMI : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void init()
    {
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        // The pause rule measures elapsed time, not the wall clock. The base of 100000 is what
        // pause() adds its gap to.
        Clock::setElapsed(100000);
    }

    void cleanup() { m_database.close(); }

    void defaults()
    {
        RFID::registerObjects();
        // Creates the reader by its type name, as registered by RFID::registerObjects(). The
        // caller owns the result, hence the unique_ptr around it.
        std::unique_ptr<QObject> made(ObjectModel::newObject(QStringLiteral("CardReaderEMI")));
        auto *reader = qobject_cast<CardReaderEMI *>(made.get());
        QVERIFY(reader);
        QCOMPARE(reader->getAddress(), uchar(0x30));
        QCOMPARE(reader->type(), QStringLiteral("barcode"));
        QVERIFY(!reader->unsafe());
        QSignalSpy changed(reader, &CardReaderEMI::unsafeChanged);
        reader->setUnsafe(false);
        QVERIFY(changed.isEmpty());
        QVERIFY(reader->setProperty("unsafe", "true"));
        QVERIFY(reader->unsafe());
        QCOMPARE(changed.count(), 1);
    }

    // Streams of bytes in one mode: the codes handed to detection and the one message they draw.
    void packets_data()
    {
        QTest::addColumn<bool>("unsafe");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("level");
        // The same bytes 11 22 33 44 read differently in the two modes: strict reverses them to
        // "44332211", lenient keeps them as "11223344".
        const QByteArray card = packet(0x30, 0x81);
        QByteArray badXor = card;
        badXor[7] = char(0x45);
        // The XOR byte is now 45 instead of 44, and the CRC is computed anew over the first ten
        // bytes. Only the XOR check can reject this packet.
        badXor = withCrc(badXor.left(10));
        QTest::newRow("card") << false << card << QStringList { "44332211" } << QString() << -1;
        QTest::newRow("card, lenient") << true << card << QStringList { "11223344" } << QString() << -1;
        // Neither the zeros nor 31 00 32 form an equal pair of address bytes, so the search has to
        // go on until the 30 30 of the real packet.
        QTest::newRow("leading zeros and an unequal pair")
            << false << QByteArray(3, char(0)) + QByteArray("\x31\x00\x32", 3) + card << QStringList { "44332211" }
            << QString() << -1;
        QTest::newRow("zeros between two address bytes")
            << false << QByteArray("\x30\x00\x00", 3) + card << QStringList { "44332211" } << QString() << -1;
        QTest::newRow("two cards") << false << card + packet(0x30, 0x81, QByteArray::fromHex("A1B2C3D4"))
                                   << QStringList { "44332211", "D4C3B2A1" } << QString() << -1;
        // A packet for another address is passed over silently: it is not an error, so no message
        // is expected.
        QTest::newRow("another address") << false << packet(0x31, 0x81) << QStringList() << QString() << -1;
        // Starts at 2 because changing one of the two address bytes would spoil the
        // synchronisation instead of the CRC. A CRC-8 catches any single flipped bit, including
        // one in the CRC byte itself.
        for (int i = 2; i < CardReaderEMI::packetSize; ++i) {
            QByteArray changed = card;
            changed[i] = char(changed.at(i) ^ 0x04);
            QTest::addRow("byte %d changed", i)
                << false << changed << QStringList() << QStringLiteral(" crc8 greska paketa") << int(QtCriticalMsg);
        }
        QTest::newRow("xor wrong") << false << badXor << QStringList() << QStringLiteral(" cxor greska koda kartice")
                                   << int(QtCriticalMsg);
        QTest::newRow("reset") << false << packet(0x30, 0x08) << QStringList() << QStringLiteral(" - Reset")
                               << int(QtWarningMsg);
        // The kind is printed in hex as a signed char: 0x90 is -112, which is -70 in hex. Kinds
        // below 0x80, as in the next row, print unchanged.
        QTest::newRow("unknown kind, high")
            << false << packet(0x30, 0x90) << QStringList() << QStringLiteral("(citac) nepoznata komanda  \"-70\"")
            << int(QtCriticalMsg);
        QTest::newRow("unknown kind, low") << false << packet(0x30, 0x10) << QStringList()
                                           << QStringLiteral("(citac) nepoznata komanda  \"10\"") << int(QtCriticalMsg);
        // Lenient mode waits for the byte 81 and takes the next four as the code. The second 81 is
        // followed by only one byte, so it yields nothing.
        QTest::newRow("lenient skips to the mark")
            << true << QByteArray("\x01\x02\x81\x0A\x0B\x0C\x0D\xFF\xFF\x81\x01", 11) << QStringList { "0A0B0C0D" }
            << QString() << -1;
        QTest::newRow("lenient, a bad packet still gives its code")
            << true << badXor << QStringList { "11223344" } << QString() << -1;
    }
    void packets()
    {
        QFETCH(bool, unsafe);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        QFETCH(int, level);
        // A database is needed even for packet checks, because a detected code is looked up and,
        // when unknown, stored as a card.
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        CardReaderEMI reader;
        reader.setObjectName(QStringLiteral("emi"));
        reader.setUnsafe(unsafe);
        QSignalSpy detected(&reader, &CardReader::codeDetected);
        QSignalSpy up(&reader, &CardReaderEMI::received);
        LogCapture log;
        reader.read(bytes);
        // The raw bytes are passed on once per read() and unaltered, whether or not a valid packet
        // is found in them.
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.at(0).at(0).toByteArray(), bytes);
        QCOMPARE(detectedCodes(detected), expected);
        if (level < 0) {
            QCOMPARE(problems(log), 0);
        } else {
            QCOMPARE(log.count(message, level), 1);
            QVERIFY(log.contains(QStringLiteral("\"emi\""), level));
            QCOMPARE(problems(log), 1);
        }
    }

    // A quiet spell after the fifth byte: over the bound the packet goes, at the bound it stays.
    void pause_data()
    {
        QTest::addColumn<qint64>("pause");
        QTest::addColumn<bool>("kept");
        QTest::newRow("500 ms") << qint64(500) << true;
        QTest::newRow("501 ms") << qint64(501) << false;
        QTest::newRow("a minute") << qint64(60000) << false;
    }
    void pause()
    {
        QFETCH(qint64, pause);
        QFETCH(bool, kept);
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        for (const bool unsafe : { false, true }) {
            CardReaderEMI reader;
            reader.setObjectName(QStringLiteral("emi"));
            QSignalSpy detected(&reader, &CardReader::codeDetected);
            LogCapture log;
            const QByteArray card = packet(0x30, 0x81);
            // Leaves a strict packet half collected at elapsed time 100000. The next read()
            // compares its own time with this one: 500 ms later the packet continues, at 501 ms it
            // is dropped with a warning naming the 5 collected bytes.
            reader.read(card.left(5));
            // Switching modes keeps what was collected; the pause rule looks at the strict packet only.
            reader.setUnsafe(unsafe);
            Clock::setElapsed(100000 + pause);
            reader.read(card.mid(5));
            const QString warning = QStringLiteral(" ponisten paket na znaku br  5  zbog pauze od  %1  ms").arg(pause);
            QCOMPARE(log.count(warning, QtWarningMsg), kept ? 0 : 1);
            if (!unsafe)
                QCOMPARE(detectedCodes(detected), kept ? QStringList { "44332211" } : QStringList());
            // Back to the base, so the second mode measures the same gap and not one that starts
            // from the moved clock.
            Clock::setElapsed(100000);
        }
    }

    // The answers: 00, the address, 80, the kind, 00, five fixed bytes and the CRC-8 of the ten.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("bytes");
        // The CRC is written out in this row and the next, so they check the answers without
        // relying on CRCCalc. The third row changes the address and therefore has its CRC
        // computed.
        QTest::newRow("accept") << QByteArray("accept") << 0x30 << QByteArray::fromHex("00308015007997A5A32C0F");
        QTest::newRow("refuse") << QByteArray("refuse") << 0x30 << QByteArray::fromHex("0030801200878787772BF9");
        QTest::newRow("accept, another address")
            << QByteArray("accept") << 0x31 << withCrc(QByteArray::fromHex("00318015007997A5A32C"));
    }
    void answers()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, address);
        QFETCH(QByteArray, bytes);
        CardReaderEMI reader;
        reader.setAddress(uchar(address));
        QSignalSpy down(&reader, &CardReaderEMI::sent);
        // Calling by name requires accept and refuse to be invokable through the meta-object, not
        // just from C++.
        QVERIFY(QMetaObject::invokeMethod(&reader, slot.constData()));
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toByteArray(), bytes);
        QCOMPARE(bytes.size(), CardReaderEMI::packetSize);
    }

    // Over a serial line: the refuse reaches the reader intact, its card comes back after noise and is announced;
    // the accept follows.
    void overPseudoTerminal_data() { TestDatabase::driverRows(); }
    void overPseudoTerminal()
    {
        QFETCH(QString, driver);
        if (!m_database.open(driver))
            return;
        // A loaded machine may pause the line: only the time stepped by hand counts here.
        FakeEmiReader device;
        // The callback refers to device, which is declared first and so outlives the line that
        // calls it.
        FakeDeviceLine line(9600, [&device](const QByteArray &bytes) { return device.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        aimPort(port, line.path(), 9600);
        CardReaderEMI reader;
        reader.setObjectName(QStringLiteral("emi"));
        reader.setType(QStringLiteral("em"));
        wireToPort(reader, port);
        port.start();
        QSignalSpy cardIn(&reader, &CardReader::cardIn);

        reader.refuse();
        // The fake reader speaks only after an intact first packet, so the arrival of the card
        // also shows that the refuse got through.
        QVERIFY(cardIn.wait(60000));
        QCOMPARE(cardIn.count(), 1);
        auto *card = cardIn.at(0).at(0).value<Card *>();
        // The fake reader sends 0A 0B 0C 0D; strict mode reverses the bytes.
        QCOMPARE(card->code(), QStringLiteral("0D0C0B0A"));
        QCOMPARE(card->type(), QStringLiteral("em"));
        QVERIFY(card->id() > 0);
        reader.accept();
        // The accept travels asynchronously, so the list is polled, and through with() because the
        // line may be feeding the device meanwhile. A damaged packet would show up as -1.
        QTRY_COMPARE_WITH_TIMEOUT(line.with([&device] { return device.kinds; }), (QList<int> { 0x12, 0x15 }), 60000);
        line.stop();
    }
};

QTEST_GUILESS_MAIN(TestCardReaderEMI)
#include "tst_cardreaderemi.moc"
