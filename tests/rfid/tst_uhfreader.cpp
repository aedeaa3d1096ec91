#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "fakedeviceline.h"
#include "io/ports/serial/serialport.h"
#include "lineport.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "registry/objectmodel.h"
#include "rfid/rfid.h"
#include "rfid/uhfprotocol.h"
#include "rfid/uhfreader.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

void at(qint64 ms)
{
    Clock::setNow(start.addMSecs(ms));
}

// An answer frame of the reader at 0xFF.
QByteArray answer(const QByteArray &data, uchar status = 0)
{
    QByteArray frame = QByteArray::fromHex("0BFF");
    frame.append(char(data.size() + 2));
    frame.append(char(status));
    frame.append(data);
    quint8 total = 0;
    for (const char byte : frame)
        total = quint8(total + quint8(byte));
    frame.append(char(quint8(-total)));
    return frame;
}

// Tag records: n records of 14 bytes after a 3-byte head, record i filled with bytes i*16+1, i*16+2 ...
QByteArray tags(int n)
{
    QByteArray body = QByteArray::fromHex("000102");
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < UHFReader::recordSize; ++j)
            body.append(char(i * 16 + j + 1));
    return body;
}

// A UHF reader on the line with two tags in its field: it answers Clear buffer, Identify with the count and
// Get tag with both records; every command code it hears is kept.
struct FakeUhfReader
{
    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        pending.append(bytes);
        QList<FakeDeviceLine::Output> out;
        while (!pending.isEmpty()) {
            if (pending.at(0) != 0x0A) {
                pending.remove(0, 1);
                continue;
            }
            if (pending.size() < 3 || pending.size() < uchar(pending.at(2)) + 3)
                break;
            const QByteArray frame = pending.left(uchar(pending.at(2)) + 3);
            pending.remove(0, frame.size());
            const uchar code = uchar(frame.at(3));
            codes.append(code);
            if (code == 0x44)
                out.append({ 5, answer(QByteArray()) });
            else if (code == 0x80)
                out.append({ 5, answer(QByteArray::fromHex("00000002")) });
            else if (code == 0x40)
                out.append({ 5, answer(tags(2)) });
        }
        return out;
    }
    QByteArray pending;
    QList<int> codes;
};

// A reader polling through a layer that sends nothing by itself; the test steps both.
struct Rig
{
    Rig()
    {
        layer.setObjectName(QStringLiteral("uhfbus"));
        ObjectModel::instance()->registerObject(QStringLiteral("/uhfbus"), &layer);
        reader.setObjectName(QStringLiteral("uhf"));
        reader.setProcessor(QStringLiteral("/uhfbus"));
        reader.setRetention(0);
    }
    // One tick of the reader and one step of the layer: the frame that went out, if any.
    QByteArray poll()
    {
        const int before = sent.count();
        reader.onTimer();
        emit layer.fastRollCall();
        return sent.count() > before ? sent.last().at(0).toByteArray() : QByteArray();
    }

    UHFProtocol layer;
    UHFReader reader;
    QSignalSpy sent { &layer, &UHFProtocol::sent };
};

} // namespace

