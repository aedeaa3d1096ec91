/*
 * Runs a TcpServer against real loopback clients in the same thread and checks whom it admits,
 * whom it puts out and what it passes on. Most tests open the server on port 0, read back the port
 * the system chose, connect clients and wait until socketCount() shows that the server has
 * accepted them. Idle times come from Clock, which the tests set by hand, so each step waits for
 * its network event before the clock moves on. Spies show the data and LogCapture the messages.
 */
#include "io/ports/tcp/tcpserver.h"
#include "registry/objectmodel.h"

#include "core/clock.h"

#include "../common/credentialforms.h"
#include "../common/logcapture.h"
#include "../common/silentclient.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Records the peers it is given, through the virtual the server calls.
class RecordingServer : public TcpServer
{
public:
    void addSocket(QTcpSocket *s) override
    {
        // Noted before the base class gets the socket, so the address is recorded whatever becomes
        // of the connection.
        peers.append(s->peerAddress());
        TcpServer::addSocket(s);
    }
    // In order of arrival; admission() reads the protocol of the first one.
    QList<QHostAddress> peers;
};

} // namespace

// Blocks without running the event loop. The system completes a loopback connection while the
// server has not yet accepted it, so callers still have to wait for socketCount(). On failure a
// warning is logged and the unconnected socket is returned.
static std::unique_ptr<QTcpSocket> connectTo(const QHostAddress &address, quint16 port)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(address, port);
    if (!client->waitForConnected(5000))
        qWarning() << "loopback connection failed" << client->errorString();
    return client;
}

// All the chunks a spy on received caught, joined.
static QByteArray collected(const QSignalSpy &spy)
{
    // TCP keeps the order of bytes but not the borders between writes, so one request may arrive
    // as several signals.
    QByteArray all;
    for (const QList<QVariant> &signal : spy)
        all += signal.at(0).toByteArray();
    return all;
}

class TestTcpServer : public QObject
{
    Q_OBJECT

private slots:
    // Makes the type known to the meta-type system, so that a signal argument of this type can be
    // stored or queued.
    void initTestCase() { qRegisterMetaType<QAbstractSocket::SocketError>(); }
    // The clock is shared by the whole program, so a time set in one test would otherwise still
    // hold in the next.
    void cleanup() { Clock::reset(); }

    // A full server lets the newcomer in and puts out the client idle longest, with one warning however many
    // come.
    void fullServerMakesRoom()
    {
        Clock::setElapsed(0);
        LogCapture log;
        TcpServer server;
        server.setObjectName(QStringLiteral("port"));
        server.setProperty("maxConnections", 2);
        // Port 0 lets the system pick a free port, so tests do not collide on a fixed number. The
        // server then reports the real one.
        server.setPort(0);
        const quint16 port = quint16(server.getPort());
        auto quiet = connectTo(QHostAddress::LocalHost, port);
        // The server must have taken the client while the clock still shows 0; otherwise its idle
        // time would count from 100.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        Clock::setElapsed(100);
        auto talker = connectTo(QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);
        QSignalSpy received(&server, &TcpServer::received);
        Clock::setElapsed(600);
        talker->write("ping");
        // The talker's last activity is now 600. Waiting here keeps the data from being read only
        // after the clock has moved to 700.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);

        Clock::setElapsed(700);
        auto newcomer = connectTo(QHostAddress::LocalHost, port);
        // At 700 the quiet client has been idle for 700 and the talker for 100, so the quiet one
        // has to go.
        QTRY_COMPARE_WITH_TIMEOUT(quiet->state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(server.socketCount(), 2);
        newcomer->write("hello");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 60000);
        QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("hello"));
        QCOMPARE(talker->state(), QAbstractSocket::ConnectedState);

