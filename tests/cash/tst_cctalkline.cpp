/*
 * Runs a ccTalk layer with one device above a real port object, against a scripted bus that echoes
 * requests and then answers. Two tests reach the bus through a serial port on a simulated line,
 * the third through a TCP socket to a local server. Requests leave the device by its sent signal,
 * pass through the layer to the port, and the answers come back the same way up until the device
 * reaches Return. The port has to be open before the chain is built and polling starts. The serial
 * tests also cover a lost, garbled or late first answer and the search for addresses.
 */
#include "cash/cctalk.h"
#include "cash/cctalkdevice.h"
#include "cctalkresponder.h"
#include "devicebytes.h"
#include "fakedeviceline.h"
#include "io/ports/serial/portserial.h"
#include "io/ports/tcp/tcpsocket.h"
#include "lineport.h"
#include "logcapture.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// An acceptor at address 3 that answers every identification request.
void scriptAcceptor(CCTalkResponder &responder)
{
    responder.addDevice(3);
    responder.script(3, 2, { { 0, hex("000000"), 0, -1 } });
    responder.script(3, 245, { { 0, QByteArray("Coin Acceptor"), 0, -1 } });
    responder.script(3, 192, { { 0, QByteArray("B1"), 0, -1 } });
    responder.script(3, 246, { { 0, QByteArray("MNT"), 0, -1 } });
    responder.script(3, 244, { { 0, QByteArray("CA-1"), 0, -1 } });
    // Three separate bytes, read back as the protocol version "2.0.7" in identified().
    responder.script(3, 4, { { 0, hex("020007"), 0, -1 } });
    // The serial number travels lowest byte first: 07 + 00 * 256 + 01 * 65536 = 65543.
    responder.script(3, 242, { { 0, hex("07000100"), 0, -1 } });
    responder.script(3, 241, { { 0, QByteArray("1.0"), 0, -1 } });
}

// The layer and an acceptor under "3" above a port.
struct Chain
{
    // The layer keeps a plain pointer to the device under its address as text, so both live in one
    // struct and go together. Without the sent connection the device's requests would never reach
    // the layer.
    explicit Chain(QObject *port)
    {
        layer.setObjectName(QStringLiteral("cc"));
        device.setObjectName(QStringLiteral("coin"));
        wireLayer(port, &layer);
        layer.masters.insert("3", &device);
        QObject::connect(&device, &CCTalkDevice::sent, &layer, &CCTalk::write);
        device.setPollTime(5);
    }
    // A failed QCOMPARE returns from this helper alone. The test is marked as failed, yet the
    // calling test function carries on with its next line.
    void identified() const
    {
        QCOMPARE(device.category(), QStringLiteral("Coin Acceptor"));
        QCOMPARE(device.protocolVersion(), QStringLiteral("2.0.7"));
        QCOMPARE(device.serialNumber(), QStringLiteral("65543"));
        QCOMPARE(device.softwareVersion(), QStringLiteral("1.0"));
    }
    CCTalk layer;
    CCTalkDevice device;
};

// The request headers of one clean identification, in the order they must go out. The TCP test
// compares the whole list, the serial test its length and its last entry, because a repeated
// request makes the list longer.
const QList<uchar> chain = { 2, 245, 192, 246, 244, 4, 242, 241 };

} // namespace

