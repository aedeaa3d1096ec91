/*
 * Drives the ccTalk layer from both sides, as the devices above it and as the line below it, and
 * checks the frames, replies and log lines that come out. A request written to the layer waits in
 * a queue, goes out on a tick, is expected back as an echo and is finished by the reply, which
 * reaches the master registered under the sender's address. Ticks are mostly given by calling
 * poll() by hand, and timeouts are reached by moving Clock, so no case has to sit through them.
 * Bus gathers the layer, its masters and the recorded frames.
 */
#include "cash/cctalk.h"
#include "cash/cctalkdevice.h"
#include "core/clock.h"
#include "devicebytes.h"
#include "io/command.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A device above the layer: records what the layer hands to its read slot.
class Master : public QObject
{
    Q_OBJECT

public:
    explicit Master(const QString &name) { setObjectName(name); }
    QList<QByteArray> replies;
    QList<QByteArray> written;

signals:
    // Announces a request from the device to the layer: header and data only, since the layer adds
    // address, count and checksum.
    void sent(QByteArray data);
    // As a port: bytes from the line.
    void received(QByteArray data);

public slots:
    void read(QByteArray data) { replies.append(data); }
    void write(QByteArray data) { written.append(data); }
};

// A layer with masters under addresses, its frames recorded.
struct Bus
{
    // Registers each master under its address as text and wires its requests to the layer. Nothing
    // plays the line here, so a test must hand in the echo and the reply itself through
    // layer.read().
    explicit Bus(const QStringList &addresses = {})
    {
        layer.setObjectName(QStringLiteral("cc"));
        for (const QString &address : addresses) {
            auto master = std::make_unique<Master>(QStringLiteral("dev") + address);
            layer.masters.insert(address.toLatin1(), master.get());
            // No address is passed on this path: the layer finds it by looking up the sender of
            // the signal in its map, so the connection must start at the registered object.
            QObject::connect(master.get(), &Master::sent, &layer, &CCTalk::write);
            masters.insert(address, master.get());
            owned.push_back(std::move(master));
        }
        QObject::connect(&layer, &CCTalk::sent, [this](const QByteArray &f) { frames.append(f); });
    }
    CCTalk layer;
    QMap<QString, Master *> masters;
    // Owns the masters, which the layer and the masters map only point to. Declared after layer,
    // it is destroyed first, so the masters disconnect while the layer still exists.
    std::vector<std::unique_ptr<Master>> owned;
    QList<QByteArray> frames;
};

} // namespace

