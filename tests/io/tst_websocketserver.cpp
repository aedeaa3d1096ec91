/*
 * Runs a WebSocketServer on loopback ports and checks whom it admits, whom it drops and what it
 * passes on. Clients are of three kinds: RawClient keeps the undecoded messages, SilentClient
 * completes a handshake by hand and then stays mute, and WebSocket is the matching client that
 * encodes and decodes. Tests of idle time move the shared Clock by hand, while the waits run the
 * event loop in which server and clients do their work. A connected client is not yet a counted
 * one, so tests wait for socketCount() before they rely on the server's list.
 */
#include "io/ports/websocket/websocket.h"
#include "io/ports/websocket/websocketserver.h"

#include "core/clock.h"

#include "../common/credentialforms.h"
#include "../common/logcapture.h"
#include "../common/silentclient.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace {

// Keeps the clients it is given, through the virtual the server calls.
class RecordingServer : public WebSocketServer
{
public:
    // Notes the socket before the base class handles it, so a client turned away at once would be
    // recorded too. Positions in the list follow the order of arrival.
    void addSocket(QWebSocket *s) override
    {
        clients.append(s);
        WebSocketServer::addSocket(s);
    }
    // A QPointer turns null when its socket is deleted, which lets a test tell a freed client from
    // one that was merely taken off the server's list.
    QList<QPointer<QWebSocket>> clients;
};

// The opening handshake of a client that is not a QWebSocket.
QByteArray handshake(int port)
{
    // The empty line at the end completes the request; without it the server would go on waiting
    // for headers.
    return QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n\r\n")
        .arg(port)
        .toLatin1();
}

} // namespace

// A plain WebSocket client on loopback that keeps the raw binary messages it gets.
class RawClient : public QWebSocket
{
public:
    RawClient()
    {
        // Text messages are not collected; binary holds the bytes as they came, still with length
        // and zlib stream.
        connect(this, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &message) { binary.append(message); });
    }
    // The host is pasted into a URL, so an IPv6 address must come in brackets, as "[::1]". The
    // result speaks for the client side only: the server may not have counted the client yet, or
    // may be about to refuse it.
    bool openTo(const QString &host, int port)
    {
        QSignalSpy connected(this, &QWebSocket::connected);
        open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(port)));
        return connected.wait(5000);
    }
    QList<QByteArray> binary;
};

class TestWebSocketServer : public QObject
{
    Q_OBJECT

private slots:
    // Qt needs the type registered at run time before it can copy such a signal argument, as
    // queued connections do.
    void initTestCase() { qRegisterMetaType<QAbstractSocket::SocketError>(); }
    // Runs after each test and each data row, also after a failed one, so a clock set by one test
    // does not carry over into the next.
    void cleanup() { Clock::reset(); }

