/*
 * Talks to a small HTTP server that keeps a limited list of timed messages and answers requests
 * with an HTML table of them, newest first. A GET whose path starts with "/favicon" gets the icon
 * file or a 404 instead. Answers are compared byte for byte with text built by the helpers at the
 * top, so any change to the page or its headers must be repeated there. The server lives in the
 * test's own thread, so a client has to wait with the event loop running, and the clock is fixed
 * because message times appear in the page.
 */
#include "network/httpmessageserver.h"

#include "core/clock.h"

#include "credentialforms.h"
#include "logcapture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Has to match the server's output down to the runs of spaces. Its length of 197 is checked in a
// test, so a slip in this copy is told apart from a change in the server.
const QByteArray pageHead = "<html><head><style>                table {border-collapse: collapse;}                "
                            "table, th, td { border: 1px solid gray;}                .time{text-align: center}     "
                            "           </style></head>";

// Content-Length counts bytes and not characters: a letter such as "ž" takes two in UTF-8.
QByteArray answerWith(const QByteArray &page)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nKeep-Alive: timeout=5, max=100\r\nContent-Type: text/html\r\n\r\n" + page;
}

// The text is inserted as it is, so callers pass it already escaped and encoded as UTF-8.
QByteArray row(const QByteArray &time, const QByteArray &text)
{
    return "<tr><td class=\"time\">" + time + "</td><td>" + text + "</td></tr>";
}

// There is no body and no Content-Length; the closing of the connection marks the end of the
// answer.
const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Type: text/html\r\n\r\n";

} // namespace

class TestHttpMessageServer : public QObject
{
    Q_OBJECT

private:
    // Sends the request on a new connection and returns all the server wrote until it closed the connection.
    static QByteArray exchange(HttpMessageServer &server, const QByteArray &request)
    {
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(server.getPort()));
        // This blocks without running the event loop. It can still succeed, since the system
        // completes the connection to a listening port before the server accepts it.
        if (!client.waitForConnected(10000))
            return "not connected";
        // Created before the request is written, so the close cannot be missed. Its wait() runs
        // the event loop, in which the server accepts, reads and answers.
        QSignalSpy closed(&client, &QTcpSocket::disconnected);
        client.write(request);
        client.flush();
        // The server answers and closes; what it wrote stays readable after the close.
        if (!closed.wait(10000))
            return "not closed";
        return client.readAll();
    }

    static QByteArray curl(HttpMessageServer &server, const QString &path)
    {
        QProcess process;
        // "-s" keeps progress output away and "-i" puts the headers before the body, so the output
        // can be compared with a complete answer.
        process.start(QStringLiteral("curl"),
                      { QStringLiteral("-s"), QStringLiteral("-i"),
                        QStringLiteral("http://127.0.0.1:%1%2").arg(server.getPort()).arg(path) });
        // The server runs in this thread: wait with its events handled.
        QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        if (!finished.wait(30000))
            return "curl did not finish";
        return process.readAllStandardOutput();
    }

