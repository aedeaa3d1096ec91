/*
 * Tests a UDP endpoint that uses one port number both for listening and as the destination of its
 * writes. Plain QUdpSocket peers on loopback send to it or occupy ports, and signal spies record
 * what comes up. Incoming data needs the event loop, so those checks wait, whereas sent is
 * expected as soon as write() returns. Several tests look at port changes: when the signal is
 * raised, and which socket goes on listening after a failed or successful move.
 */
#include "io/ports/udp/udpsocket.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

// A port number nobody holds right now, as the system gives one out.
static int freePort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    // The probe is destroyed on return and gives the port up again, so the caller can bind it. The
    // failure value 0 is one that UdpSocket treats as no port.
    return probe.localPort();
}

class TestUdpSocket : public QObject
{
    Q_OBJECT

private slots:
    void noPortNoSocket()
    {
        // Creatable by class name, as configured objects are.
        QScopedPointer<QObject> made(UdpSocket::staticMetaObject.newInstance());
        QVERIFY(qobject_cast<UdpSocket *>(made.data()));
        UdpSocket socket;
        QSignalSpy ports(&socket, &UdpSocket::portChanged);
        QSignalSpy sent(&socket, &UdpSocket::sent);
        // 0 is the initial port, so there is no change and no socket is created. The write that
        // follows is dropped without a sent signal.
        socket.setPort(0);
        socket.setAddress(QStringLiteral("127.0.0.1"));
        socket.write("void");
        QCOMPARE(ports.count(), 0);
        QCOMPARE(sent.count(), 0);
        QVERIFY(!socket.findChild<QUdpSocket *>());
        QVERIFY(socket.qt_metacast(IODevice_iid));
    }

    void datagramsComeUpOneByOne()
    {
        UdpSocket socket;
        QSignalSpy ports(&socket, &UdpSocket::portChanged);
        const int port = freePort();
        socket.setProperty("port", port);
        // The property has already set this port, so repeating it adds no second signal.
        socket.setPort(port);
        QCOMPARE(ports.count(), 1);
        QCOMPARE(socket.getPort(), port);

        QSignalSpy received(&socket, &UdpSocket::received);
        QUdpSocket peer;
        // The sizes differ so that merged or split datagrams would show up. Each one must give
        // exactly one received signal, in sending order.
        const QList<QByteArray> datagrams { "one", QByteArray(1400, 'x'), "three" };
        for (const QByteArray &datagram : datagrams)
            QCOMPARE(peer.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port)), qint64(datagram.size()));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 3, 60000);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(received.at(i).at(0).toByteArray(), datagrams.at(i));
    }

    void writeGoesToAddressAndSamePort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6") << QStringLiteral("::1");
    }

    void writeGoesToAddressAndSamePort()
    {
        QFETCH(QString, address);
        // Both ends use one port number, so on loopback the socket hears itself.
        UdpSocket socket;
        socket.setPort(freePort());
        socket.setAddress(address);
        QSignalSpy sent(&socket, &UdpSocket::sent);
        QSignalSpy received(&socket, &UdpSocket::received);
        socket.write("ping");
        // Checked without waiting: sent is emitted inside write(), while the echo below needs the
        // event loop.
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("ping"));
        QVERIFY(received.wait(60000));
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("ping"));
    }

    void failedBindKeepsTheBoundSocket()
    {
        UdpSocket socket;
        socket.setObjectName(QStringLiteral("udp"));
        const int bound = freePort();
        socket.setPort(bound);
        QCOMPARE(socket.getPort(), bound);

        QUdpSocket holder;
        // DontShareAddress keeps another socket from binding this port too, which forces the
        // failure under test.
        QVERIFY(holder.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress));
        QSignalSpy ports(&socket, &UdpSocket::portChanged);
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(
                QStringLiteral("^\"udp\"  greska podizanja udp servera na portu  %1$").arg(holder.localPort())));
        socket.setPort(holder.localPort());
        QCOMPARE(ports.count(), 0);
        // getPort() still gives the old number after the failure. Setting that number again is
        // therefore no change and raises no signal.
        QCOMPARE(socket.getPort(), bound);
        socket.setPort(bound);
        QCOMPARE(ports.count(), 0);

        // Still listening where it says it is.
        QSignalSpy received(&socket, &UdpSocket::received);
        QUdpSocket peer;
        peer.writeDatagram("still", QHostAddress::LocalHost, quint16(bound));
        QVERIFY(received.wait(60000));
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("still"));
    }

    void movesToANewPort()
    {
        UdpSocket socket;
        const int first = freePort();
        socket.setPort(first);
        int second = freePort();
        // An equal number would make the next setPort() do nothing, so another is asked for.
        if (second == first)
            second = freePort();
        socket.setPort(second);
        QCOMPARE(socket.getPort(), second);
        // The old socket must be gone as soon as setPort() returns; no event loop has run that
        // could delete it later.
        QCOMPARE(socket.findChildren<QUdpSocket *>().size(), 1);

        QSignalSpy received(&socket, &UdpSocket::received);
        QUdpSocket peer;
        peer.writeDatagram("new", QHostAddress::LocalHost, quint16(second));
        QVERIFY(received.wait(60000));
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(TestUdpSocket)
#include "tst_udpsocket.moc"
