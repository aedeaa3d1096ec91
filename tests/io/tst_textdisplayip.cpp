/*
 * Runs a TextDisplayIP against a loopback TCP server and checks both directions of the wire: the
 * lines it sends when its text changes or a refresh falls due, and the lines it takes back as the
 * text now showing. DisplayServer stands at the far end and gathers received bytes, so a test sets
 * a text, lets the event loop run and compares the buffer. The display's internal timers and
 * socket are reached through findChild() to shorten waits or inspect an attempt. The remaining
 * tests cover defaults, retrying, unusable hosts and creation from a configuration text.
 */
#include "io/peripherals/textdisplayip.h"
#include "io/ports/tcp/tcpsocket.h"
#include "registry/objectmodel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// Global because a Qt message handler is a plain function with no object to write to. It keeps its
// contents between data rows, so a test clears it before installing the handler.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

} // namespace

// The display's side of the wire: a loopback server that keeps the last peer and what it sent.
class DisplayServer : public QObject
{
public:
    DisplayServer()
    {
        // Each new connection replaces peer, while bytes goes on growing across connections. A
        // test that reconnects must clear it before comparing again.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this] { bytes += peer->readAll(); });
        });
    }
    // Port 0 lets the system choose a free port; the reconnect test passes the earlier number to
    // come back where the display still looks.
    bool listen(quint16 port = 0) { return server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port); }
    // Aims a display at this server.
    void serve(TextDisplayIP *display) const
    {
        display->setHost(QStringLiteral("127.0.0.1"));
        display->setPort(server.serverPort());
    }
    void restartDown()
    {
        // Closing a QTcpServer only stops it listening. The accepted connection lives on, so the
        // peer has to be closed separately for the display to notice.
        server.close();
        if (peer)
            peer->close();
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray bytes;
};