    // A client that only listens answers the server's ping and stays; one that answers nothing goes.
    void quietClientsArePingedAndUnansweringOnesDropped()
    {
        // Set before the server and its clients exist, so that their times count from zero.
        Clock::setElapsed(0);
        LogCapture log;
        RecordingServer server;
        server.setObjectName(QStringLiteral("wss"));
        server.setProperty("idleTimeout", 1000);
        server.setPort(0);
        RawClient listener;
        QVERIFY(listener.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        // Connects second, so it is entry 1 in server.clients, and the listener is entry 0.
        SilentClient silent(quint16(server.getPort()), handshake(server.getPort()));
        QVERIFY(silent.isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);
        // Watches the server's end of the listener's connection: a pong there proves that a ping
        // went out and was answered. QWebSocket answers pings on its own, with no code in
        // RawClient.
        QSignalSpy answered(server.clients.at(0).data(), &QWebSocket::pong);

        // Past half of the 1000 ms limit but short of it: a ping is due, a drop is not.
        Clock::setElapsed(600);
        QVERIFY(answered.wait(60000));
        // The listener's pong came at 600, so it has been quiet for 500 ms and stays. The silent
        // client has been quiet since 0, which is 1100 ms and over the limit.
        Clock::setElapsed(1100);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        // The count alone would not show that the dropped socket was also deleted.
        QTRY_VERIFY_WITH_TIMEOUT(server.clients.at(1).isNull(), 60000);
        QVERIFY(!server.clients.at(0).isNull());
        QCOMPARE(listener.state(), QAbstractSocket::ConnectedState);
        QVERIFY(log.contains(QStringLiteral("1 clients without activity for 1000 ms"), QtWarningMsg));
    }

    // A full server lets the newcomer in and puts out the client idle longest, with one warning.
    void fullServerMakesRoom()
    {
        Clock::setElapsed(0);
        LogCapture log;
        WebSocketServer server;
        server.setObjectName(QStringLiteral("wss"));
        server.setProperty("maxConnections", 2);
        server.setPort(0);
        QSignalSpy messages(&server, &WebSocketServer::received);
        RawClient idle;
        QVERIFY(idle.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        // The clients get different join times, so which one is idle longest does not depend on
        // how fast the test runs.
        Clock::setElapsed(100);
        RawClient talker;
        QVERIFY(talker.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);
        Clock::setElapsed(200);
        // Renews the talker's activity at 200, while the idle client stays at 0.
        talker.sendBinaryMessage(WebSocketPayload::encode("a"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 60000);

        // Set up before the newcomer connects, because the idle client may be put out while
        // openTo() is still waiting.
        QSignalSpy idleGone(&idle, &QWebSocket::disconnected);
        // At 300 the idle client has been quiet for 300 ms and the talker for 100 ms, so the idle
        // one has to go.
        Clock::setElapsed(300);
        RawClient newcomer;
        QVERIFY(newcomer.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(idleGone.size(), 1, 60000);
        // The message shows that the newcomer is really served, not just connected, and sets its
        // activity to 300.
        newcomer.sendBinaryMessage(WebSocketPayload::encode("b"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 60000);
        QCOMPARE(messages.at(1).at(0).toByteArray(), QByteArray("b"));
        QCOMPARE(server.socketCount(), 2);
        QCOMPARE(talker.state(), QAbstractSocket::ConnectedState);

        // Now the talker, last heard at 200, is older than the newcomer, heard at 300. Both have
        // sent a request, so idle time decides between them.
        Clock::setElapsed(400);
        QSignalSpy talkerGone(&talker, &QWebSocket::disconnected);
        RawClient third;
        QVERIFY(third.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(talkerGone.size(), 1, 60000);
        QCOMPARE(newcomer.state(), QAbstractSocket::ConnectedState);
        // Two clients were put out, yet the warning appears once: it is not repeated for each
        // newcomer.
        QCOMPARE(log.count(QStringLiteral("Limit of 2 clients reached"), QtWarningMsg), 1);
    }

    // A crowd of clients that completed the handshake but sent no request (or only a damaged message)
    // makes room among itself: the client that sent a request keeps its place however long it is quiet.
    void crowdSparesClientsThatSentARequest()
    {
        Clock::setElapsed(0);
        WebSocketServer server;
        server.setObjectName(QStringLiteral("wss"));
        // One place for the desk and two for the crowd, so the crowd starts to push from its third
        // client on.
        server.setProperty("maxConnections", 3);
        server.setPort(0);
        QSignalSpy messages(&server, &WebSocketServer::received);
        RawClient desk;
        QVERIFY(desk.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        // Sent at clock 0 and never repeated, which makes the desk the client quiet for longest
        // from here on. By idle time alone it would be the first to go.
        desk.sendBinaryMessage(WebSocketPayload::encode("{\"command\":\"clone\"}"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 60000);

        // Held by pointer, since a QObject can be neither copied nor moved when the vector grows.
        std::vector<std::unique_ptr<RawClient>> crowd;
        for (int i = 0; i < 6; ++i) {
            Clock::setElapsed(100 * (i + 1));
            crowd.push_back(std::make_unique<RawClient>());
            QVERIFY(crowd.back()->openTo(QStringLiteral("127.0.0.1"), server.getPort()));
            // A message that is not in the payload form proves nothing.
            if (i == 1) {
                // Announces 5 bytes, but "junk" is no zlib stream. The length is given because the
                // text starts with zero bytes, where the constructor would otherwise stop. The
                // message still raises received, hence the count of 2, but it earns the sender no
                // lasting place: it is put out in the round of i = 3.
                crowd.back()->sendBinaryMessage(QByteArray("\x00\x00\x00\x05junk", 9));
                QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 60000);
            }
            // Each newcomer pushes out the oldest of the crowd: with i = 2 the server holds the
            // desk, 0 and 1, so client 0 goes; with i = 5 it is client 3.
            if (i >= 2)
                QTRY_COMPARE_WITH_TIMEOUT(crowd.at(size_t(i - 2))->state(), QAbstractSocket::UnconnectedState, 60000);
            QCOMPARE(desk.state(), QAbstractSocket::ConnectedState);
        }
        // The desk and the last two of the crowd remain.
        QCOMPARE(server.socketCount(), 3);
    }

    // Messages pass through unlogged by the server; the client shows each in its debug lines masked.
    void credentialsNeverLogged_data() { addCredentialRows(); }

    void credentialsNeverLogged()
    {
        // The rows come from addCredentialRows(), which has to supply the columns request and
        // secret under these names.
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, secret);
        // Created before server and client, so that lines from their setup are captured as well.
        LogCapture log;
        WebSocketServer server;
        server.setObjectName(QStringLiteral("wss"));
        server.setPort(0);
        QSignalSpy received(&server, &WebSocketServer::received);
        WebSocket client;
        client.setObjectName(QStringLiteral("wsc"));
        QSignalSpy connected(&client, &QWebSocket::connected);
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.getPort())));
        QVERIFY(connected.wait(60000));
        // write() reaches only clients already on the server's list.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        QSignalSpy answered(&client, &WebSocket::received);
        client.sendBinaryMessage(request);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        // The client encoded the request and the server decoded it, so the secret arrives
        // unchanged: masking touches the log, not the data.
        QCOMPARE(received.at(0).at(0).toByteArray(), request);
        server.write(request);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 60000);
        QCOMPARE(answered.at(0).at(0).toByteArray(), request);
        // Without proof that both lines were written, a log free of the secret would prove
        // nothing.
        QVERIFY(log.contains(QStringLiteral("\"wsc\" TX ")));
        QVERIFY(log.contains(QStringLiteral("\"wsc\" RX ")));
        const QString text = log.text();
        QVERIFY2(!text.contains(QString::fromLatin1(secret)), qPrintable(text));
    }

    // A failed accept (no descriptor left) makes the platform stop accepting for good: it pauses the server and
    // reports the error. The server takes clients again after it.
    void acceptsAgainAfterAFailedAccept()
    {
        LogCapture log;
        WebSocketServer server;
        server.setPort(0);
        // Recreates by hand the state the platform leaves behind: accepting paused, then the error
        // signal.
        server.pauseAccepting();
        emit server.acceptError(QAbstractSocket::SocketResourceError);
        // Looked for right after the emit, with no event loop between, so the warning has to be
        // written while the signal is being handled.
        QVERIFY(log.contains(QStringLiteral("Cannot accept a client"), QtWarningMsg));
        RawClient client;
        // Can succeed only if the server has resumed accepting by itself.
        QVERIFY(client.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
    }

    void construction()
    {
        // Creatable by class name, as configured objects are.
        QScopedPointer<QObject> made(WebSocketServer::staticMetaObject.newInstance());
        QVERIFY(qobject_cast<WebSocketServer *>(made.data()));
        WebSocketServer server;
        QCOMPARE(server.serverName(), QStringLiteral("WebSocketServer"));
        QCOMPARE(server.secureMode(), QWebSocketServer::NonSecureMode);
        // Building a server opens no port; setPort() does, and getPort() gives 0 until then.
        QVERIFY(!server.isListening());
        QCOMPARE(server.getPort(), 0);
        QCOMPARE(server.property("socketCount").toInt(), 0);
    }

    void clientMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        // A valid empty message and a refused one both arrive as empty bytes, so the warning is
        // what separates them.
        QTest::addColumn<bool>("refused");

        QTest::newRow("compressed") << qCompress("{\"card\":1}") << QByteArray("{\"card\":1}") << false;
        QTest::newRow("empty") << QByteArray(4, '\0') << QByteArray() << false;
        QTest::newRow("not compressed") << QByteArray("plain bytes") << QByteArray() << true;
        QTest::newRow("announces 1 GiB") << QByteArray::fromHex("40000000") + qCompress("x").mid(4) << QByteArray()
                                         << true;
    }

    void clientMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        QFETCH(bool, refused);

        WebSocketServer server;
        server.setPort(0);
        RawClient client;
        QVERIFY(client.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QSignalSpy received(&server, &WebSocketServer::received);
        // Text from a client goes nowhere.
        client.sendTextMessage(QStringLiteral("ignored"));
        // Messages on one connection keep their order, so text that was passed on would arrive
        // first and upset the count and content checked below.
        client.sendBinaryMessage(message);
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Binary message refused")));
        // Refused messages raise the signal as well, with empty bytes.
        QVERIFY(received.wait(60000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), expected);
    }

    void broadcast()
    {
        WebSocketServer server;
        server.setObjectName(QStringLiteral("wss"));
        server.setPort(0);
        QSignalSpy sent(&server, &WebSocketServer::sent);
        // With no client connected the message is still encoded, and sent is still emitted.
        server.write("nobody");
        QCOMPARE(sent.count(), 1);
        QCOMPARE(qUncompress(sent.at(0).at(0).toByteArray()), QByteArray("nobody"));

        RawClient first;
        RawClient second;
        QVERIFY(first.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        // The other client comes in over IPv4: one port has to serve both address families.
        QVERIFY(second.openTo(QStringLiteral("[::1]"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        server.write("abc");
        // One signal for each write, not for each client: the earlier write made the first, this
        // one the second.
        QCOMPARE(sent.count(), 2);
        const QByteArray compressed = sent.at(1).at(0).toByteArray();
        QCOMPARE(compressed.left(4), QByteArray::fromHex("00000003"));
        QCOMPARE(qUncompress(compressed), QByteArray("abc"));
        QTRY_COMPARE_WITH_TIMEOUT(first.binary.size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(second.binary.size(), 1, 60000);
        // Both clients get the very bytes that sent reported, encoded once for all of them.
        QCOMPARE(first.binary.at(0), compressed);
        QCOMPARE(second.binary.at(0), compressed);

        first.close();
        // The next write is meant for the remaining client alone, so the server must first have
        // noticed the departure.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        server.write(QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(second.binary.size(), 2, 60000);
        // An empty payload is broadcast too, as the bare length of zero.
        QCOMPARE(second.binary.at(1), QByteArray::fromHex("00000000"));
    }

    void admission_data()
    {
        QTest::addColumn<QString>("acceptList");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("admitted");

        QTest::newRow("IPv4 entry, mapped peer") << "127.0.0.1"
                                                 << "127.0.0.1" << true;
        QTest::newRow("IPv6 entry") << "::1"
                                    << "[::1]" << true;
        QTest::newRow("other address") << "10.0.0.7"
                                       << "127.0.0.1" << false;
    }

    void admission()
    {
        QFETCH(QString, acceptList);
        QFETCH(QString, host);
        QFETCH(bool, admitted);

        WebSocketServer server;
        server.setObjectName(QStringLiteral("wss"));
        QSignalSpy lists(&server, &WebSocketServer::acceptListChanged);
        server.setProperty("acceptList", acceptList);
        // Setting the list through the property system must reach the setter and its signal, as it
        // does for configured objects.
        QCOMPARE(lists.count(), 1);
        server.setPort(0);

        if (!admitted)
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression(QStringLiteral("^\"wss\" Connection refused  QHostAddress\\(.*\\) "
                                                                   "not in accept list, accepted  \"%1\"$")
                                                        .arg(acceptList)));
        RawClient client;
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        // Succeeds for a refused client too: the handshake is finished first, and the refusal
        // follows as a disconnect.
        QVERIFY(client.openTo(host, server.getPort()));
        if (admitted) {
            QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        } else {
            // The refusal may have come while the client was still waiting for its handshake to finish.
            QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 60000);
            QCOMPARE(server.socketCount(), 0);
        }
    }

    void portChanges()
    {
        WebSocketServer server;
        QSignalSpy ports(&server, &WebSocketServer::portChanged);
        // Port 0 asks the system for a free port, and getPort() then gives the real one.
        server.setProperty("port", 0);
        const int first = server.getPort();
        QVERIFY(first > 0);
        // Asking for the port already in use changes nothing and emits nothing.
        server.setPort(first);
        QCOMPARE(ports.count(), 1);
        // Zero is not taken as "keep the present port": the server moves to another one.
        server.setPort(0);
        QCOMPARE(ports.count(), 2);
        QVERIFY(server.getPort() != first);
        // The signal carries the port obtained, not the 0 that was asked for.
        QCOMPARE(ports.at(1).at(0).toInt(), server.getPort());

        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // The port is taken, so listening fails. The server does not fall back to its former port,
        // and no change is announced.
        server.setPort(holder.serverPort());
        QVERIFY(!server.isListening());
        QCOMPARE(ports.count(), 2);
    }

    void oversizedMessageClosesTheClient()
    {
        WebSocketServer server;
        server.setPort(0);
        RawClient client;
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        QVERIFY(client.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        // The client has to be on the server's list before the limit changes, as that is the case
        // under test.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        // Applies to a client already in.
        server.setMaxMessageSize(1024);
        QSignalSpy received(&server, &WebSocketServer::received);
        // Level 0 stores the data without compressing it, so over 8192 bytes travel against a
        // limit of 1024. At the default level the repeated letter would shrink to a message that
        // fits.
        client.sendBinaryMessage(qCompress(QByteArray(8192, 'r'), 0));
        QVERIFY(disconnected.wait(60000));
        QCOMPARE(received.count(), 0);
        QCOMPARE(client.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    }

    void destroyingTheServerClosesAndFreesClients()
    {
        // Held by pointer so that the server can be destroyed in mid-test while the client lives
        // on.
        auto server = std::make_unique<RecordingServer>();
        server->setPort(0);
        RawClient client;
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        QVERIFY(client.openTo(QStringLiteral("127.0.0.1"), server->getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 60000);
        // A copy of the pointer, since the server's own list is destroyed along with it.
        const QPointer<QWebSocket> accepted = server->clients.at(0);
        QVERIFY(accepted);
        server.reset();
        QVERIFY(disconnected.wait(60000));
        // Polled because the socket may be freed only in a later turn of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!accepted, 60000);
    }

    void clientThatDoesNotReadIsDropped()
    {
        WebSocketServer server;
        server.setObjectName(QStringLiteral("wss"));
        server.setPort(0);
        QCOMPARE(server.maxPendingBytes(), WebSocketServer::DefaultMaxPendingBytes);
        RawClient reader;
        QVERIFY(reader.openTo(QStringLiteral("127.0.0.1"), server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        // Completes the handshake and then never reads, so what the server writes to it piles up:
        // first in kernel buffers, then in the server's memory.
        SilentClient silent(quint16(server.getPort()), handshake(server.getPort()));
        QVERIFY(silent.isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        // Random bytes, so that the compressed message is as large as the block.
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        // The seed is fixed so that each run sends the same bytes.
        QRandomGenerator random(18);
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        LogCapture log;
        int droppedAfter = 0;
        // 64 blocks of 1 MiB have to exceed the pending bound plus the kernel buffers, or the drop
        // would never come.
        const int blocks = 64;
        for (int i = 0; i < blocks; ++i) {
            server.write(block);
            // Keeps only the first block at which the count has fallen to 1; a drop during the
            // write of block i = 9 gives 10.
            if (!droppedAfter && server.socketCount() == 1)
                droppedAfter = i + 1;
            // The reader must get every block although its neighbour is stuck. The wait also runs
            // the event loop, which lets the server hand data to the kernel.
            QTRY_COMPARE_WITH_TIMEOUT(reader.binary.size(), 1, 60000);
            reader.binary.clear();
        }
        // Also guards the sum below: with no drop, droppedAfter would stay 0 and the comparison
        // would pass on a negative number.
        QCOMPARE(server.socketCount(), 1);
        QCOMPARE(log.count(QStringLiteral("does not read"), QtWarningMsg), 1);
        // Held for it at most: the bound, one message, and what the kernel took off the server's hands.
        const qint64 message = block.size() + 64;
        // The block that led to the drop is not counted: a drop after block 20 means that 19
        // messages were taken on for the silent client.
        QVERIFY2(qint64(droppedAfter - 1) * message
                     <= server.maxPendingBytes() + message + SilentClient::kernelBuffers(),
                 qPrintable(QString::number(droppedAfter)));
    }

    void slotWithoutClientSender()
    {
        WebSocketServer server;
        // Called directly, the slot has no sender, so it finds no client to remove. It has to warn
        // and return; the test fails if this exact text does not appear.
        QTest::ignoreMessage(QtWarningMsg, "Disconnected websocket not found");
        server.socketDisconnect();
    }
};

QTEST_GUILESS_MAIN(TestWebSocketServer)
#include "tst_websocketserver.moc"
