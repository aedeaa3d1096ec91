/*
 * Drives a UHFProtocol layer with no port or reader behind it: outgoing frames are caught by a spy
 * on sent, and answers are handed straight to read(). Outside the interval test the queue moves
 * only when a test emits the layer's own fastRollCall, and each emission is one chance to send,
 * resend or give up. Time comes from Clock, which at() sets, so time-outs and pauses are checked
 * to the millisecond without waiting. The order therefore matters: set the clock first, then emit
 * or read.
 */
#include "core/clock.h"
#include "io/command.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "rfid/rfid.h"
#include "rfid/uhfprotocol.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

void at(qint64 ms)
{
    // Offsets count from start, not from the previous call: at(301) after at(300) moves the clock
    // by 1 ms.
    Clock::setNow(start.addMSecs(ms));
}

QList<QByteArray> written(const QSignalSpy &spy)
{
    QList<QByteArray> all;
    // Each recorded emission carries its frame as the first argument; the order of sending is
    // kept.
    for (const QList<QVariant> &call : spy)
        all.append(call.at(0).toByteArray());
    return all;
}

// A command as a device fills it: code and address, data, retry limit and time-out.
std::unique_ptr<Command> command(uchar code, uchar address, const QByteArray &body, int retries = 0, int timeout = 1000)
{
    auto made = std::make_unique<Command>();
    made->setName(QStringLiteral("Probna"));
    // The header holds the code first and the address second, the reverse of their order on the
    // wire: 44 FF here goes out as 0A FF 02 44 B1.
    made->requestHeader = QByteArray(1, char(code)) + char(address);
    made->requestBody = body;
    made->maxRetries = retries;
    made->timeout = timeout;
    return made;
}

} // namespace