private slots:
    // QSignalSpy records the arguments of finished() and needs the type of its second one to be
    // registered.
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53))); }
    void cleanup() { Clock::reset(); }

    void emptyServerThroughCurl()
    {
        HttpMessageServer server;
        // Port 0 lets the system choose a free port, and getPort() then gives the one really in
        // use. Tests can so run side by side.
        server.setPort(0);
        QVERIFY(server.getPort() > 0);
        QCOMPARE(pageHead.size(), 197);
        QCOMPARE(curl(server, QStringLiteral("/")),
                 answerWith(pageHead + "<body><table>Nema poruka</table></body></html>"));
        QCOMPARE(curl(server, QStringLiteral("/favicon.ico")), notFound);
    }

    void pageListsNewestFirstEscaped()
    {
        HttpMessageServer server;
        server.addMessage(QStringLiteral("Rampa 1 otvorena"));
        // Twelve seconds pass between the messages. Each keeps the time at which it was added, not
        // the time at which the page is built.
        Clock::setNow(QDateTime(QDate(2026, 3, 14), QTime(9, 27, 5)));
        server.addMessage(QStringLiteral("Čekanje <b>&</b> ž"));
        const QByteArray page = pageHead + "<body><table>"
            + row("2026-03-14 09:27:05", QStringLiteral("Čekanje &lt;b&gt;&amp;&lt;/b&gt; ž").toUtf8())
            + row("2026-03-14 09:26:53", "Rampa 1 otvorena") + "</table></body></html>";
        // replyMessages() gives the complete answer with its headers and works without a port
        // having been set.
        QCOMPARE(server.replyMessages(), answerWith(page));
    }

    // The icon is chosen by exact method and start of path: "get" in lower case and "favicon"
    // deeper in the path both receive the page, while any name beginning with "/favicon" is
    // treated as the icon.
    void requestsAndAnswers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("page");
        QTest::newRow("GET /") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n\r\n") << true;
        QTest::newRow("POST /") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\nx") << true;
        QTest::newRow("GET another path") << QByteArray("GET /poruke/favicon HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("lower-case get of the icon") << QByteArray("get /favicon.ico HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("GET /favicon.ico") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n") << false;
        QTest::newRow("GET /favicon-32.png") << QByteArray("GET /favicon-32.png HTTP/1.1\r\n\r\n") << false;
    }

    void requestsAndAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, page);
        HttpMessageServer server;
        server.setPort(0);
        server.addMessage(QStringLiteral("poruka"));
        QCOMPARE(exchange(server, request), page ? server.replyMessages() : notFound);
    }

    void requestSecretsNeverLogged_data()
    {
        // Must come first, as this method declares no columns itself; the rows below fill the same
        // two, a request and the secret in it.
        addCredentialRows();
        QTest::newRow("authorization header")
            << QByteArray("GET / HTTP/1.1\r\nAuthorization: Basic bWFya286dGFqbmE=\r\n\r\n")
            << QByteArray("bWFya286dGFqbmE=");
        QTest::newRow("cookie header") << QByteArray("GET / HTTP/1.1\r\nCookie: sid=s3ss10n\r\n\r\n")
                                       << QByteArray("s3ss10n");
        QTest::newRow("password in a form body")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 28\r\n\r\nuser=marko&password=tajna123")
            << QByteArray("tajna123");
        QTest::newRow("password in a json body") << QByteArray(
            "POST / HTTP/1.1\r\nContent-Type: application/json\r\n\r\n{\"user\":\"marko\",\"password\":\"tajna123\"}")
                                                 << QByteArray("tajna123");
    }

    void requestSecretsNeverLogged()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, secret);
        HttpMessageServer server;
        server.setObjectName(QStringLiteral("poruke"));
        server.setPort(0);
        LogCapture log;
        QCOMPARE(exchange(server, request), server.replyMessages());
        const QString text = log.text();
        // The object name must be in the log. This shows that the server did log something,
        // without which the missing secret would prove nothing.
        QVERIFY2(text.contains(QStringLiteral("poruke")), qPrintable(text));
        QVERIFY2(!text.contains(QString::fromLatin1(secret)), qPrintable(text));
    }

    void iconServed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("icon.png"));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray icon = file.readAll();

        HttpMessageServer server;
        server.setPort(0);
        QSignalSpy changed(&server, &HttpMessageServer::faviconChanged);
        server.setFavicon(path);
        // Setting the same path again is no change, so one signal is expected.
        server.setFavicon(path);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(exchange(server, "GET /favicon.ico HTTP/1.1\r\n\r\n"),
                 "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(icon.size())
                     + "\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + icon);

        // An icon path that cannot be read gives the same 404 as having no icon set.
        server.setFavicon(dir.filePath(QStringLiteral("missing.ico")));
        QCOMPARE(server.replyFavicon(), notFound);
    }

    void bufferKeepsTheNewest()
    {
        HttpMessageServer server;
        // One message more than the default buffer of 50, so the oldest is pushed out. The dot
        // after the number keeps "m1." from matching "m10." and the like.
        for (int i = 1; i <= 51; ++i)
            server.addMessage(QStringLiteral("m%1.").arg(i));
        QByteArray page = server.replyMessages();
        QCOMPARE(page.count("<tr>"), 50);
        QVERIFY(!page.contains("m1."));
        QVERIFY(page.indexOf("m51.") < page.indexOf("m2."));

        QSignalSpy changed(&server, &HttpMessageServer::bufferSizeChanged);
        server.setBufferSize(10);
        QCOMPARE(changed.size(), 1);
        // A smaller size does not shorten the list at once. The next added message does: of m2 to
        // m52 the newest ten remain, m43 to m52.
        QCOMPARE(server.replyMessages().count("<tr>"), 50);
        server.addMessage(QStringLiteral("m52."));
        page = server.replyMessages();
        QCOMPARE(page.count("<tr>"), 10);
        QVERIFY(page.contains("m52.") && page.contains("m43.") && !page.contains("m42."));
    }

    void bufferOfAtLeastOne_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("0") << 0;
        QTest::newRow("-3") << -3;
    }

    // Sizes below 1 are raised to 1, so the newest message is always kept and the second one here
    // replaces the first.
    void bufferOfAtLeastOne()
    {
        QFETCH(int, size);
        HttpMessageServer server;
        server.setBufferSize(size);
        QCOMPARE(server.bufferSize(), 1);
        server.addMessage(QStringLiteral("prva"));
        server.addMessage(QStringLiteral("druga"));
        const QByteArray page = server.replyMessages();
        QCOMPARE(page.count("<tr>"), 1);
        QVERIFY(page.contains("druga"));
    }
};

QTEST_MAIN(TestHttpMessageServer)
#include "tst_httpmessageserver.moc"
