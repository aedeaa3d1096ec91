#include "network/httpserver.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

class TestHttpServer : public QObject
{
    Q_OBJECT

private:
    static void connectClient(QTcpSocket &client, HttpServer &server)
    {
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(server.getPort()));
        QVERIFY(client.waitForConnected(10000));
        QTRY_VERIFY_WITH_TIMEOUT(server.socketCount() > 0, 10000);
    }

    static void send(QTcpSocket &client, const QByteArray &bytes)
    {
        client.write(bytes);
        client.flush();
    }

private slots:
    // Requests on two connections at once: each body is collected from its own connection's bytes.
    void interleavedClientsKeepTheirBodies()
    {
        HttpServer server;
        server.setObjectName(QStringLiteral("collector"));
        server.setAcceptList(QStringLiteral("127.0.0.1"));
        server.setPort(0);
        QVERIFY(server.getPort() > 0);
        QSignalSpy received(&server, &TcpServer::received);

        QTcpSocket first;
        QTcpSocket second;
        connectClient(first, server);
        connectClient(second, server);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 10000);

        // Each packet is waited for until the server has read it, so the requests really interleave.
        int packets = 0;
        for (QTcpSocket *peer : server.findChildren<QTcpSocket *>())
            connect(peer, &QTcpSocket::readyRead, this, [&packets] { ++packets; });
        send(first, "POST /a HTTP/1.1\r\nContent-Length: 6\r\n\r\nfir");
        QTRY_VERIFY_WITH_TIMEOUT(packets >= 1, 10000);
        send(second, "POST /b HTTP/1.1\r\nContent-Le");
        QTRY_VERIFY_WITH_TIMEOUT(packets >= 2, 10000);
        send(second, "ngth: 6\r\n\r\nsecond");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("second"));
        send(first, "st!");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
        QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("first!"));

        // A connection that goes away takes its half-read request with it.
        send(first, "POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\nxx");
        QTRY_VERIFY_WITH_TIMEOUT(packets >= 4, 10000);
        first.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 10000);
        send(second, "POST /b HTTP/1.1\r\nContent-Length: 2\r\n\r\nyy");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 10000);
        QCOMPARE(received.at(2).at(0).toByteArray(), QByteArray("yy"));
        // The collector never answers on its own.
        QVERIFY(!second.waitForReadyRead(200));
    }

    void notFromASocket()
    {
        LogCapture log;
        HttpServer server;
        QSignalSpy received(&server, &TcpServer::received);
        server.socketReadyRead();
        QVERIFY(log.contains(QStringLiteral("ERROR X"), QtWarningMsg));
        QCOMPARE(received.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