// The UHF reader's cycle: clear the buffer, count the tags, fetch them, every round a detection pass.
class TestUHFReader : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    void init() { at(0); }

    void cleanup() { m_database.close(); }

    void defaults()
    {
        RFID::registerObjects();
        std::unique_ptr<QObject> made(ObjectModel::newObject(QStringLiteral("UHFReader")));
        auto *reader = qobject_cast<UHFReader *>(made.get());
        QVERIFY(reader);
        QCOMPARE(reader->type(), QStringLiteral("uhf"));
        QCOMPARE(reader->property("address").value<uchar>(), uchar(0xFF));
        QCOMPARE(reader->interval(), 0);
        QCOMPARE(reader->state(), UHFReader::ClearBuffer);
        QSignalSpy changed(reader, &UHFReader::intervalChanged);
        reader->setInterval(0);
        QVERIFY(changed.isEmpty());
        QVERIFY(reader->setProperty("interval", "250"));
        QCOMPARE(changed.count(), 1);
        reader->setInterval(250);
        QCOMPARE(changed.count(), 1);
    }

    // One round after another, over the layer: the frames, the states, the codes and the count message.
    void cycle_data() { TestDatabase::driverRows(); }
    void cycle()
    {
        QFETCH(QString, driver);
        if (!m_database.open(driver))
            return;
        Rig rig;
        QSignalSpy detected(&rig.reader, &CardReader::codeDetected);
        QSignalSpy cardOut(&rig.reader, &CardReader::cardOut);
        LogCapture log;

        // The first tick sends at once; the next one within a second sends nothing.
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF0244B1"));
        at(200);
        QCOMPARE(rig.poll(), QByteArray());
        rig.layer.read(answer(QByteArray()));
        QCOMPARE(rig.reader.state(), UHFReader::Identify);
        QCOMPARE(rig.reader.command->state(), Command::Init);

        // An answer brings the next poll forward.
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF028075"));
        rig.layer.read(answer(QByteArray::fromHex("00000002")));
        QCOMPARE(rig.reader.state(), UHFReader::GetTag);
        QCOMPARE(rig.reader.tagCount(), 2u);
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF034001B3"));
        rig.layer.read(answer(tags(2)));
        QCOMPARE(rig.reader.state(), UHFReader::GetTag);
        const QString first = QStringLiteral("0102030405060708090a0b0c0d0e");
        const QString second = QStringLiteral("1112131415161718191a1b1c1d1e");
        QCOMPARE(detected.count(), 2);
        QCOMPARE(detected.at(0).at(0).toString(), first);
        QCOMPARE(detected.at(1).at(0).toString(), second);
        QVERIFY(CardModel::instance()->findCard(first, QStringLiteral("uhf")));

        // Fewer than 14 bytes: no tag, back to the start.
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF034001B3"));
        rig.layer.read(answer(QByteArray(13, char(7))));
        QCOMPARE(rig.reader.state(), UHFReader::ClearBuffer);
        QCOMPARE(detected.count(), 2);

        // The same count again logs nothing; a round without the tags takes them out.
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF0244B1"));
        rig.layer.read(answer(QByteArray()));
        at(2000);
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF028075"));
        rig.layer.read(answer(QByteArray::fromHex("00000002")));
        QCOMPARE(log.count(QStringLiteral("Tagova u polju, identifikujem...")), 1);
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF034001B3"));
        rig.layer.read(answer(QByteArray(14, char(0x0C))));
        QCOMPARE(detected.count(), 3);
        QCOMPARE(detected.at(2).at(0).toString(), QStringLiteral("0c").repeated(11));
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF034001B3"));
        rig.layer.read(answer(QByteArray()));
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF0244B1"));
        rig.layer.read(answer(QByteArray()));
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF028075"));
        at(3000);
        rig.layer.read(answer(QByteArray::fromHex("00000000")));
        QCOMPARE(cardOut.count(), 2);
        QCOMPARE(rig.reader.state(), UHFReader::Identify);
        QCOMPARE(rig.reader.tagCount(), 0u);
    }

    // Identify answers: the count is the body's last four bytes, big-endian; an empty body changes nothing.
    void identifyAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<uint>("count");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("two") << QByteArray::fromHex("00000002") << 2u << int(UHFReader::GetTag)
                             << QStringLiteral("Tagova u polju, identifikujem...");
        QTest::newRow("one byte") << QByteArray::fromHex("05") << 5u << int(UHFReader::GetTag)
                                  << QStringLiteral("Tagova u polju, identifikujem...");
        QTest::newRow("last four bytes count") << QByteArray::fromHex("AB00000003") << 3u << int(UHFReader::GetTag)
                                               << QStringLiteral("Tagova u polju, identifikujem...");
        QTest::newRow("none") << QByteArray::fromHex("00000000") << 0u << int(UHFReader::Identify) << QString();
        QTest::newRow("empty") << QByteArray() << 0u << int(UHFReader::Identify)
                               << QStringLiteral("prazan odgovor  \"00ff\"");
    }
    void identifyAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(uint, count);
        QFETCH(int, state);
        QFETCH(QString, message);
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        Rig rig;
        rig.poll();
        rig.layer.read(answer(QByteArray()));
        LogCapture log;
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF028075"));
        rig.layer.read(answer(body));
        QCOMPARE(rig.reader.tagCount(), count);
        QCOMPARE(int(rig.reader.state()), state);
        if (!message.isEmpty())
            QCOMPARE(log.count(message), 1);
    }

    // The layer gives up: the reader says so and asks again at a later tick.
    void noAnswer()
    {
        if (!m_database.open(QStringLiteral("QSQLITE")))
            return;
        Rig rig;
        LogCapture log;
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF0244B1"));
        qint64 now = 0;
        for (int i = 0; i < 6; ++i) {
            now += 301;
            at(now);
            emit rig.layer.fastRollCall();
        }
        QCOMPARE(rig.sent.count(), 6);
        QCOMPARE(log.count(QStringLiteral("Nema odgorova na komandu ")), 1);
        QCOMPARE(rig.reader.command->state(), Command::Init);
        QCOMPARE(rig.reader.state(), UHFReader::ClearBuffer);
        at(now + 1000);
        QCOMPARE(rig.poll(), QByteArray::fromHex("0AFF0244B1"));
    }

    // Over a serial line, both on their own timers: the tags of the field become cards of type "uhf".
    void overPseudoTerminal_data() { TestDatabase::driverRows(); }
    void overPseudoTerminal()
    {
        QFETCH(QString, driver);
        if (!m_database.open(driver))
            return;
        // Frozen time: a slow machine cannot make a command time out here.
        FakeUhfReader device;
        FakeDeviceLine line(57600, [&device](const QByteArray &bytes) { return device.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        aimPort(port, line.path(), 57600);
        ObjectModel::instance()->registerObject(QStringLiteral("/uhfport"), &port);
        Rig rig;
        rig.layer.setSlave(QStringLiteral("/uhfport"));
        port.start();
        QSignalSpy cardIn(&rig.reader, &CardReader::cardIn);
        rig.layer.setInterval(20);
        rig.reader.setInterval(20);
        QTRY_COMPARE_WITH_TIMEOUT(cardIn.count(), 2, 60000);
        QCOMPARE(cardIn.at(0).at(0).value<Card *>()->code(), QStringLiteral("0102030405060708090a0b0c0d0e"));
        QCOMPARE(cardIn.at(1).at(0).value<Card *>()->code(), QStringLiteral("1112131415161718191a1b1c1d1e"));
        QCOMPARE(cardIn.at(0).at(0).value<Card *>()->type(), QStringLiteral("uhf"));
        QCOMPARE(line.with([&device] { return device.codes.mid(0, 3); }), (QList<int> { 0x44, 0x80, 0x40 }));
        rig.reader.setInterval(0);
        rig.layer.setInterval(0);
        line.stop();
    }

    // Without an interval the reader never polls; with one it does, by its own timer.
    void interval()
    {
        Rig rig;
        QVERIFY(!rig.sent.wait(200));
        rig.layer.setInterval(10);
        QVERIFY(!rig.sent.wait(200));
        rig.reader.setInterval(10);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sent.count(), 1, 60000);
        QCOMPARE(rig.sent.at(0).at(0).toByteArray(), QByteArray::fromHex("0AFF0244B1"));
    }
};

QTEST_GUILESS_MAIN(TestUHFReader)
#include "tst_uhfreader.moc"