        // Now the talker has been idle longest.
        Clock::setElapsed(800);
        // At 800 the talker has been idle for 200 and the newcomer for 100, so the order has
        // turned.
        auto third = connectTo(QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(talker->state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(newcomer->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server.socketCount(), 2);
        // Two clients were put out by now, but the warning is logged once.
        QCOMPARE(log.count(QStringLiteral("Limit of 2 clients reached"), QtWarningMsg), 1);
    }

    // A crowd makes room among the clients that have not completed a request: a proven client keeps its place,
    // however long it is quiet, while unproven ones remain; once all are proven the one idle longest goes.
    void crowdSparesProvenClients()
    {
        Clock::setElapsed(0);
        LogCapture log;
        TcpServer server;
        server.setObjectName(QStringLiteral("port"));
        server.setProperty("maxConnections", 3);
        server.setPort(0);
        const quint16 port = quint16(server.getPort());
        QSignalSpy from(&server, &TcpServer::receivedFrom);
        auto proven = connectTo(QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        proven->write("{\"command\":\"status\"}");
        QTRY_COMPARE_WITH_TIMEOUT(from.size(), 1, 60000);
        // The second argument of receivedFrom is the client's number, which is how the server is
        // told which client has proved itself.
        server.markProven(from.at(0).at(1).toULongLong());

        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        // Newcomers arrive at 100, 200 and so on up to 600. The first two fill the places beside
        // the proven client, and the third to the sixth each push out one of the crowd, numbers 0
        // to 3, which leaves 4 and 5.
        for (int i = 0; i < 6; ++i) {
            Clock::setElapsed(100 * (i + 1));
            crowd.push_back(connectTo(QHostAddress::LocalHost, port));
            // The count is 2, then 3, and stays there. From the third newcomer on it is 3 even
            // before the server has accepted, so the wait that really proves the exchange is the
            // one on the client put out.
            QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), qMin(3, i + 2), 60000);
            // Past the limit each newcomer puts out the unproven client idle longest, never the proven one.
            if (i >= 2)
                QTRY_COMPARE_WITH_TIMEOUT(crowd.at(size_t(i - 2))->state(), QAbstractSocket::UnconnectedState, 60000);
            QCOMPARE(proven->state(), QAbstractSocket::ConnectedState);
        }

        // The two left prove themselves; now the client idle longest of all goes.
        from.clear();
        // Numbers 4 and 5 are the members of the crowd still connected. Their data arrives at 600,
        // the last time set in the loop.
        for (size_t i = 4; i < 6; ++i)
            crowd.at(i)->write("{}");
        QTRY_COMPARE_WITH_TIMEOUT(from.size(), 2, 60000);
        // qAsConst keeps the range loop from detaching, and so copying, the spy's list.
        for (const QList<QVariant> &chunk : qAsConst(from))
            server.markProven(chunk.at(1).toULongLong());
        Clock::setElapsed(1000);
        auto last = connectTo(QHostAddress::LocalHost, port);
        // The first client was last active at 0 and has been idle for 1000, the other two for 400.
        // With no unproven client left, being proven no longer protects it.
        QTRY_COMPARE_WITH_TIMEOUT(proven->state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(crowd.at(4)->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(crowd.at(5)->state(), QAbstractSocket::ConnectedState);
        // Five clients were put out, four in the loop and one after it, for a single warning.
        QCOMPARE(log.count(QStringLiteral("Limit of 3 clients reached"), QtWarningMsg), 1);
    }

    // Each client's unsent output has a bound, and so have all together: a crowd that never reads costs at most
    // the total.
    void clientsThatDoNotReadAreBoundedTogether()
    {
        TcpServer server;
        server.setObjectName(QStringLiteral("tcp"));
        // A quarter of what one client may have pending by default, so the common bound is reached
        // before a single client comes to its own.
        server.setProperty("maxTotalPendingBytes", 256 * 1024);
        server.setPort(0);
        // Ties the test to that default: with a smaller one, clients could be dropped for their
        // own output and the common bound would not be tested.
        QCOMPARE(TcpServer::DefaultMaxPendingBytes, 1024 * 1024);
        std::vector<std::unique_ptr<SilentClient>> silent;
        for (int i = 0; i < 8; ++i) {
            silent.push_back(std::make_unique<SilentClient>(quint16(server.getPort())));
            QVERIFY(silent.back()->isConnected());
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 8, 60000);
        LogCapture log;
        const QByteArray answer(16 * 1024, 'a');
        // The system's socket buffers take the first answers, so the round in which the bound is
        // reached is not known beforehand. 2000 rounds offer each client 2000 * 16 KiB, about 31
        // MiB, and the loop ends early once nobody is left.
        for (int i = 0; i < 2000 && server.socketCount() > 0; ++i) {
            server.write(answer);
            qint64 total = 0;
            // The accepted sockets are found as children of the server. bytesToWrite() counts what
            // waits inside the program and not what the system has already taken.
            for (QTcpSocket *s : server.findChildren<QTcpSocket *>())
                total += s->bytesToWrite();
            // Checked right after each write and before the event loop runs, so the bound has to
            // hold within write() itself.
            QVERIFY2(total <= 256 * 1024, qPrintable(QString::number(total)));
        }
        // None of the eight reads, so in the end none of them keeps its connection.
        QCOMPARE(server.socketCount(), 0);
        QVERIFY(log.contains(QStringLiteral("clients together over"), QtWarningMsg));
    }

    void idleTimeout_data()
    {
        QTest::addColumn<QString>("acceptList");
        QTest::addColumn<bool>("quietStays");
        QTest::newRow("anyone admitted") << "" << false;
        // Displays and controllers on the list may stay silent for hours.
        QTest::newRow("listed peer") << "127.0.0.1,::1" << true;
    }

    void idleTimeout()
    {
        QFETCH(QString, acceptList);
        QFETCH(bool, quietStays);
        Clock::setElapsed(0);
        LogCapture log;
        TcpServer server;
        // Read before the property is changed below, so this is the value a new server starts
        // with.
        QCOMPARE(server.idleTimeout(), TcpServer::DefaultIdleTimeout);
        server.setObjectName(QStringLiteral("port"));
        server.setAcceptList(acceptList);
        server.setProperty("idleTimeout", 1000);
        server.setPort(0);
        const quint16 port = quint16(server.getPort());
        auto talker = connectTo(QHostAddress::LocalHost, port);
        auto quiet = connectTo(QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        QSignalSpy received(&server, &TcpServer::received);
        // Both clients arrived at 0. From here the talker's time counts from 600 and the quiet
        // client's still from 0.
        Clock::setElapsed(600);
        talker->write("ping");
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 60000);
        // The quiet client is now idle for 1200, over the limit of 1000, and the talker for only
        // 600.
        Clock::setElapsed(1200);
        if (quietStays) {
            // A hundred times the limit, so a client subject to the idle limit would be put out on
            // the next pass.
            Clock::setElapsed(100000);
            // Two passes of the idle sweep leave the quiet peer in place.
            QTimer *sweep = nullptr;
            // The sweep is recognized as the active timer directly under the server; timers that
            // are not running are passed over.
            for (QTimer *timer : server.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (timer->isActive())
                    sweep = timer;
            }
            QVERIFY(sweep);
            QSignalSpy passes(sweep, &QTimer::timeout);
            // The timer runs on real time and only the idle times come from the set clock.
            // Checking the connections at once would pass before the sweep had looked at them, so
            // its timeouts are awaited first.
            QTRY_VERIFY_WITH_TIMEOUT(passes.size() >= 2, 60000);
            QCOMPARE(server.socketCount(), 2);
            QCOMPARE(quiet->state(), QAbstractSocket::ConnectedState);
            return;
        }
        // The quiet client's time is up, the talker's is not.
        QTRY_COMPARE_WITH_TIMEOUT(quiet->state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(server.socketCount(), 1);
        QCOMPARE(talker->state(), QAbstractSocket::ConnectedState);
        QVERIFY(log.contains(QStringLiteral("without activity for 1000 ms"), QtWarningMsg));

        // The place is free again; a newcomer's time counts from its arrival.
        auto later = connectTo(QHostAddress::LocalHost, port);
        // This client arrives while the clock shows 1200, and its idle time starts there.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);
        // At 1700 the talker has been idle for 1100 and has to go, the later client for 500 and
        // stays.
        Clock::setElapsed(1700);
        QTRY_COMPARE_WITH_TIMEOUT(talker->state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(later->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server.socketCount(), 1);
    }

    // What clients send is passed on, never written to the log.
    void credentialsNeverLogged_data() { addCredentialRows(); }

    void credentialsNeverLogged()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, secret);
        LogCapture log;
        TcpServer server;
        server.setObjectName(QStringLiteral("port"));
        server.setPort(0);
        QSignalSpy received(&server, &TcpServer::received);
        auto client = connectTo(QHostAddress::LocalHost, quint16(server.getPort()));
        client->write(request);
        QByteArray got;
        // The assignment runs again on each try, so got grows until the whole request has come in.
        QTRY_VERIFY_WITH_TIMEOUT((got = collected(received)) == request, 60000);
        client->disconnectFromHost();
        // Waits for the end of the connection as well, so that what is logged on leaving is
        // searched too.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 0, 60000);
        // Shows that the capture works and that the server does log. Without this, a missing
        // secret would prove nothing.
        QVERIFY(log.contains(QStringLiteral("\"port\" Connection accepted")));
        const QString text = log.text();
        QVERIFY2(!text.contains(QString::fromLatin1(secret)), qPrintable(text));
    }

    // A failed accept (no descriptor left) makes the platform stop accepting for good: it pauses the server and
    // reports the error. The server takes clients again after it.
    void acceptsAgainAfterAFailedAccept()
    {
        LogCapture log;
        TcpServer server;
        server.setObjectName(QStringLiteral("port"));
        server.setPort(0);
        const quint16 port = quint16(server.getPort());
        // Puts the server by hand into the state a failed accept leaves behind, without having to
        // use up the descriptors of the process.
        server.pauseAccepting();
        emit server.acceptError(QAbstractSocket::SocketResourceError);
        QVERIFY(log.contains(QStringLiteral("\"port\" Cannot accept a client"), QtWarningMsg));
        // The system completes the connection even while accepting is paused, so only the client
        // count below shows that the server has resumed.
        auto client = connectTo(QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        QVERIFY(log.contains(QStringLiteral("Accepting clients again"), QtWarningMsg));
    }

    void acceptListSignals()
    {
        // Creatable by class name, as configured objects are.
        QScopedPointer<QObject> made(TcpServer::staticMetaObject.newInstance());
        QVERIFY(qobject_cast<TcpServer *>(made.data()));
        TcpServer server;
        QSignalSpy changed(&server, &TcpServer::acceptListChanged);
        // The list is empty already, so setting it to empty is no change and gives no signal.
        server.setAcceptList(QString());
        QCOMPARE(changed.count(), 0);
        // The list is stored without the space after the comma, and both the signal and the
        // property carry that form. Setting the stored form again below is therefore no change.
        server.setProperty("acceptList", QStringLiteral("10.0.0.5, 10.0.0.6"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("10.0.0.5,10.0.0.6"));
        QCOMPARE(server.property("acceptList").toString(), QStringLiteral("10.0.0.5,10.0.0.6"));
        server.setAcceptList(QStringLiteral("10.0.0.5,10.0.0.6"));
        QCOMPARE(changed.count(), 1);
    }

    void admission_data()
    {
        QTest::addColumn<QString>("acceptList");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("admitted");

        QTest::newRow("empty list") << ""
                                    << "127.0.0.1" << true;
        QTest::newRow("IPv4 entry") << "10.0.0.5,127.0.0.1"
                                    << "127.0.0.1" << true;
        // An entry in the mapped IPv6 form admits the same IPv4 client, so addresses are not
        // compared as plain text.
        QTest::newRow("mapped entry") << "::ffff:127.0.0.1"
                                      << "127.0.0.1" << true;
        QTest::newRow("IPv6 entry") << "::1"
                                    << "::1" << true;
        QTest::newRow("other address") << "10.0.0.7"
                                       << "127.0.0.1" << false;
        // Names are not resolved: localhost admits nobody, even from 127.0.0.1.
        QTest::newRow("host name") << "localhost"
                                   << "127.0.0.1" << false;
        // The two loopback addresses are different peers, and listing one does not admit the
        // other.
        QTest::newRow("IPv4 entry, IPv6 client") << "127.0.0.1"
                                                 << "::1" << false;
    }

    void admission()
    {
        QFETCH(QString, acceptList);
        QFETCH(QString, client);
        QFETCH(bool, admitted);

        RecordingServer server;
        server.setObjectName(QStringLiteral("srv"));
        server.setAcceptList(acceptList);
        server.setPort(0);
        QVERIFY(server.isListening());
        QSignalSpy received(&server, &TcpServer::received);

        // Expected only in the rows that refuse, since a message that is expected and does not
        // come fails the test. A pattern is used because the address may be printed in more than
        // one form.
        if (!admitted)
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression(QStringLiteral("^\"srv\" Connection refused  QHostAddress\\(.*\\) "
                                                                   "not in accept list, accepted  \"%1\"$")
                                                        .arg(server.acceptList())));
        auto peer = connectTo(QHostAddress(client), quint16(server.getPort()));
        // The server accepts only when the event loop runs, which has not happened yet, so the spy
        // cannot miss the disconnect.
        QSignalSpy closed(peer.get(), &QTcpSocket::disconnected);
        // Written in the refused rows too, to show that the bytes of a refused client do not come
        // up on received.
        peer->write("ping");
        if (admitted) {
            QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
            QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 60000);
            QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("ping"));
            if (client == QLatin1String("127.0.0.1")) // the dual-stack listener reports the mapped form
                QCOMPARE(server.peers.at(0).protocol(), QAbstractSocket::IPv6Protocol);
        } else {
            QVERIFY(closed.wait(60000));
            QCOMPARE(server.socketCount(), 0);
            QCOMPARE(received.count(), 0);
        }
    }

    void answerToTheSenderAlone()
    {
        TcpServer server;
        server.setObjectName(QStringLiteral("srv"));
        server.setPort(0);
        QSignalSpy from(&server, &TcpServer::receivedFrom);
        QSignalSpy received(&server, &TcpServer::received);
        QSignalSpy sent(&server, &TcpServer::sent);
        auto first = connectTo(QHostAddress::LocalHost, quint16(server.getPort()));
        auto second = connectTo(QHostAddress::LocalHost, quint16(server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        // The client that connected second speaks first, so a number taken from the order of data
        // cannot be mistaken for one taken from the order of connecting.
        second->write("from second");
        // Waiting between the two writes fixes which entry of the spy belongs to which client.
        QTRY_COMPARE_WITH_TIMEOUT(from.count(), 1, 60000);
        first->write("from first");
        QTRY_COMPARE_WITH_TIMEOUT(from.count(), 2, 60000);
        // Every chunk still goes up on received as well.
        QCOMPARE(received.count(), 2);
        const qulonglong secondId = from.at(0).at(1).toULongLong();
        const qulonglong firstId = from.at(1).at(1).toULongLong();
        QCOMPARE(from.at(0).at(0).toByteArray(), QByteArray("from second"));
        // Both numbers differ from 0 and from each other; an answer is addressed by number alone.
        QVERIFY(secondId != 0 && firstId != 0 && secondId != firstId);

        server.writeTo("only you", secondId);
        // waitForReadyRead() waits for new data and would run into its timeout if the answer were
        // already in the buffer, so the buffer is checked first.
        QVERIFY(second->bytesAvailable() || second->waitForReadyRead(10000));
        QCOMPARE(second->readAll(), QByteArray("only you"));
        QCOMPARE(sent.count(), 1);
        // Nothing can be awaited for data that must not come, so the event loop runs for a while
        // to give a stray copy time to arrive.
        QTest::qWait(200);
        QCOMPARE(first->bytesAvailable(), qint64(0));

        // A client that has left gets nothing, and a newer one never takes its number.
        second->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        auto third = connectTo(QHostAddress::LocalHost, quint16(server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);
        LogCapture log;
        // The old number is used while a new client is connected. It must not reach that client,
        // and the count of sent below stays at 1.
        server.writeTo("late", secondId);
        QVERIFY(log.contains(QStringLiteral("is gone, answer of"), QtWarningMsg));
        QCOMPARE(sent.count(), 1);
        QTest::qWait(200);
        QCOMPARE(first->bytesAvailable(), qint64(0));
        QCOMPARE(third->bytesAvailable(), qint64(0));
    }

    void broadcastAndLeaving()
    {
        TcpServer server;
        server.setPort(0);
        QSignalSpy sent(&server, &TcpServer::sent);
        server.write("nobody");
        // sent is emitted even when no client is there to get the data, so it does not tell that
        // somebody received it.
        QCOMPARE(sent.count(), 1);

        auto first = connectTo(QHostAddress::LocalHost, quint16(server.getPort()));
        // One client comes over IPv4 and one over IPv6, so a single listener has to serve both.
        auto second = connectTo(QHostAddress::LocalHostIPv6, quint16(server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        server.write("hi");
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(1).at(0).toByteArray(), QByteArray("hi"));
        QVERIFY(first->bytesAvailable() || first->waitForReadyRead(5000));
        QVERIFY(second->bytesAvailable() || second->waitForReadyRead(5000));
        QCOMPARE(first->readAll(), QByteArray("hi"));
        QCOMPARE(second->readAll(), QByteArray("hi"));

        first->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        server.write("left");
        QVERIFY(second->waitForReadyRead(5000));
        QCOMPARE(second->readAll(), QByteArray("left"));
    }

    void portChanges()
    {
        TcpServer server;
        QSignalSpy ports(&server, &TcpServer::portChanged);
        // A server that does not listen reports port 0.
        QCOMPARE(server.getPort(), 0);
        server.setPort(0);
        const int first = server.getPort();
        QVERIFY(first > 0);
        QCOMPARE(ports.count(), 1);
        // The signal carries the port actually opened and not the 0 that was asked for.
        QCOMPARE(ports.at(0).at(0).toInt(), first);

        // The port it is on already: nothing to do.
        server.setPort(first);
        QCOMPARE(ports.count(), 1);
        QCOMPARE(server.getPort(), first);

        // Moving closes the old listener.
        server.setPort(0);
        // Asking for 0 again counts as a move to a new port, although the server is listening
        // already.
        const int second = server.getPort();
        QCOMPARE(ports.count(), 2);
        QCOMPARE(ports.at(1).at(0).toInt(), second);
        QVERIFY(second != first);
        QTcpSocket old;
        old.connectToHost(QHostAddress::LocalHost, quint16(first));
        // Nobody listens on the old port any more, so this connection has to fail.
        QVERIFY(!old.waitForConnected(5000));

        // A taken port: no listener and nothing announced.
        QTcpServer holder;
        // Holds the port for the rest of the test, so the server's attempt to listen there fails.
        // The server has given up its former port by then and does not go back to it.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        server.setPort(holder.serverPort());
        QVERIFY(!server.isListening());
        QCOMPARE(server.getPort(), 0);
        QCOMPARE(ports.count(), 2);
    }

    void clientThatDoesNotReadIsDropped()
    {
        TcpServer server;
        server.setObjectName(QStringLiteral("tcp"));
        server.setPort(0);
        QCOMPARE(server.maxPendingBytes(), TcpServer::DefaultMaxPendingBytes);
        auto reader = connectTo(QHostAddress::LocalHost, quint16(server.getPort()));
        qint64 received = 0;
        // Empties the reader's buffer whenever data arrives and counts the bytes, so this client
        // does not fall behind.
        connect(reader.get(), &QTcpSocket::readyRead, this, [&] { received += reader->readAll().size(); });
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 1, 60000);
        SilentClient silent(quint16(server.getPort()));
        QVERIFY(silent.isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        LogCapture log;
        const QByteArray block(1024 * 1024, 'x');
        qint64 peak = 0;
        // 64 blocks of 1 MiB are meant to exceed by far what the system's buffers and the default
        // bound of 1 MiB can take in for the silent client.
        const int blocks = 64;
        for (int i = 0; i < blocks; ++i) {
            server.write(block);
            // Measured right after the write, before the event loop can send anything on, so the
            // peak is seen at its highest.
            for (QTcpSocket *s : server.findChildren<QTcpSocket *>())
                peak = qMax(peak, s->bytesToWrite());
            // The client that reads gets every block.
            QTRY_COMPARE_WITH_TIMEOUT(received, qint64(i + 1) * block.size(), 60000);
        }
        QCOMPARE(server.socketCount(), 1);
        QCOMPARE(log.count(QStringLiteral("does not read"), QtWarningMsg), 1);
        // One write may add a whole block on top of what is allowed to wait, so the limit is 1 MiB
        // + 1 MiB = 2 MiB.
        QVERIFY2(peak <= server.maxPendingBytes() + block.size(), qPrintable(QString::number(peak)));
    }

    // The port is an int, but a port number has 16 bits. Cut to 16 bits, -1 would become 65535 and
    // 65536 would become 0, which asks for any free port, so the range has to be checked before
    // the conversion.
    void portOutOfRange_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("negative") << -1;
        QTest::newRow("past 65535") << 65536;
    }

    void portOutOfRange()
    {
        QFETCH(int, port);
        TcpServer server;
        server.setObjectName(QStringLiteral("tcp"));
        QSignalSpy ports(&server, &TcpServer::portChanged);
        LogCapture log;
        server.setPort(port);
        QCOMPARE(log.count(QStringLiteral("is not a port number"), QtCriticalMsg), 1);
        QVERIFY(!server.isListening());
        QCOMPARE(ports.count(), 0);
    }

    // Covers both ways a configuration can set the port, as a property and as a call. The bad
    // values are broken quotes, text after the number, and numbers outside the range of a port or
    // even of an int.
    void badPortInConfiguration_data()
    {
        QTest::addColumn<QString>("config");
        QTest::newRow("unterminated quote") << "port=\"23457";
        QTest::newRow("trailing garbage") << "port=23459x";
        QTest::newRow("call with unterminated quote") << "setPort(\"23458)";
        QTest::newRow("negative") << "port=-1";
        QTest::newRow("past 65535") << "setPort(70000)";
        QTest::newRow("huge") << "port=99999999999";
    }

    void badPortInConfiguration()
    {
        QFETCH(QString, config);
        TcpServer server;
        server.setObjectName(QStringLiteral("tcp"));
        LogCapture log;
        ObjectModel::instance()->init(&server, config);
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        // The message has to name the object, so that a bad entry can be traced to its server.
        QCOMPARE(log.count(QStringLiteral("tcp"), QtCriticalMsg), 1);
        // A bad value must not open some other port in its place.
        QVERIFY(!server.isListening());
    }

    // Called directly and not through a signal, these slots have no sender. They have to warn and
    // return instead of using a null socket.
    void slotsWithoutClientSender()
    {
        TcpServer server;
        QTest::ignoreMessage(QtWarningMsg, "Disconnected socket not found");
        server.socketDisconnect();
        QTest::ignoreMessage(QtWarningMsg, "ERROR Y");
        server.socketReadyRead();
    }

    void destroyedWithClients()
    {
        auto server = std::make_unique<TcpServer>();
        server->setPort(0);
        auto peer = connectTo(QHostAddress::LocalHost, quint16(server->getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 60000);
        // Created before the server goes, so that the disconnect it causes is not missed.
        QSignalSpy closed(peer.get(), &QTcpSocket::disconnected);
        // Destroying the server closes the connections it has accepted, and the peer sees this as
        // an ordinary disconnect.
        server.reset();
        QVERIFY(closed.wait(60000));
    }
};

// Sockets and timers need an event loop but no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestTcpServer)
#include "tst_tcpserver.moc"