class TestTextDisplayIP : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        TextDisplayIP display;
        QCOMPARE(display.port(), 4001);
        QCOMPARE(display.host(), QString());
        QCOMPARE(display.connected(), false);
        QCOMPARE(display.feedback(), true);
        QCOMPARE(display.text(), QStringLiteral(" * STOP#F00#000"));
        QVERIFY(qobject_cast<TcpSocket *>(display.as(QStringLiteral("TcpSocket"))));
        QVERIFY(display.qt_metacast("TextDisplay"));
        QVERIFY(display.qt_metacast("IODevice"));

        QSignalSpy port(&display, &TextDisplayIP::portChanged);
        // 4001 is already the default and raises no signal, so just the step to 4002 is counted.
        display.setPort(4001);
        display.setPort(4002);
        QCOMPARE(port.count(), 1);
    }

    void sendsChangesAndReconnects()
    {
        DisplayServer server;
        QVERIFY(server.listen());
        const quint16 port = server.server.serverPort();

        TextDisplayIP display;
        display.setObjectName(QStringLiteral("disp"));
        server.serve(&display);
        // Planted so that the empty textOn() after connecting shows that the connect cleared it.
        display.setTextOn(QStringLiteral("stale"));
        QSignalSpy connected(&display, &TextDisplayIP::connectedChanged);
        display.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(display.connected(), 60000);
        QCOMPARE(display.textOn(), QString());
        // The client can report connected before the server has accepted, so the peer is awaited
        // separately before it is used.
        QTRY_VERIFY_WITH_TIMEOUT(server.peer, 60000);

        // The current text is not sent on connecting; a change goes out with its line feed.
        display.setText(QStringLiteral("ABC"));
        QTRY_COMPARE_WITH_TIMEOUT(server.bytes, QByteArray("ABC\n"), 60000);
        display.setText(1, QStringLiteral("P"));
        // bytes is cumulative: the ABC line from the previous step is still at its head.
        QTRY_COMPARE_WITH_TIMEOUT(server.bytes, QByteArray("ABC\n 1   P #FFF#000\n"), 60000);

        // What the display reports showing.
        server.peer->write("ABC\r\nGO\n");
        QTRY_COMPARE_WITH_TIMEOUT(display.textOn(), QStringLiteral("GO"), 60000);

        // Must be announced before the disconnect. QtTest fails the test if an ignored message
        // does not turn up.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("\"disp\" Disconnected from  \"127.0.0.1\" %1").arg(port)));
        server.restartDown();
        QTRY_VERIFY_WITH_TIMEOUT(!display.connected(), 60000);
        QCOMPARE(display.textOn(), QString());

        // An attempt while the server is down is refused; a later one succeeds.
        QSignalSpy attempts(display.findChild<QTimer *>(QStringLiteral("reconnect")), &QTimer::timeout);
        QVERIFY(attempts.wait(60000));
        auto *wire = display.as(QStringLiteral("TcpSocket"))->findChild<QTcpSocket *>();
        // The timeout marks the start of an attempt, whose refusal may arrive later through the
        // event loop. The error is read once the socket is idle again.
        QTRY_COMPARE_WITH_TIMEOUT(wire->state(), QAbstractSocket::UnconnectedState, 60000);
        QCOMPARE(wire->error(), QAbstractSocket::ConnectionRefusedError);
        QVERIFY(!display.connected());
        server.bytes.clear();
        QVERIFY(server.listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(display.connected(), 60000);
        // Up, down and up again make three changes; the refused attempt in between adds none.
        QCOMPARE(connected.count(), 3);
        // peer may still point to the closed socket of the first connection, so a non-null pointer
        // is not enough and its state is checked too.
        QTRY_VERIFY_WITH_TIMEOUT(server.peer && server.peer->state() == QAbstractSocket::ConnectedState, 60000);
        display.setText(QString::fromUtf8("IZLAZ Š"));
        QTRY_COMPARE_WITH_TIMEOUT(server.bytes, QByteArray("IZLAZ \xc5\xa0\n"), 60000);
    }

    void refreshRepeatsTheText()
    {
        DisplayServer server;
        QVERIFY(server.listen());
        TextDisplayIP display;
        server.serve(&display);
        auto *refresh = display.findChild<QTimer *>(QStringLiteral("refresh"));
        QVERIFY(refresh);
        QCOMPARE(refresh->interval(), 10000);
        // Shortened from ten seconds before start(), so that two repeats arrive quickly. The text
        // is not set here; both lines come from the timer.
        refresh->setInterval(30);
        display.start();
        QTRY_VERIFY_WITH_TIMEOUT(display.connected(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(server.bytes.startsWith(" * STOP#F00#000\n * STOP#F00#000\n"), 60000);
    }

    void startStopsOnlyReconnecting()
    {
        DisplayServer server;
        QVERIFY(server.listen());
        TextDisplayIP display;
        server.serve(&display);
        auto *reconnect = display.findChild<QTimer *>(QStringLiteral("reconnect"));
        QVERIFY(reconnect);
        QVERIFY(!reconnect->isActive());
        display.start();
        QCOMPARE(reconnect->interval(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(display.connected(), 60000);
        QVERIFY(!reconnect->isActive());

        // An interval of 0 leaves the retry timer stopped but does not touch the open connection,
        // which still carries the next text.
        display.start(0);
        QVERIFY(!reconnect->isActive());
        QVERIFY(display.connected());
        display.setText(QStringLiteral("OPEN"));
        QTRY_COMPARE_WITH_TIMEOUT(server.bytes, QByteArray("OPEN\n"), 60000);
    }

    void notConnectedDropsText()
    {
        TextDisplayIP display;
        display.setObjectName(QStringLiteral("disp"));
        QSignalSpy sent(display.as(QStringLiteral("TcpSocket")), SIGNAL(sent(QByteArray)));
        QTest::ignoreMessage(QtWarningMsg, "\"disp\" Display not connected, unable to write  \"ULAZ\"");
        display.setText(QStringLiteral("ULAZ"));
        QCOMPARE(sent.count(), 0);
        // Only the display's answers change what it shows.
        QCOMPARE(display.textOn(), QStringLiteral(" * STOP#F00#000"));
    }

    void hostMustBeNumeric_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << "";
        // The server listens on the address this name usually resolves to, so staying unconnected
        // shows that the name is not looked up.
        QTest::newRow("host name") << "localhost";
    }

    void hostMustBeNumeric()
    {
        QFETCH(QString, host);

        DisplayServer server;
        QVERIFY(server.listen());
        TextDisplayIP display;
        display.setHost(host);
        display.setPort(server.server.serverPort());
        capturedMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        display.start(30);
        // qWaitFor() runs the event loop, letting the 30 ms timer fire. Four messages show that
        // retrying goes on after a failed attempt.
        const bool retried = QTest::qWaitFor(
            [] { return capturedMessages.filter(QStringLiteral("Connecting to")).size() >= 4; }, 60000);
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the capturing handler installed for later tests.
        qInstallMessageHandler(previous);
        QVERIFY(retried);
        QVERIFY(!display.connected());
        QVERIFY(!server.peer);
    }

    void configuredByName()
    {
        ObjectModel::instance()->registerMetaObject(&TextDisplayIP::staticMetaObject);
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("TextDisplayIP")));
        auto *display = qobject_cast<TextDisplayIP *>(object.data());
        QVERIFY(display);
        // Fills the properties from name=value pairs split by semicolons. Nothing calls start(),
        // so the display stays unconnected.
        ObjectModel::instance()->init(display, QStringLiteral("host=10.0.0.9;port=4005"));
        QCOMPARE(display->host(), QStringLiteral("10.0.0.9"));
        QCOMPARE(display->port(), 4005);
        QCOMPARE(display->connected(), false);
    }
};

QTEST_GUILESS_MAIN(TestTextDisplayIP)
#include "tst_textdisplayip.moc"
