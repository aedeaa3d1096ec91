/*
 * Drives a WebSocket client against a bare Qt server on loopback and checks its traffic in both
 * directions, its size limits and its log lines. The traffic tests build a RawPeer and a
 * WebSocket, join them through open(), then send from one end and look at the other. RawPeer
 * stores messages undecoded, so the wire form, a big-endian length of four bytes and then a zlib
 * stream, is compared directly. Both ends live in one thread, so nothing arrives until a wait runs
 * the event loop.
 */
#include "io/ports/websocket/websocket.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocketServer>
#include <QtEndian>

// A plain WebSocket peer on loopback that keeps the raw messages of its one client.
class RawPeer : public QObject
{
public:
    RawPeer()
        : server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, which url() reads back. A failed QVERIFY only
        // returns from the constructor and leaves client null, so open() then fails in the test.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            client = server.nextPendingConnection();
            // nextPendingConnection() hands out a socket owned by the server; from here on the
            // peer owns it.
            client->setParent(this);
            QObject::connect(client, &QWebSocket::binaryMessageReceived, this,
                             [this](const QByteArray &message) { binary.append(message); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())); }

    QWebSocketServer server;
    QWebSocket *client = nullptr;
    QList<QByteArray> binary;
};

class TestWebSocket : public QObject
{
    Q_OBJECT

private:
    bool open(WebSocket &socket, RawPeer &peer)
    {
        // The spy has to exist before open(), or an early signal would be missed.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(peer.url());
        if (!connected.wait(5000))
            return false;
        // The client end can report connected while newConnection is still pending at the peer;
        // without this wait a test could use a null client.
        return QTest::qWaitFor([&peer] { return peer.client != nullptr; }, 60000);
    }

private slots:
    void construction()
    {
        // Creatable by class name, as configured objects are.
        QScopedPointer<QObject> made(WebSocket::staticMetaObject.newInstance());
        QVERIFY(qobject_cast<WebSocket *>(made.data()));
        WebSocket socket;
        QCOMPARE(socket.version(), QWebSocketProtocol::Version13);
        QCOMPARE(socket.origin(), QString());
        QCOMPARE(socket.maxMessageSize(), 16 * 1024 * 1024);
        QCOMPARE(socket.maxAllowedIncomingMessageSize(), quint64(16 * 1024 * 1024));
        QCOMPARE(socket.maxAllowedIncomingFrameSize(), quint64(16 * 1024 * 1024));
        // One property drives both Qt limits, for whole messages and for single frames.
        socket.setProperty("maxMessageSize", 4096);
        QCOMPARE(socket.maxAllowedIncomingMessageSize(), quint64(4096));
        QCOMPARE(socket.maxAllowedIncomingFrameSize(), quint64(4096));
    }

    void sentMessagesAreCompressed_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray::fromHex("00000003");
        QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("00000000");
        // 65536 is 0x00010000, which would show as 00000100 if the byte order were swapped.
        QTest::newRow("64 KiB") << QByteArray(65536, 'k') << QByteArray::fromHex("00010000");
    }

    void sentMessagesAreCompressed()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, head);
        RawPeer peer;
        WebSocket socket;
        QVERIFY(open(socket, peer));
        QVERIFY(socket.sendBinaryMessage(data) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(peer.binary.size(), 1, 60000);
        const QByteArray message = peer.binary.at(0);
        QCOMPARE(message.left(4), head);
        // An empty payload is the bare head with no stream behind it, so the size is checked
        // instead of inflating.
        if (data.isEmpty())
            QCOMPARE(message.size(), 4);
        else
            QCOMPARE(qUncompress(message), data);
    }

    void receivedMessages_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("compressed") << true << qCompress("{\"id\":7}") << QByteArray("{\"id\":7}");
        QTest::newRow("empty") << true << QByteArray(4, '\0') << QByteArray();
        // Read as a length, "hell" is 0x68656c6c, about 1.75 billion, far over the 16 MiB limit.
        QTest::newRow("not compressed") << true << QByteArray("hello") << QByteArray();
        QTest::newRow("too short") << true << QByteArray("hi") << QByteArray();
        // The stream itself is valid: mid(4) drops its true length and 1 GiB takes that place, so
        // only the announced size can cause the refusal.
        QTest::newRow("announces 1 GiB") << true << QByteArray::fromHex("40000000") + qCompress("x").mid(4)
                                         << QByteArray();
        QTest::newRow("text") << false << QByteArray("kartica č") << QByteArray("kartica č");
    }

    void receivedMessages()
    {
        QFETCH(bool, binary);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        RawPeer peer;
        WebSocket socket;
        QVERIFY(open(socket, peer));
        QSignalSpy received(&socket, &WebSocket::received);
        if (binary)
            peer.client->sendBinaryMessage(message);
        else
            peer.client->sendTextMessage(QString::fromUtf8(message));
        // Four zero bytes are a valid empty message and give no warning, hence the size test.
        // Setting this up after the send is early enough, because the client reads only once the
        // wait below runs.
        if (binary && expected.isEmpty() && message.size() != 4)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Binary message refused")));
        // A refused message still emits received, with empty bytes.
        QVERIFY(received.wait(60000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), expected);
    }

    void oversizedMessageClosesTheConnection()
    {
        RawPeer peer;
        WebSocket socket;
        socket.setMaxMessageSize(1024);
        QVERIFY(open(socket, peer));
        QSignalSpy received(&socket, &WebSocket::received);
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        // 4096 raw bytes exceed the limit of 1024, so the connection is closed before anything is
        // decoded.
        peer.client->sendBinaryMessage(QByteArray(4096, 'b'));
        QVERIFY(disconnected.wait(60000));
        QCOMPARE(received.count(), 0);
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    }

    void logsAreBounded()
    {
        RawPeer peer;
        WebSocket socket;
        socket.setObjectName(QStringLiteral("ws"));
        QVERIFY(open(socket, peer));
        const QByteArray card = QByteArray(32, 'c');
        // The figure is the payload size before compression, 32 + 968 = 1000, and the text stops
        // after 32 bytes. An expected message that never comes fails the test.
        QTest::ignoreMessage(QtDebugMsg, QStringLiteral("\"ws\" TX  1000 \"%1...\"").arg(QLatin1String(card)).toUtf8());
        socket.sendBinaryMessage(card + QByteArray(968, 's'));
        QTest::ignoreMessage(QtDebugMsg, "\"ws\" TX  3 \"abc\"");
        socket.sendBinaryMessage("abc");
        QTest::ignoreMessage(QtDebugMsg, "\"ws\" TX  4 \"text\"");
        socket.sendTextMessage(QStringLiteral("text"));

        QSignalSpy received(&socket, &WebSocket::received);
        // For incoming messages the figure is the inflated size, 32 + 8 = 40.
        QTest::ignoreMessage(QtDebugMsg, QStringLiteral("\"ws\" RX  40 \"%1...\"").arg(QLatin1String(card)).toUtf8());
        peer.client->sendBinaryMessage(qCompress(card + "12345678"));
        QVERIFY(received.wait(60000));
    }

    void errorsAreLogged()
    {
        WebSocket socket;
        socket.setObjectName(QStringLiteral("ws"));
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^\"ws\" QAbstractSocket::ConnectionRefusedError ")));
        // A loopback port that was free a moment ago refuses the connection.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // QWebSocket has both a getter and a signal called error, so the overload must be named.
        QSignalSpy errors(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        QVERIFY(errors.wait(60000));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestWebSocket)
#include "tst_websocket.moc"