class TestCCTalkLine : public QObject
{
    Q_OBJECT

private slots:
    // The asked column is 8 for a clean exchange and 9 where the first request has to be repeated.
    void identificationOverTheLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("silentFirst");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("asked");
        const int answer = FakeDeviceLine::Answer;
        QTest::newRow("echo and answers") << answer << false << QString() << chain.size();
        QTest::newRow("garbage before the first answer")
            << int(FakeDeviceLine::Garbage) << false << QStringLiteral("cc Odgovor sa pogresnom kontrolnom sumom")
            << chain.size() + 1;
        QTest::newRow("first answer lost")
            << int(FakeDeviceLine::Lost) << false << QStringLiteral("cc Nema odgovora, pokusacu opet kasnije... ")
            << chain.size() + 1;
        QTest::newRow("silent until it wakes")
            << answer << true << QStringLiteral("cc Nema odgovora, pokusacu opet kasnije... ") << chain.size() + 1;
    }
    void identificationOverTheLine()
    {
        QFETCH(int, kind);
        QFETCH(bool, silentFirst);
        QFETCH(QString, warning);
        QFETCH(int, asked);
        CCTalkResponder responder;
        scriptAcceptor(responder);
        // The answerer holds the responder by reference, so the responder is declared first and
        // outlives the line.
        FakeDeviceLine line(9600, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
        QVERIFY(line.isValid());
        line.setEcho(true);
        line.setSilent(silentFirst);
        // The step shapes the first answer and is queued before the line starts. With kind Answer
        // the exchange is an ordinary one.
        line.addStep({ FakeDeviceLine::Kind(kind), 0, hex("010203") });
        line.start();

        PortSerial port;
        aimPort(port, line.path(), 9600, QStringLiteral("ps"));
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        // Capturing starts once the port is open, so the check for zero warnings below covers the
        // ccTalk exchange and not the opening.
        LogCapture log;
        Chain bus(&port);
        bus.layer.startPoll();
        bus.device.startMachine();
        // The device must still be in Init after the unanswered request has been reported. Only
        // then is the line woken, which shows that identification resumes by itself without a
        // second startMachine().
        if (silentFirst) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(warning, QtWarningMsg), 60000);
            QCOMPARE(bus.device.state(), CashRecycler::Init);
            line.setSilent(false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(bus.device.state(), CashRecycler::Return, 60000);
        bus.identified();
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
        else
            QCOMPARE(log.count(QString(), QtWarningMsg), 0);
        // A silent device hears nothing, so the answerer counts only what it answered.
        const QList<uchar> headers = line.with([&responder] { return responder.asked(3); });
        QCOMPARE(headers.size(), silentFirst ? chain.size() : asked);
        // Whatever was repeated at the start, the identification has to end with the software
        // version request.
        QCOMPARE(headers.last(), uchar(241));
        bus.layer.stopPoll();
        port.close();
        line.stop();
    }

    // Devices answer at 3 and 7, but the chain registers just 3. The search must report both, warn
    // about 7 and leave a device object for it in the layer.
    void addressPollOverTheLine()
    {
        CCTalkResponder responder;
        responder.addDevice(3);
        responder.addDevice(7);
        responder.setPollSpacing(20);
        FakeDeviceLine line(9600, [&responder](const QByteArray &bytes) { return responder.feed(bytes); });
        QVERIFY(line.isValid());
        line.setEcho(true);
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600, QStringLiteral("ps"));
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);

        LogCapture log;
        Chain bus(&port);
        // Both spies exist before the search begins, so no signal of it can be missed.
        QSignalSpy complete(&bus.layer, &CCTalk::addressPollComplete);
        QSignalSpy received(&bus.layer, &CCTalk::received);
        bus.layer.addressPoll();
        bus.layer.startPoll();
        QVERIFY(complete.wait(60000));
        // The last data received is the list of found addresses, one byte each: 03 and 07.
        QCOMPARE(received.last().first().toByteArray(), hex("0307"));
        QVERIFY(log.contains(QStringLiteral("cc device with address 7 NOT defined"), QtWarningMsg));
        // An address without an entry would give a null pointer here, and so would an entry of
        // another class.
        QVERIFY(qobject_cast<CCTalkDevice *>(bus.layer.masters.value("7")));
        bus.layer.stopPoll();
        port.close();
        line.stop();
    }

    void identificationOverTcp()
    {
        CCTalkResponder responder;
        scriptAcceptor(responder);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket *peer = nullptr;
        // The server side runs in the test's own thread and gets its turn while the waits below
        // spin the event loop. That is why the responder can be read directly at the end.
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [&] {
                const QByteArray bytes = peer->readAll();
                // The bus gives every byte back before a device answers.
                QByteArray back = bytes;
                // The echo and the answer go out in one write, so the layer has to separate its
                // own request from the reply that follows it.
                for (const auto &out : responder.feed(bytes))
                    back += out.bytes;
                peer->write(back);
            });
        });

        TcpSocket socket;
        socket.setObjectName(QStringLiteral("tcp"));
        socket.setAddress(QStringLiteral("127.0.0.1"));
        socket.setPort(server.serverPort());
        QSignalSpy connected(&socket, &TcpSocket::connected);
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        // The connection may be up before the wait begins, and wait() reacts just to a new
        // emission, so the count is looked at first.
        QVERIFY(connected.count() > 0 || connected.wait(10000));

        Chain bus(&socket);
        bus.layer.startPoll();
        bus.device.startMachine();
        QTRY_COMPARE_WITH_TIMEOUT(bus.device.state(), CashRecycler::Return, 60000);
        bus.identified();
        // Nothing is disturbed here, so the headers must match exactly, with no repeats.
        QCOMPARE(responder.asked(3), chain);
    }
};

QTEST_MAIN(TestCCTalkLine)
#include "tst_cctalkline.moc"