class TestCCTalk : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setElapsed(1000); }
    void cleanup() { Clock::reset(); }

    void frames_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // Frame order is destination, data count, source, header, data, checksum. Here 3 + 0 + 1 +
        // 242 = 246, so the checksum is 256 - 246 = 10, hex 0a.
        QTest::newRow("serial number to 3") << 1 << 3 << hex("f2") << hex("030001f20a");
        QTest::newRow("simple poll to 2") << 1 << 2 << hex("fe") << hex("020001feff");
        QTest::newRow("address poll") << 1 << 0 << hex("fd") << hex("000001fd02");
        QTest::newRow("data bytes counted without the header") << 1 << 2 << hex("d70102") << hex("020201d7010221");
        QTest::newRow("another host address") << 5 << 160 << hex("fe") << hex("a00005fe5d");
    }
    void frames()
    {
        QFETCH(int, host);
        QFETCH(int, address);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        Bus bus;
        bus.layer.setHostAddress(uchar(host));
        // The same request is written twice to show that equal commands are both queued, not
        // merged, and to leave one waiting behind the frame in flight.
        bus.layer.writeTo(char(address), data);
        bus.layer.writeTo(char(address), data);
        QCOMPARE(bus.layer.queueSize(), 2);
        QCOMPARE(bus.frames.size(), 0);
        // Nothing goes out until the tick; one frame a tick while the first is in flight.
        bus.layer.poll();
        bus.layer.poll();
        QCOMPARE(bus.frames, QList<QByteArray> { frame });
        QCOMPARE(bus.layer.queueSize(), 1);
        QCOMPARE(bus.layer.current->state(), Command::WaitEcho);
        uint sum = 0;
        for (const char c : frame)
            sum += uchar(c);
        QCOMPARE(sum % 256, 0u);
    }

    void nothingBeforeStartPoll()
    {
        Bus bus;
        QSignalSpy sent(&bus.layer, &CCTalk::sent);
        bus.layer.setPollTime(1);
        bus.layer.writeCommandTo(3, char(0xf2), QByteArray());
        QVERIFY(!bus.layer.isPolling());
        QCoreApplication::processEvents();
        QCOMPARE(sent.count(), 0);
        bus.layer.startPoll();
        QVERIFY(sent.wait(60000));
        QCOMPARE(sent.first().first().toByteArray(), hex("030001f20a"));
        bus.layer.stopPoll();
        QVERIFY(!bus.layer.isPolling());
    }

    void completeness_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("no data bytes") << 0;
        QTest::newRow("length 10") << 10;
        QTest::newRow("length 200") << 200;
        // 255 is the largest count one byte can hold; 200 already has the top bit set, so a count
        // read as a signed char would turn negative.
        QTest::newRow("length 255") << 255;
    }
    void completeness()
    {
        QFETCH(int, length);
        Bus bus({ QStringLiteral("3") });
        bus.layer.writeTo(3, hex("f2"));
        bus.layer.poll();
        bus.layer.read(bus.frames.first());
        const QByteArray reply = CCTalk::frame(1, 3, QByteArray(1, 0) + QByteArray(length, 'x'));
        QCOMPARE(reply.size(), length + 5);
        QSignalSpy received(&bus.layer, &CCTalk::received);
        // Byte by byte up to the last but one: the count byte tells how long the frame is, so the
        // layer must stay silent until the checksum byte arrives.
        for (int i = 0; i < reply.size() - 1; ++i)
            bus.layer.readChar(reply.at(i));
        QCOMPARE(received.count(), 0);
        QVERIFY(bus.masters["3"]->replies.isEmpty());
        bus.layer.readChar(reply.back());
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toByteArray(), reply);
        // The master gets header and data only: 3 bytes are cut in front and the checksum at the
        // end, 4 in total.
        QCOMPARE(bus.masters["3"]->replies, QList<QByteArray> { reply.mid(3, reply.size() - 4) });
        QVERIFY(!bus.layer.current);
    }

    void replies_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("delivered");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("inFlight");
        // Read as: to host 1, 3 data bytes, from address 3, header 00, data 07 00 01. The sum is
        // 15, so the checksum is 241, hex f1.
        QTest::newRow("echo, then the serial number") << true
                                                      << hex("0103030007000"
                                                             "1f1")
                                                      << hex("00070001") << QString() << false;
        // Without an echo the bytes fail the comparison with the sent frame, so the layer warns
        // and goes on to handle them as a normal packet.
        QTest::newRow("no echo: the bytes are the reply")
            << false
            << hex("0103030007000"
                   "1f1")
            << hex("00070001") << QStringLiteral("cc Primljeni podaci nisu eho, obrada nastavljena kao redovan paket")
            << false;
        QTest::newRow("NAK goes to the device")
            << true << CCTalk::frame(1, 3, hex("05")) << hex("05") << QString() << false;
        // The request went to 3, so a frame from 4 answers nothing, though 4 has a master: neither
        // gets it and the command keeps waiting.
        QTest::newRow("reply from another registered address")
            << true << CCTalk::frame(1, 4, hex("00")) << QByteArray()
            << QStringLiteral("cc Odgovor stigao sa pogresne adrese  4") << true;
        QTest::newRow("reply from an unregistered address")
            << true << CCTalk::frame(1, 9, hex("00")) << QByteArray()
            << QStringLiteral("cc Nije registrovan klijent sa adresom  9") << true;
        QByteArray damaged = CCTalk::frame(1, 3, hex("00aa"));
        // Index 4 is the data byte, after destination, count, source and header. Changing aa to ab
        // while the checksum still fits aa makes the sum 1 instead of 0.
        damaged[4] = char(0xab);
        QTest::newRow("bad checksum is dropped")
            << true << damaged << QByteArray() << QStringLiteral("cc Odgovor sa pogresnom kontrolnom sumom") << true;
        QTest::newRow("reply for another host is dropped")
            << true << CCTalk::frame(2, 3, hex("00")) << QByteArray()
            << QStringLiteral("cc Odgovor nije namijenjen ovom hostu") << true;
    }
    void replies()
    {
        QFETCH(bool, echo);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, delivered);
        QFETCH(QString, warning);
        QFETCH(bool, inFlight);
        Bus bus({ QStringLiteral("3"), QStringLiteral("4") });
        LogCapture log;
        QSignalSpy received(&bus.layer, &CCTalk::received);
        bus.layer.writeTo(3, hex("f2"));
        bus.layer.poll();
        // A QPointer turns null when its object is deleted, so it shows later whether the layer
        // freed the command.
        QPointer<Command> command = bus.layer.current.data();
        if (echo)
            bus.layer.read(bus.frames.first());
        bus.layer.read(reply);
        // The signal carries the raw frame for dropped replies too; only the delivery to a master
        // depends on the checks.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toByteArray(), reply);
        QCOMPARE(bus.masters["3"]->replies,
                 delivered.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { delivered });
        QVERIFY(bus.masters["4"]->replies.isEmpty());
        if (warning.isEmpty())
            QCOMPARE(log.count(QString(), QtWarningMsg), 0);
        else
            QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
        QCOMPARE(bool(bus.layer.current), inFlight);
        // A finished command is deleted at once.
        QCOMPARE(bool(command), inFlight);
        // Even a rejected frame must leave the buffer, or its bytes would be taken for the start
        // of the next one.
        QVERIFY(bus.layer.receiveBuffer().isEmpty());
    }

    void bytesWithoutRequestChangeNothing()
    {
        Bus bus({ QStringLiteral("3") });
        QSignalSpy received(&bus.layer, &CCTalk::received);
        // With nothing in flight the bytes are thrown away, not kept, so they cannot be mistaken
        // for the echo of the next request.
        bus.layer.read(CCTalk::frame(1, 3, hex("00")));
        QCOMPARE(received.count(), 0);
        QVERIFY(bus.layer.receiveBuffer().isEmpty());
        bus.layer.writeTo(3, hex("fe"));
        bus.layer.poll();
        bus.layer.read(bus.frames.first() + CCTalk::frame(1, 3, hex("00")));
        QCOMPARE(bus.masters["3"]->replies, QList<QByteArray> { hex("00") });
    }

    void unansweredGoesBehindTheOthers()
    {
        Bus bus({ QStringLiteral("3"), QStringLiteral("4") });
        LogCapture log;
        bus.layer.writeTo(3, hex("f2"));
        bus.layer.writeTo(4, hex("f2"));
        bus.layer.poll();
        QCOMPARE(bus.frames.size(), 1);
        // Exactly 5000 after sending at 1000 is still in time; the request times out only past
        // that.
        Clock::setElapsed(6000);
        bus.layer.poll();
        QCOMPARE(bus.frames.size(), 1);
        Clock::setElapsed(6001);
        bus.layer.poll();
        QVERIFY(log.contains(QStringLiteral("cc Nema odgovora, pokusacu opet kasnije... "), QtWarningMsg));
        QCOMPARE(bus.frames, (QList<QByteArray> { hex("030001f20a"), hex("040001f209") }));
        QCOMPARE(bus.layer.queueSize(), 1);
        // The other one answered: the first goes out at the next tick.
        bus.layer.read(bus.frames.last() + CCTalk::frame(1, 4, hex("00")));
        // This is 5001 after the frame to 4 went out at 6001, so a command left in flight would
        // time out here. The answer freed it, and the warning count at the end stays at 2, for
        // 6001 and 16003.
        Clock::setElapsed(11002);
        bus.layer.poll();
        QCOMPARE(bus.frames.size(), 3);
        QCOMPARE(bus.frames.last(), hex("030001f20a"));
        // Alone in the queue, it is sent again in the tick that re-queues it.
        Clock::setElapsed(16003);
        bus.layer.poll();
        QCOMPARE(bus.frames.size(), 4);
        QCOMPARE(bus.frames.last(), hex("030001f20a"));
        QCOMPARE(log.count(QStringLiteral("Nema odgovora"), QtWarningMsg), 2);
    }

    void noResponseFreesTheBus()
    {
        Bus bus({ QStringLiteral("3") });
        bus.layer.writeTo(3, hex("f2"));
        bus.layer.writeTo(3, hex("fe"));
        bus.layer.poll();
        // noResponse() drops the command in flight, unlike a timeout, which queues it again: the
        // f2 request does not return below.
        bus.layer.noResponse();
        QVERIFY(!bus.layer.current);
        QCOMPARE(bus.frames.size(), 1);
        // So long an interval keeps the timer from ticking during the case, so the second frame
        // can only come from noResponse() itself.
        bus.layer.setPollTime(10000);
        bus.layer.startPoll();
        bus.layer.noResponse();
        QCOMPARE(bus.frames.size(), 2);
        QCOMPARE(bus.frames.last(), hex("030001fefe"));
    }

    void writeFromMasters()
    {
        Bus bus({ QStringLiteral("2"), QStringLiteral("x") });
        // One device under two addresses: the first key in text order.
        bus.layer.masters.insert("10", bus.masters["2"]);
        LogCapture log;
        emit bus.masters["2"]->sent(hex("fe"));
        emit bus.masters["x"]->sent(hex("fe"));
        // Neither this call nor the direct write() below comes from a signal of a registered
        // master, so there is no sender to look up: both are refused and the queue stays at the 2
        // requests.
        QMetaObject::invokeMethod(bus.masters["2"], [&] { bus.layer.writeCommand(char(0xf2), hex("01")); });
        bus.layer.write(hex("fe"));
        QCOMPARE(bus.layer.queueSize(), 2);
        QVERIFY(log.contains(QStringLiteral("cc  nema prijavljenu adresu"), QtWarningMsg));
        bus.layer.poll();
        // "10" sorts before "2" as text, so the destination is 10, hex 0a, although the master was
        // first registered under "2".
        QCOMPARE(bus.frames.last(), hex("0a0001fef7"));
        bus.layer.noResponse();
        bus.layer.poll();
        // The key "x" is no number and ends up as destination 0.
        QCOMPARE(bus.frames.last(), hex("000001fe01"));
    }

    void addressPoll_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QStringList>("notFound");
        QTest::addColumn<QStringList>("notDefined");
        QTest::addColumn<QString>("result");
        // The answers are bare address bytes without framing: 3 is known, 7 is new and 4 stays
        // silent.
        QTest::newRow("one silent, one unknown") << QStringList { "3", "4" } << hex("0307") << QStringList { "dev4 4" }
                                                 << QStringList { "7" } << QStringLiteral("(3, 7)");
        QTest::newRow("all present") << QStringList { "2", "160" } << hex("a002") << QStringList() << QStringList()
                                     << QStringLiteral("(160, 2)");
        // The answer 2 is turned into the text "2", which is not the key "02", so the same number
        // is reported both as missing and as not defined.
        QTest::newRow("addresses compared as text") << QStringList { "02" } << hex("02") << QStringList { "dev02 02" }
                                                    << QStringList { "2" } << QStringLiteral("(2)");
        QTest::newRow("nobody answers") << QStringList { "3" } << QByteArray() << QStringList { "dev3 3" }
                                        << QStringList() << QString();
    }
    void addressPoll()
    {
        QFETCH(QStringList, configured);
        QFETCH(QByteArray, answers);
        QFETCH(QStringList, notFound);
        QFETCH(QStringList, notDefined);
        QFETCH(QString, result);
        Bus bus(configured);
        LogCapture log;
        QSignalSpy complete(&bus.layer, &CCTalk::addressPollComplete);
        QSignalSpy failed(&bus.layer, &CCTalk::addressPollFailed);
        QSignalSpy configurationError(&bus.layer, &CCTalk::configurationError);
        QSignalSpy received(&bus.layer, &CCTalk::received);
        bus.layer.addressPoll();
        bus.layer.poll();
        QCOMPARE(bus.frames, QList<QByteArray> { hex("000001fd02") });
        bus.layer.read(bus.frames.first());
        // An address poll has no single reply to complete it, so after the echo the command waits
        // for a time to pass instead.
        QCOMPARE(bus.layer.current->state(), Command::WaitTimeout);
        bus.layer.read(answers);
        // The window stays open for its time: nothing is taken as a reply meanwhile.
        QCOMPARE(received.count(), 0);
        bus.layer.endAddressPoll();

        for (const QString &missing : notFound)
            QVERIFY2(log.contains(QStringLiteral("cc ") + missing + " NOT found on bus", QtCriticalMsg),
                     qPrintable(log.text()));
        QCOMPARE(log.count(QStringLiteral("NOT found on bus")), notFound.size());
        QCOMPARE(configurationError.count(), notFound.isEmpty() ? 0 : 1);
        QVERIFY(log.contains(QStringLiteral("cc Defined devices"), QtDebugMsg));
        for (const QString &address : notDefined) {
            QVERIFY(log.contains(QStringLiteral("cc device with address ") + address + " NOT defined", QtWarningMsg));
            // An unknown address gets a new CCTalkDevice in the map, so it can be talked to like a
            // configured one.
            QVERIFY(qobject_cast<CCTalkDevice *>(bus.layer.masters.value(address.toLatin1())));
        }
        QCOMPARE(log.count(QStringLiteral("NOT defined")), notDefined.size());
        if (result.isEmpty()) {
            QVERIFY(log.contains(QStringLiteral("cc no device found"), QtWarningMsg));
            QCOMPARE(failed.count(), 1);
            QCOMPARE(complete.count(), 0);
            QCOMPARE(received.count(), 0);
        } else {
            QVERIFY(log.contains(QStringLiteral("cc address poll result ") + result, QtDebugMsg));
            QCOMPARE(complete.count(), 1);
            QCOMPARE(failed.count(), 0);
            QCOMPARE(received.count(), 1);
            QCOMPARE(received.first().first().toByteArray(), answers);
        }
        // The poll is over and not sent again.
        QVERIFY(!bus.layer.current);
        Clock::setElapsed(20000);
        bus.layer.poll();
        QCOMPARE(bus.frames.size(), 1);
    }

    void foundDeviceGetsItsReplies()
    {
        Bus bus({ QStringLiteral("3") });
        bus.layer.addressPoll();
        bus.layer.poll();
        bus.layer.read(bus.frames.first() + hex("0307"));
        bus.layer.endAddressPoll();
        auto *found = qobject_cast<CCTalkDevice *>(bus.layer.masters.value("7"));
        QVERIFY(found);
        QSignalSpy handed(found, &CCTalkDevice::received);
        bus.layer.writeTo(7, hex("f6"));
        bus.layer.poll();
        bus.layer.read(bus.frames.last() + CCTalk::frame(1, 7, hex("004d4b")));
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().first().toByteArray(), hex("004d4b"));
        QVERIFY(!bus.layer.current);
    }

    void addressPollWindowCloses()
    {
        Bus bus({ QStringLiteral("3") });
        QSignalSpy complete(&bus.layer, &CCTalk::addressPollComplete);
        bus.layer.addressPoll();
        bus.layer.poll();
        bus.layer.read(bus.frames.first() + hex("03"));
        QVERIFY(complete.wait(60000));
        QVERIFY(!bus.layer.current);
    }

    void configuredMasterAndSlave()
    {
        Master coin(QStringLiteral("coin"));
        Master port(QStringLiteral("port"));
        ObjectModel::instance()->registerObject(QStringLiteral("/cctalk-test/coin"), &coin);
        ObjectModel::instance()->registerObject(QStringLiteral("/cctalk-test/port"), &port);
        CCTalk layer;
        layer.setObjectName(QStringLiteral("cc"));
        QSignalSpy sent(&layer, &CCTalk::sent);
        layer.setSlave(QStringLiteral("/cctalk-test/port"));
        // The part after ~ is the device's ccTalk address and becomes the key in masters.
        layer.setMaster(QStringLiteral("/cctalk-test/coin~160"));
        QCOMPARE(layer.masters.value("160").data(), &coin);
        // No connect() is made in this case: setMaster() and setSlave() wire both directions.
        emit coin.sent(hex("fe"));
        layer.poll();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.first().first().toByteArray(), hex("a00001fe61"));
        // The frame goes down to the port, the port's bytes come up and the reply reaches its device.
        QCOMPARE(port.written, QList<QByteArray> { hex("a00001fe61") });
        emit port.received(hex("a00001fe61") + CCTalk::frame(1, 160, hex("00")));
        QCOMPARE(coin.replies, QList<QByteArray> { hex("00") });
    }

    void settersAnnounceChanges()
    {
        CCTalk layer;
        QCOMPARE(layer.hostAddress(), uchar(1));
        QCOMPARE(layer.pollTime(), 40);
        QSignalSpy host(&layer, &CCTalk::hostAddressChanged);
        QSignalSpy crc(&layer, &CCTalk::useCRCChanged);
        // The property takes text and converts it to the uchar 7, so the direct setter that
        // follows changes nothing and the signal count stays at 1.
        QVERIFY(layer.setProperty("hostAddress", QStringLiteral("7")));
        layer.setHostAddress(7);
        layer.setUseCRC(true);
        layer.setUseCRC(true);
        QCOMPARE(layer.hostAddress(), uchar(7));
        QCOMPARE(host.count(), 1);
        QCOMPARE(crc.count(), 1);
    }
};

QTEST_MAIN(TestCCTalk)
#include "tst_cctalk.moc"