// The UHF link layer: frames out, one command in flight with retries, answer frames assembled and checked.
class TestUHFProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Debug output is switched on for the whole class because several tests count messages without
    // naming a level.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    // Runs before every test and every data row, so offsets in a test start from zero again.
    void init() { at(0); }
    void cleanup() { Clock::reset(); }

    void registered()
    {
        RFID::registerObjects();
        std::unique_ptr<QObject> made(ObjectModel::newObject(QStringLiteral("UHFProtocol")));
        auto *layer = qobject_cast<UHFProtocol *>(made.get());
        QVERIFY(layer);
        QCOMPARE(layer->interval(), 0);
        const QMetaEnum states = QMetaEnum::fromType<UHFProtocol::State>();
        // The values are pinned as plain numbers, so inserting or reordering enumerators shows up
        // here.
        QCOMPARE(states.keyToValue("Reset"), 33);
        QCOMPARE(states.keyToValue("GetVersion"), 34);
        QCOMPARE(states.keyToValue("GetRF"), 38);
    }

    // Frames as the reader hears them.
    void frames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("wire");
        // The length byte counts what follows it, so an empty body gives 2: code and check byte.
        // The check byte brings the sum of the frame to zero modulo 256: 0A + 05 + 02 + 44 = 55,
        // and 55 + AB = 100.
        QTest::newRow("clear buffer at 0x05") << 0x44 << 0x05 << QByteArray() << QByteArray::fromHex("0A050244AB");
        QTest::newRow("get tag at 0x02") << 0x40 << 0x02 << QByteArray::fromHex("01")
                                         << QByteArray::fromHex("0A02034001B0");
        // Here the sum passes one byte: 0A + FF + 03 + 40 + 01 = 14D, only 4D counts, and the
        // check byte is B3.
        QTest::newRow("get tag, broadcast")
            << 0x40 << 0xFF << QByteArray::fromHex("01") << QByteArray::fromHex("0AFF034001B3");
        QTest::newRow("clear buffer, broadcast") << 0x44 << 0xFF << QByteArray() << QByteArray::fromHex("0AFF0244B1");
    }
    void frames()
    {
        QFETCH(int, code);
        QFETCH(int, address);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, wire);
        QCOMPARE(UHFProtocol::frame(uchar(code), uchar(address), body), wire);
        UHFProtocol layer;
        QSignalSpy sent(&layer, &UHFProtocol::sent);
        layer.writeCommandRaw(uchar(code), body, uchar(address));
        // Writing a command only queues it; the frame leaves at the next step of the queue.
        QVERIFY(sent.isEmpty());
        emit layer.fastRollCall();
        // The literal bytes were compared with frame() above, so this ties the queued path to the
        // same framing.
        QCOMPARE(written(sent), QList<QByteArray> { UHFProtocol::frame(uchar(code), uchar(address), body) });
    }

    void identify_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("wire");
        // The -1 never reaches the layer: it selects the call without an address, which must go
        // out to FF.
        QTest::newRow("default address") << -1 << QByteArray::fromHex("0AFF028075");
        QTest::newRow("address 1") << 1 << QByteArray::fromHex("0A01028073");
    }
    void identify()
    {
        QFETCH(int, address);
        QFETCH(QByteArray, wire);
        UHFProtocol layer;
        QSignalSpy sent(&layer, &UHFProtocol::sent);
        if (address < 0)
            layer.identify();
        else
            layer.identify(address);
        emit layer.fastRollCall();
        QCOMPARE(written(sent), QList<QByteArray> { wire });
        QCOMPARE(layer.current->name(), QStringLiteral("Identify"));
        // With 20 retries of 500 ms each, an unanswered identify goes out 21 times and occupies
        // the layer for over ten seconds.
        QCOMPARE(layer.current->maxRetries, 20);
        QCOMPARE(layer.current->timeout, 500);
    }

    // Bytes from the port, in chunks: what the command in flight ends with and the messages on the way.
    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("messages");
        using L = QList<QByteArray>;
        const QByteArray answer = QByteArray::fromHex("0B05030007E6");
        QByteArray long126(126, char(0x11));
        // The length 0x80 is 128: status, 126 data bytes and check byte. It has the top bit set,
        // so it must be read as unsigned, or the frame would seem to have a negative length.
        QByteArray longFrame = QByteArray::fromHex("0B058000") + long126;
        quint8 total = 0;
        for (const char byte : longFrame)
            total = quint8(total + quint8(byte));
        longFrame.append(char(quint8(-total)));
        // The response header is status, then address, although the wire has the address first: 0B
        // 05 03 00 07 E6 gives header 00 05 and body 07.
        QTest::newRow("whole") << L { answer } << true << QByteArray::fromHex("0005") << QByteArray::fromHex("07")
                               << QString() << 0;
        // The cuts fall after the start byte, after the length and after the status, so the layer
        // must wait both when the length is still unknown and when it is known but the data is
        // short.
        QTest::newRow("byte by byte") << L { answer.left(1), answer.mid(1, 2), answer.mid(3, 1), answer.mid(4) } << true
                                      << QByteArray::fromHex("0005") << QByteArray::fromHex("07") << QString() << 0;
        // The command went to 05 and the answer comes from FF, yet it still completes the command;
        // the address is only passed on in the header.
        QTest::newRow("broadcast answer") << L { QByteArray::fromHex("0BFF030005EE") } << true
                                          << QByteArray::fromHex("00FF") << QByteArray::fromHex("05") << QString() << 0;
        // A status other than 0 also finishes the command, without a warning; judging it is left
        // to whoever reads the header.
        QTest::newRow("no data") << L { QByteArray::fromHex("0B050201ED") } << true << QByteArray::fromHex("0105")
                                 << QByteArray() << QString() << 0;
        QTest::newRow("long frame") << L { longFrame.left(100), longFrame.mid(100) } << true
                                    << QByteArray::fromHex("0005") << long126 << QString() << 0;
        QTest::newRow("bad check byte") << L { QByteArray::fromHex("0B05030007E7") } << false << QByteArray()
                                        << QByteArray() << QStringLiteral("CRC Greska paketa") << 1;
        // The first four bytes add up to 100, so the check byte is right; the frame is refused
        // because a length of 1 has no room for both status and check byte.
        QTest::newRow("length below 2") << L { QByteArray::fromHex("0B0501EF00") } << false << QByteArray()
                                        << QByteArray() << QStringLiteral("CRC Greska paketa") << 1;
        // Each stray byte is skipped with its own message, hence 2 for 00 and 01, and the frame
        // behind them is still taken.
        QTest::newRow("bytes before the frame")
            << L { QByteArray::fromHex("0001") + answer } << true << QByteArray::fromHex("0005")
            << QByteArray::fromHex("07") << QStringLiteral("Stigao znak van okvira paketa ") << 2;
    }
    void answers()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, finished);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, messages);
        UHFProtocol layer;
        layer.setObjectName(QStringLiteral("uhf"));
        const auto sending = command(0x80, 0x05, QByteArray());
        layer.queue(sending.get());
        emit layer.fastRollCall();
        QCOMPARE(sending->state(), Command::WaitResponse);
        QSignalSpy up(&layer, &UHFProtocol::received);
        LogCapture log;
        // Moved away from the sending time so that answeredAt cannot match by chance.
        at(200);
        for (const QByteArray &chunk : chunks)
            layer.read(chunk);
        // The raw bytes are passed on once per read, whether or not they complete a valid frame.
        QCOMPARE(up.count(), chunks.size());
        QCOMPARE(sending->state(), finished ? Command::Finished : Command::WaitResponse);
        QCOMPARE(sending->responseHeader, header);
        QCOMPARE(sending->responseBody, body);
        // A refused frame does not end the command: it stays in flight, free to be answered later
        // or to time out.
        QCOMPARE(layer.current.data(), finished ? nullptr : sending.get());
        if (finished)
            QCOMPARE(sending->answeredAt, start.addMSecs(200));
        if (messages > 0)
            QCOMPARE(log.count(message), messages);
        // Warnings and criticals together must match the expected number, so an extra complaint
        // fails a row as well.
        QCOMPARE(log.count(QString(), QtWarningMsg) + log.count(QString(), QtCriticalMsg), messages);
    }

    // An answer that lost its way: the pause between its chunks drops the first part.
    void pauseBetweenChunks_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addColumn<bool>("finished");
        // The limit is inclusive: a pause of exactly 1000 ms keeps the first part.
        QTest::newRow("1000 ms") << 1000 << true;
        QTest::newRow("1001 ms") << 1001 << false;
    }
    void pauseBetweenChunks()
    {
        QFETCH(int, pause);
        QFETCH(bool, finished);
        UHFProtocol layer;
        layer.setObjectName(QStringLiteral("uhf"));
        const auto sending = command(0x80, 0x05, QByteArray());
        layer.queue(sending.get());
        emit layer.fastRollCall();
        LogCapture log;
        layer.read(QByteArray::fromHex("0B0503"));
        at(pause);
        layer.read(QByteArray::fromHex("0007E6"));
        // No queue step follows the first one, so the command's own time-out cannot interfere.
        // After the drop, 00 07 E6 has no start byte and completes nothing.
        QCOMPARE(sending->state(), finished ? Command::Finished : Command::WaitResponse);
        QCOMPARE(log.count(QStringLiteral("Prevelika pauza izmedju podataka, brisem podatke  \"0b0503\"")),
                 finished ? 0 : 1);
    }

    // Never answered: sent once and again up to the retry limit, each time after the time-out, then given up.
    void retries()
    {
        UHFProtocol layer;
        layer.setObjectName(QStringLiteral("uhf"));
        const auto sending = command(0x44, 0xFF, QByteArray(), 5, 300);
        QSignalSpy states(sending.get(), &Command::stateChanged);
        QSignalSpy sent(&layer, &UHFProtocol::sent);
        LogCapture log;
        layer.queue(sending.get());
        emit layer.fastRollCall();
        // At the time-out itself nothing is due yet.
        at(300);
        emit layer.fastRollCall();
        QCOMPARE(sent.count(), 1);
        qint64 now = 0;
        for (int i = 0; i < 5; ++i) {
            // Each resend starts the time-out anew, so every round needs 301 ms more: 301, 602, up
            // to 1505.
            now += 301;
            at(now);
            emit layer.fastRollCall();
            QCOMPARE(sent.count(), i + 2);
            // The logged attempt number starts at 0, so five retries are reported as 0 to 4.
            QCOMPARE(log.count(QStringLiteral("Ponavljam komandu, pokusaj  %1 \"Probna\" \"44ff\" \"\"").arg(i)), 1);
        }
        QCOMPARE(log.count(QStringLiteral("Nema odgovora")), 0);
        at(now + 301);
        emit layer.fastRollCall();
        // One first sending and five retries make 6; the step at 1806 gives up and sends nothing.
        QCOMPARE(sent.count(), 6);
        QCOMPARE(log.count(QStringLiteral("Nema odgovora")), 1);
        QCOMPARE(sending->state(), Command::Finished);
        // An empty response header is how a command that was given up differs from an answered
        // one, as both end in Finished.
        QVERIFY(sending->responseHeader.isEmpty());
        QVERIFY(layer.current.isNull());
        QCOMPARE(written(sent), QVector<QByteArray>(6, QByteArray::fromHex("0AFF0244B1")).toList());

        // The next command goes out at once, with its own count of retries.
        const auto next = command(0x80, 0xFF, QByteArray(), 1, 300);
        layer.queue(next.get());
        emit layer.fastRollCall();
        QCOMPARE(sent.count(), 7);
        // The clock stood at now + 301 when this command went out, so 399 ms have passed, more
        // than its 300. A retry count carried over from the previous command would end it here
        // instead.
        at(now + 700);
        emit layer.fastRollCall();
        QCOMPARE(sent.count(), 8);
    }

    // The first part of an answer came before the command went out again: the rest still completes it, once.
    void answerSplitAroundAResend()
    {
        UHFProtocol layer;
        layer.setObjectName(QStringLiteral("uhf"));
        const auto sending = command(0x80, 0x05, QByteArray(), 1, 300);
        QSignalSpy sent(&layer, &UHFProtocol::sent);
        layer.queue(sending.get());
        emit layer.fastRollCall();
        layer.read(QByteArray::fromHex("0B0503"));
        at(301);
        emit layer.fastRollCall();
        QCOMPARE(sent.count(), 2);
        // The pause of 301 ms is within the 1000 ms limit and the resend leaves the collected
        // bytes alone, so both parts join into one frame.
        layer.read(QByteArray::fromHex("0007E6"));
        QCOMPARE(sending->state(), Command::Finished);
        QCOMPARE(sending->responseHeader, QByteArray::fromHex("0005"));
        QCOMPARE(sending->responseBody, QByteArray::fromHex("07"));
        // Well past the time-out of the second sending: a finished command must not go out again.
        at(1000);
        emit layer.fastRollCall();
        QCOMPARE(sent.count(), 2);
    }

    // Hand-made commands belong to the layer: named by their code, reported and deleted once answered.
    void handMade()
    {
        UHFProtocol layer;
        layer.setObjectName(QStringLiteral("uhf"));
        layer.writeCommandRaw(0x21, QByteArray::fromHex("0102"), 0x05);
        QCOMPARE(layer.queueSize(), 1);
        // A guarded pointer, because the layer deletes the command and the test must see that
        // without touching freed memory.
        QPointer<Command> made = layer.commands.first().data();
        // The code appears in decimal: 0x21 is 33.
        QCOMPARE(made->name(), QStringLiteral("Rucna komanda 33"));
        QCOMPARE(made->parent(), &layer);
        QCOMPARE(made->maxRetries, 0);
        QCOMPARE(made->timeout, 1000);
        emit layer.fastRollCall();
        LogCapture log;
        layer.read(QByteArray::fromHex("0B05030007E6"));
        // No event loop turns between the read and this check, so the command has to be deleted
        // within read() itself.
        QVERIFY(made.isNull());
        QCOMPARE(log.count(QStringLiteral(" Odgovor na rucnu komandu: address ")), 1);
        QVERIFY(layer.current.isNull());

        // Nothing in flight: the answer is only reported.
        layer.read(QByteArray::fromHex("0B05030007E6"));
        QCOMPARE(log.count(QStringLiteral(" Odgovor bez komande:"), QtWarningMsg), 1);
    }

    // A command without its code and address is not framed: nothing goes out, and it ends at its time-out.
    void commandWithoutHeader()
    {
        UHFProtocol layer;
        layer.setObjectName(QStringLiteral("uhf"));
        auto headless = std::make_unique<Command>(QByteArray::fromHex("01"));
        headless->timeout = 300;
        QSignalSpy sent(&layer, &UHFProtocol::sent);
        LogCapture log;
        layer.queue(headless.get());
        emit layer.fastRollCall();
        // The command was taken from the queue and holds its place until the time-out, even though
        // no frame left.
        QVERIFY(sent.isEmpty());
        QCOMPARE(log.count(QStringLiteral("Komanda bez zaglavlja, ne saljem"), QtWarningMsg), 1);
        at(301);
        emit layer.fastRollCall();
        QCOMPARE(headless->state(), Command::Finished);
        QVERIFY(headless->responseHeader.isEmpty());
        QVERIFY(sent.isEmpty());
    }

    // Without an interval the layer never works its queue by itself; with one it does.
    void interval()
    {
        UHFProtocol layer;
        QSignalSpy changed(&layer, &UHFProtocol::intervalChanged);
        QSignalSpy sent(&layer, &UHFProtocol::sent);
        layer.identify();
        // The wait runs the event loop for 200 ms, long enough for a running timer to show itself.
        QVERIFY(!sent.wait(200));
        layer.setInterval(0);
        // Setting the value it already has must not signal a change.
        QVERIFY(changed.isEmpty());
        layer.setInterval(10);
        QCOMPARE(changed.count(), 1);
        // The command clock stays at the start throughout, so identify never times out and the
        // count cannot grow past 1 through resends, however slow the machine is.
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 60000);
        layer.setInterval(0);
        QCOMPARE(changed.count(), 2);
        layer.identify();
        // Going back to 0 must stop the timer, not just change the property.
        QVERIFY(!sent.wait(200));
        QCOMPARE(sent.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUHFProtocol)
#include "tst_uhfprotocol.moc"
