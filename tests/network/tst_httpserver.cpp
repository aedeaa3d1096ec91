#include "network/httpserver.h"

#include "core/clock.h"

#include "credentialforms.h"
#include "descriptorlimit.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

class TestHttpServer : public QObject
{
    Q_OBJECT

private:
    static void connectClient(QTcpSocket &client, HttpServer &server)
    {
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(server.getPort()));
        QVERIFY(client.waitForConnected(10000));
        QTRY_VERIFY_WITH_TIMEOUT(server.socketCount() > 0, 60000);
    }

    static void send(QTcpSocket &client, const QByteArray &bytes)
    {
        client.write(bytes);
        client.flush();
    }

private slots:
    void cleanup() { Clock::reset(); }

    // Idle, slow and greedy clients fill the server's places and memory up to its bounds, run out of time,
    // and a normal client is served after them.
    void floodLeavesTheServerAnswering_data()
    {
        QTest::addColumn<int>("clients");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("greedy");
        QTest::newRow("idle") << 2000 << QByteArray() << false;
        QTest::newRow("slow header") << 2000 << QByteArray("POST / HTTP/1.1\r\nHost: a\r\nX-Slow: ") << false;
        QTest::newRow("slow body") << 500 << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\nabc") << false;
        QTest::newRow("greedy body") << 200
                                     << "POST / HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n" + QByteArray(20000, 'x')
                                     << true;
    }

    void floodLeavesTheServerAnswering()
    {
        QFETCH(int, clients);
        QFETCH(QByteArray, start);
        QFETCH(bool, greedy);
        // Each client takes two descriptors in this process: its own and the server's end.
        const rlim_t limit = raiseDescriptorLimit(rlim_t(clients) * 2 + 256);
        clients = qMin(clients, int((limit - 256) / 2));
        QVERIFY(clients >= 100);

        Clock::setElapsed(0);
        LogCapture log;
        HttpServer server;
        server.setObjectName(QStringLiteral("collector"));
        const int cap = 100;
        const int maxHeld = 256 * 1024;
        server.setProperty("maxConnections", cap);
        server.setProperty("idleTimeout", 1000);
        server.setProperty("maxHeldBytes", maxHeld);
        server.setPort(0);
        QVERIFY(server.getPort() > 0);
        QSignalSpy received(&server, &TcpServer::received);

        std::vector<std::unique_ptr<QTcpSocket>> flood;
        const auto settled = [&flood](size_t from) {
            for (size_t i = from; i < flood.size(); ++i) {
                const auto state = flood[i]->state();
                if (state != QAbstractSocket::UnconnectedState
                    && (state != QAbstractSocket::ConnectedState || flood[i]->bytesToWrite() > 0))
                    return false;
            }
            return true;
        };
        const auto gone = [&flood] {
            int count = 0;
            for (const auto &client : flood)
                count += client->state() == QAbstractSocket::UnconnectedState;
            return count;
        };
        // In batches, so that the listen queue never overflows.
        for (int done = 0; done < clients; done += 50) {
            const size_t from = flood.size();
            for (int i = done; i < qMin(clients, done + 50); ++i) {
                flood.push_back(std::make_unique<QTcpSocket>());
                flood.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(server.getPort()));
                if (!start.isEmpty())
                    flood.back()->write(start);
            }
            QTRY_VERIFY_WITH_TIMEOUT(settled(from), 60000);
            QVERIFY(server.socketCount() <= cap);
            QVERIFY(server.heldBytes() <= maxHeld);
        }
        // Every client is either held or put out.
        QTRY_COMPARE_WITH_TIMEOUT(gone() + server.socketCount(), clients, 60000);
        QVERIFY(server.socketCount() <= cap);
        QVERIFY(server.heldBytes() <= maxHeld);
        if (greedy) {
            QVERIFY(server.heldBytes() > 0);
            QVERIFY(log.contains(QStringLiteral("bytes of an unfinished request"), QtWarningMsg));
        }
        QCOMPARE(received.size(), 0);

        // A full server puts out the client idle longest for a newcomer, which is served.
        QTcpSocket first;
        connectClient(first, server);
        send(first, "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nfirst");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("first"));
        QVERIFY(server.socketCount() <= cap);
        // Greedy clients are put out for what they hold before the server fills.
        if (clients > cap && !greedy)
            QCOMPARE(log.count(QStringLiteral("Limit of 100 clients reached"), QtWarningMsg), 1);
        // At most one line per client for each cause.
        QVERIFY(log.count(QStringLiteral("header nije zavrsen"), QtWarningMsg) <= clients);

        // Their time is up: all of them go, with what they held.
        Clock::setElapsed(1000);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 0, 60000);
        QCOMPARE(server.heldBytes(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(gone(), clients, 60000);

        QTcpSocket normal;
        connectClient(normal, server);
        send(normal, "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 60000);
        QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("hello"));
        QCOMPARE(server.heldBytes(), 0);
    }

    // A client that finishes its requests stays; one that trickles a request without finishing it goes.
    void finishedRequestsKeepAClient()
    {
        Clock::setElapsed(0);
        HttpServer server;
        server.setProperty("idleTimeout", 1000);
        server.setPort(0);
        QSignalSpy received(&server, &TcpServer::received);
        QTcpSocket working;
        QTcpSocket trickling;
        connectClient(working, server);
        connectClient(trickling, server);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);
        Clock::setElapsed(800);
        send(working, "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nok");
        send(trickling, "POST / HTTP/1.1\r\nContent-Le");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(server.heldBytes() > 0, 60000);
        Clock::setElapsed(1500);
        QTRY_COMPARE_WITH_TIMEOUT(trickling.state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(working.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server.socketCount(), 1);
        QCOMPARE(server.heldBytes(), 0);
    }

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
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        // Each packet is waited for until the server has read it, so the requests really interleave.
        int packets = 0;
        for (QTcpSocket *peer : server.findChildren<QTcpSocket *>())
            connect(peer, &QTcpSocket::readyRead, this, [&packets] { ++packets; });
        send(first, "POST /a HTTP/1.1\r\nContent-Length: 6\r\n\r\nfir");
        QTRY_VERIFY_WITH_TIMEOUT(packets >= 1, 60000);
        send(second, "POST /b HTTP/1.1\r\nContent-Le");
        QTRY_VERIFY_WITH_TIMEOUT(packets >= 2, 60000);
        send(second, "ngth: 6\r\n\r\nsecond");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("second"));
        send(first, "st!");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 60000);
        QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("first!"));

        // A connection that goes away takes its half-read request with it.
        send(first, "POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\nxx");
        QTRY_VERIFY_WITH_TIMEOUT(packets >= 4, 60000);
        first.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        send(second, "POST /b HTTP/1.1\r\nContent-Length: 2\r\n\r\nyy");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 60000);
        QCOMPARE(received.at(2).at(0).toByteArray(), QByteArray("yy"));
        // The collector never answers on its own.
        QVERIFY(!second.waitForReadyRead(200));
    }

    // Each credential form reaches the log as its length or not at all.
    // A request with an invalid Content-Length is answered 400 and its connection closed; the request before it
    // on the same connection is handed on, nothing after it.
    void invalidLengthIsAnswered400_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("negative") << QByteArray("-1");
        QTest::newRow("not a number") << QByteArray("abc");
        QTest::newRow("past int") << QByteArray("4294967296");
    }

    void invalidLengthIsAnswered400()
    {
        QFETCH(QByteArray, value);
        HttpServer server;
        server.setObjectName(QStringLiteral("collector"));
        server.setPort(0);
        QSignalSpy received(&server, &TcpServer::received);
        QTcpSocket client;
        connectClient(client, server);
        QSignalSpy closed(&client, &QTcpSocket::disconnected);
        QByteArray answer;
        connect(&client, &QTcpSocket::readyRead, this, [&] { answer += client.readAll(); });
        send(client,
             "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nok"
             "POST / HTTP/1.1\r\nContent-Length: "
                 + value + "\r\n\r\nPOST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nno");
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QVERIFY2(answer.startsWith("HTTP/1.1 400 Bad Request\r\n"), answer.constData());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("ok"));
    }

    // When the server is full, a client that has completed a request keeps its place while the crowd of clients
    // that have not makes room among itself.
    void crowdSparesClientsWithARequest()
    {
        Clock::setElapsed(0);
        HttpServer server;
        server.setObjectName(QStringLiteral("collector"));
        server.setProperty("maxConnections", 3);
        server.setPort(0);
        QSignalSpy received(&server, &TcpServer::received);
        QTcpSocket regular;
        connectClient(regular, server);
        send(regular, "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nok");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 5; ++i) {
            Clock::setElapsed(100 * (i + 1));
            crowd.push_back(std::make_unique<QTcpSocket>());
            connectClient(*crowd.back(), server);
            QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), qMin(3, i + 2), 60000);
            // An unfinished header proves nothing.
            send(*crowd.back(), "POST / HTTP/1.1\r\nX-Slow: ");
            if (i >= 2)
                QTRY_COMPARE_WITH_TIMEOUT(crowd.at(size_t(i - 2))->state(), QAbstractSocket::UnconnectedState, 60000);
            QCOMPARE(regular.state(), QAbstractSocket::ConnectedState);
        }
    }

    void credentialsNeverLogged_data() { addCredentialRows(); }

    void credentialsNeverLogged()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, secret);
        LogCapture log;
        HttpServer server;
        server.setObjectName(QStringLiteral("collector"));
        server.setPort(0);
        QSignalSpy received(&server, &TcpServer::received);
        QTcpSocket client;
        connectClient(client, server);
        send(client, request);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        const QString text = log.text();
        QVERIFY2(text.contains(QStringLiteral("collector")), qPrintable(text));
        QVERIFY2(!text.contains(QString::fromLatin1(secret)), qPrintable(text));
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
