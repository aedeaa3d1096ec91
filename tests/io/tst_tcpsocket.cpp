/*
 * Runs TcpSocket over the loopback interface against a QTcpServer in the same process. Peer
 * accepts the connection and collects the bytes, and the tests compare those bytes with the
 * socket's signals and its logged warnings. Peer works from signal handlers, so a test has to let
 * the event loop run, through QSignalSpy::wait or a QTRY macro, before it looks at the peer's
 * client or bytes.
 */
#include "io/ports/tcp/tcpsocket.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// Stops before the state itself, so it matches whatever state the socket was in. One ignoreMessage
// call covers one message, so two dropped writes need two calls.
static const QRegularExpression writeIgnored(QStringLiteral("Write ignored, port not connected, state"));

// A loopback peer that keeps what its one client sends.
class Peer : public QObject
{
public:
    Peer()
    {
        // Port 0 lets the system pick a free port, which port() reads back from the server.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // The server owns this socket, so it is deleted along with the Peer. A second
            // connection replaces the pointer, while bytes keeps growing across connections.
            client = server.nextPendingConnection();
            // Appends, because TCP may deliver one write in several pieces.
            QObject::connect(client, &QTcpSocket::readyRead, this, [this] { bytes += client->readAll(); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    // Points the socket at this peer.
    void serve(TcpSocket &socket) const
    {
        socket.setAddress(QStringLiteral("127.0.0.1"));
        socket.setPort(port());
    }

    QTcpServer server;
    QTcpSocket *client = nullptr;
    QByteArray bytes;
};

class TestTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    void propertiesSignalOnChange()
    {
        // Creatable by class name, as configured objects are.
        QScopedPointer<QObject> made(TcpSocket::staticMetaObject.newInstance());
        // newInstance returns null unless the constructor is marked as invokable.
        QVERIFY(qobject_cast<TcpSocket *>(made.data()));
        TcpSocket socket;
        QSignalSpy ports(&socket, &TcpSocket::portChanged);
        QSignalSpy addresses(&socket, &TcpSocket::addressChanged);
        // Neither call may signal, so 5325 and an empty address must be what a new socket starts
        // with.
        socket.setPort(5325);
        socket.setAddress(QString());
        QCOMPARE(ports.count(), 0);
        QCOMPARE(addresses.count(), 0);
        socket.setProperty("port", 6000);
        socket.setProperty("address", QStringLiteral("10.0.0.9"));
        socket.setPort(6000);
        QCOMPARE(ports.count(), 1);
        QCOMPARE(addresses.count(), 1);
        QCOMPARE(socket.getPort(), 6000);
        QCOMPARE(socket.getAddress(), QStringLiteral("10.0.0.9"));
        // Succeeds only while the class declares the IODevice interface to the meta-object system.
        QVERIFY(socket.qt_metacast(IODevice_iid));
    }

    void writeWithDefaultsIsDropped()
    {
        TcpSocket socket;
        socket.setObjectName(QStringLiteral("tcp"));
        QSignalSpy sent(&socket, &TcpSocket::sent);
        QTest::ignoreMessage(QtWarningMsg, writeIgnored);
        socket.write("x");
        // The signal reports a write that was asked for, not one delivered: it comes although the
        // bytes were dropped.
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("x"));
    }

    void writeBeforeConnectedIsDropped_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("numeric") << QStringLiteral("127.0.0.1");
        // A name adds a lookup before the connection attempt, so a write can meet a different
        // state than with a numeric address.
        QTest::newRow("host name") << QStringLiteral("localhost");
    }

    void writeBeforeConnectedIsDropped()
    {
        QFETCH(QString, address);
        Peer peer;
        TcpSocket socket;
        socket.setAddress(address);
        socket.setPort(peer.port());
        QSignalSpy connected(&socket, &TcpSocket::connected);
        QSignalSpy sent(&socket, &TcpSocket::sent);

        // The first write starts the connection and is dropped, and so is one made while it is on its way.
        QTest::ignoreMessage(QtWarningMsg, writeIgnored);
        socket.write("early");
        QTest::ignoreMessage(QtWarningMsg, writeIgnored);
        socket.write("again");
        QVERIFY(connected.wait(60000));

        socket.write("late");
        QTRY_COMPARE_WITH_TIMEOUT(peer.bytes, QByteArray("late"), 60000);
        // Counts early, again and late, although only late reached the peer.
        QCOMPARE(sent.count(), 3);
    }

    void waitForConnectedThenWrite()
    {
        Peer peer;
        TcpSocket socket;
        peer.serve(socket);
        // No write has started a connection here, so this call has to open it as well as wait for
        // it.
        socket.waitForConnected();
        socket.write("hello");
        QTRY_COMPARE_WITH_TIMEOUT(peer.bytes, QByteArray("hello"), 60000);
    }

    void bytesArrivingTogetherComeUpOnce()
    {
        Peer peer;
        TcpSocket socket;
        peer.serve(socket);
        socket.waitForConnected();
        // The socket can be connected before the server has announced the connection, and until
        // then client is null.
        QTRY_VERIFY_WITH_TIMEOUT(peer.client, 60000);

        QSignalSpy received(&socket, &TcpSocket::received);
        peer.client->write("a");
        peer.client->write("b");
        peer.client->write("c");
        // Pushes out the three buffered writes without running the event loop, so they are under
        // way before the socket gets to read.
        QVERIFY(peer.client->waitForBytesWritten(5000));
        QVERIFY(received.wait(60000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("abc"));
    }

    void connectToHostAbortsOnlyAnAttempt()
    {
        Peer peer;
        TcpSocket socket;
        QSignalSpy addresses(&socket, &TcpSocket::addressChanged);
        QSignalSpy connected(&socket, &TcpSocket::connected);
        QSignalSpy disconnected(&socket, &TcpSocket::disconnected);

        socket.connectToHost(QHostAddress::LocalHost, peer.port());
        QCOMPARE(socket.getAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(socket.getPort(), int(peer.port()));
        QCOMPARE(addresses.count(), 1);
        // The event loop has not run since the first call, so that attempt is still pending and
        // the second call aborts it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Aborting previous connection atempt ")));
        socket.connectToHost(QHostAddress::LocalHost, peer.port());
        QVERIFY(connected.wait(60000));

        // Connected: a further call aborts nothing and the connection stays; the platform only warns.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("called when already")));
        socket.connectToHost(QHostAddress::LocalHost, peer.port());
        QCOMPARE(disconnected.count(), 0);
        socket.write("still");
        QTRY_COMPARE_WITH_TIMEOUT(peer.bytes, QByteArray("still"), 60000);
    }

    void peerClosingDisconnectsAndNextWriteReconnects()
    {
        Peer peer;
        TcpSocket socket;
        peer.serve(socket);
        QSignalSpy connected(&socket, &TcpSocket::connected);
        QSignalSpy disconnected(&socket, &TcpSocket::disconnected);
        socket.waitForConnected();
        QTRY_VERIFY_WITH_TIMEOUT(peer.client, 60000);
        peer.client->close();
        QVERIFY(disconnected.wait(60000));

        // The write is lost but opens a new connection to the same peer, which gives the second
        // connected signal.
        QTest::ignoreMessage(QtWarningMsg, writeIgnored);
        socket.write("lost");
        QVERIFY(connected.wait(60000));
        QCOMPARE(connected.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestTcpSocket)
#include "tst_tcpsocket.moc"
