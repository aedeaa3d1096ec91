/*
 * Drives WebReader against a FakeHttpServer that runs in the test's own process, so a request
 * really crosses a loopback socket while the test decides the answer. A test sets its routes
 * first, then sends a blocking or an asynchronous request, and then judges three things: the
 * reply, the list of requests the server saw, and the captured log. Where the log matters, the
 * capture is set up before the request goes out. Server, reader and log are local to each test, so
 * no cookie or request count carries over to the next one. Replies handed to a test are released
 * through bodyOf.
 */
#include "network/webreader.h"

#include "fakehttpserver.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using Headers = QList<QPair<QByteArray, QByteArray>>;

// QTest runs the private slots as tests. A slot whose name ends in _data runs before its namesake
// and fills the table that QFETCH reads, one run of the test per row. The helpers above stay
// outside the slots section so that they are not run as tests.
class TestWebReader : public QObject
{
    Q_OBJECT

private:
    // A port on 127.0.0.1 that nothing listens on.
    static quint16 closedPort()
    {
        // Port 0 lets the system choose a free port. The number has to be read before close(),
        // because a server that no longer listens reports port 0.
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    // Empties the reply and schedules its deletion, so a test checks url(), error() and properties
    // before it calls this. The pointer must not be used once the event loop has run again, which
    // a further blocking request makes happen.
    static QByteArray bodyOf(QNetworkReply *reply)
    {
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

private slots:
    void cookieGoesBackToItsHostOnly()
    {
        // Values that must stay secret are planted in two places, the cookie of the login reply
        // and the body of the login post, and are looked for in the log at the end.
        FakeHttpServer server;
        server.route("/login", 200, "ok", { { "Set-Cookie", "sid=s3cr3t; path=/; HttpOnly" } });
        server.route("/next", 200, "next");
        WebReader reader;
        reader.setObjectName(QStringLiteral("reader"));
        LogCapture log;

        // A request before the login shows that the reader starts without a cookie, so the one
        // seen later can only come from the login reply.
        bodyOf(reader.postSync(server.url(QStringLiteral("/next")), QByteArray()));
        QVERIFY(!server.requests.last().hasHeader("Cookie"));

        bodyOf(reader.postSync(server.url(QStringLiteral("/login")), "user=a&pass=hidden"));
        bodyOf(reader.getSync(server.url(QStringLiteral("/next"))));
        QVERIFY(server.requests.last().header("Cookie").contains("sid=s3cr3t"));
        // Asked a second time, because a cookie that was sent once and then dropped would pass the
        // check above.
        bodyOf(reader.getSync(server.url(QStringLiteral("/next"))));
        QVERIFY(server.requests.last().header("Cookie").contains("sid=s3cr3t"));

        // Same server, another host name: nothing of the cookie goes there.
        bodyOf(reader.getSync(server.url(QStringLiteral("/next"), QStringLiteral("localhost"))));
        // The five are /next, /login, /next twice, and /next by the other host name. The count
        // proves that the last one arrived, so last() is the request meant here.
        QCOMPARE(server.requests.size(), 5);
        QVERIFY(!server.requests.last().hasHeader("Cookie"));

        // The lines about cookies and the post must be there. Without these checks an empty log
        // would satisfy the two searches for secrets below.
        QVERIFY(log.contains(QStringLiteral("<< Cookie")));
        QVERIFY(log.contains(QStringLiteral(">> Cookie ")));
        QVERIFY(log.contains(QStringLiteral("POST ")));
        QVERIFY(!log.contains(QStringLiteral("s3cr3t")));
        QVERIFY(!log.contains(QStringLiteral("hidden")));
    }

    // Credential headers of a reply, in whatever letter case the server sends them, stay out of the log.
    void replyCredentialsNeverLogged_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("lower-case set-cookie") << QByteArray("set-cookie");
        QTest::newRow("SET-COOKIE") << QByteArray("SET-COOKIE");
        QTest::newRow("authorization") << QByteArray("Authorization");
        QTest::newRow("x-auth-token") << QByteArray("x-auth-token");
    }

    void replyCredentialsNeverLogged()
    {
        QFETCH(QByteArray, name);
        FakeHttpServer server;
        // X-Plain is the control: its value has to show up in the log, so hiding each header alike
        // would not pass. The value of the header under test must be missing.
        server.route("/login", 200, "ok", { { name, "sid=v4lu3s3cr3t; path=/" }, { "X-Plain", "visible" } });
        WebReader reader;
        reader.setObjectName(QStringLiteral("reader"));
        LogCapture log;
        // A second secret travels in the query of the address, so the request line is checked
        // along with the reply headers.
        QCOMPARE(bodyOf(reader.getSync(server.url(QStringLiteral("/login?password=qu3ry")))), QByteArray("ok"));
        const QString text = log.text();
        QVERIFY2(text.contains(QStringLiteral("X-Plain: visible")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("v4lu3s3cr3t")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("qu3ry")), qPrintable(text));
    }

    // A password in a request's address or in a redirect target reaches the log as its length.
    void urlPasswordsNeverLogged_data()
    {
        QTest::addColumn<QString>("userInfo");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("secret");
        // An empty location means no redirect. The %1 in the other rows is filled in by the test,
        // since the server's port is known only at run time.
        QTest::newRow("in the request") << "marko:tajna42@" << QByteArray() << "tajna42";
        QTest::newRow("in the redirect target") << "" << QByteArray("http://ana:lozinka9@%1/final") << "lozinka9";
        // A user name without a password counts as a secret too, since a token can be passed that
        // way.
        QTest::newRow("token as the user of the redirect target")
            << "" << QByteArray("http://t0k3nx@%1/final") << "t0k3nx";
    }

    void urlPasswordsNeverLogged()
    {
        QFETCH(QString, userInfo);
        QFETCH(QByteArray, location);
        QFETCH(QString, secret);
        FakeHttpServer server;
        // The authority is host and port together, so a redirect target built from it leads back
        // to this same server.
        const QString host = QUrl(server.url(QStringLiteral("/"))).authority();
        if (location.isEmpty())
            server.route("/start", 200, "body");
        else
            server.route("/start", 302, "moved",
                         { { "Location", QString::fromLatin1(location).arg(host).toLatin1() } });
        server.route("/final", 200, "body");
        WebReader reader;
        reader.setObjectName(QStringLiteral("reader"));
        LogCapture log;
        const QString url = server.url(QStringLiteral("/start")).replace(QStringLiteral("://"), "://" + userInfo);
        QCOMPARE(bodyOf(reader.getSync(url)), QByteArray("body"));
        const QString text = log.text();
        QVERIFY2(text.contains(QStringLiteral("GET  ")), qPrintable(text));
        // This is the end of the text that replaces the password, followed by the @ before the
        // host. It shows that the address was logged with the secret masked, not left out
        // altogether.
        QVERIFY2(text.contains(QStringLiteral("znakova>@")), qPrintable(text));
        QVERIFY2(!text.contains(secret), qPrintable(text));
    }

    void redirectFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        // Resolved against /a/start, "../final" climbs out of /a/ and gives /final, so both rows
        // end at the same address. The second row shows that a Location is followed with status
        // 201 as well as with 302.
        QTest::newRow("302 relative") << 302 << QByteArray("../final?x=1");
        QTest::newRow("201 absolute path") << 201 << QByteArray("/final?x=1");
    }

    void redirectFollowed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        FakeHttpServer server;
        server.route("/a/start", status, "moved", { { "Location", location }, { "Set-Cookie", "k=v" } });
        server.route("/final", 200, "final body");
        WebReader reader;
        // The spy shows that the redirect reply is not announced on its own: replyFinished comes
        // once, for the final page.
        QSignalSpy finished(&reader, &WebReader::replyFinished);

        // The call returns the reply of the last hop, so its url() is the redirect target and not
        // the address that was posted to.
        QNetworkReply *reply = reader.postSync(server.url(QStringLiteral("/a/start")), "a=1");
        QCOMPARE(reply->url().toString(), server.url(QStringLiteral("/final?x=1")));
        QCOMPARE(bodyOf(reply), QByteArray("final body"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(server.requests.size(), 2);
        // The follow-up is a GET and already carries the cookie of the redirect reply.
        QCOMPARE(server.requests.at(1).method, QByteArray("GET"));
        QCOMPARE(server.requests.at(1).target, QByteArray("/final?x=1"));
        QCOMPARE(server.requests.at(1).header("Cookie"), QByteArray("k=v"));
    }

    void redirectLoopStops()
    {
        FakeHttpServer server;
        // The route points at itself, so nothing but the reader's own limit can end the chain.
        server.route("/loop", 302, QByteArray(), { { "Location", "/loop" } });
        WebReader reader;
        LogCapture log;
        QTemporaryDir dir;
        QVERIFY(!reader.download(server.url(QStringLiteral("/loop")), dir.filePath(QStringLiteral("f"))));
        // The first request is not a redirect, so a limit of n allows n + 1 requests: the original
        // and n follow-ups.
        QCOMPARE(server.requests.size(), WebReader::maxRedirects + 1);
        QVERIFY(log.contains(QStringLiteral("redirects in a row"), QtWarningMsg));
    }

    // A redirect to a local file or resource is handed on as it came, never fetched.
    void redirectOutsideHttpRefused_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("local file") << QByteArray("file:///etc/hostname");
        QTest::newRow("resource") << QByteArray("qrc:/RES/Cancel.png");
        QTest::newRow("data") << QByteArray("data:text/plain,x");
        // The scheme is https but the host is malformed, so a check of the scheme alone would not
        // be enough to refuse it.
        QTest::newRow("no address") << QByteArray("https://127.0.0.[:9/s");
    }
    void redirectOutsideHttpRefused()
    {
        QFETCH(QByteArray, location);
        FakeHttpServer server;
        server.route("/start", 302, "moved", { { "Location", location } });
        WebReader reader;
        reader.setObjectName(QStringLiteral("reader"));
        QSignalSpy finished(&reader, &WebReader::replyFinished);
        LogCapture log;
        QNetworkReply *reply = reader.getSync(server.url(QStringLiteral("/start")));
        QCOMPARE(reply->url().toString(), server.url(QStringLiteral("/start")));
        // The refused reply carries no network error to tell it apart, so the reader marks it with
        // this property. Its own address and body remain readable.
        QVERIFY(reply->property(WebReader::redirectRefusedProperty).toBool());
        QCOMPARE(bodyOf(reply), QByteArray("moved"));
        QCOMPARE(finished.count(), 1);
        QVERIFY(log.contains(QStringLiteral("reader Preusmjerenje van http i https nije slijedjeno"), QtWarningMsg));
        // A download has to fail on the same refusal, or the body "moved" would pass for the
        // wanted file. The count of two is one request from getSync and one from download, with no
        // follow-up of either.
        QTemporaryDir dir;
        QVERIFY(!reader.download(server.url(QStringLiteral("/start")), dir.filePath(QStringLiteral("f"))));
        QCOMPARE(server.requests.size(), 2);
    }

    // Two cookies in one reply: the last replaces the first, and no line break goes into the next request.
    void twoCookiesInOneReply()
    {
        FakeHttpServer server;
        // A domain the cookie store refuses, so the reader's own header is what goes out.
        server.route(
            "/login", 200, "ok",
            { { "Set-Cookie", "sid=1; Domain=example.org" }, { "Set-Cookie", "lang=en; Domain=example.org" } });
        server.route("/next", 200, "next");
        WebReader reader;
        bodyOf(reader.getSync(server.url(QStringLiteral("/login"))));
        bodyOf(reader.getSync(server.url(QStringLiteral("/next"))));
        QCOMPARE(server.requests.size(), 2);
        // Qt joins repeated Set-Cookie values with a line feed, and such a value copied into a
        // request would split its header. What goes back is the last value whole, attributes
        // included.
        QCOMPARE(server.requests.last().header("Cookie"), QByteArray("lang=en; Domain=example.org"));
    }

    void unreachableHostFails()
    {
        // A failed blocking request still returns a finished reply, not null, so the caller can
        // read the error from it. The status code is logged as 0 because no HTTP answer came.
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
        WebReader reader;
        reader.setObjectName(QStringLiteral("sync"));
        LogCapture log;
        QNetworkReply *reply = reader.postSync(url, "a=1");
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(bodyOf(reply).isEmpty());
        QVERIFY(
            log.contains(QStringLiteral("Reply finished: true, NetworkError: ConnectionRefusedError, StatusCode: 0")));
        QVERIFY(log.contains(QStringLiteral("post sync reply received")));
        // This variant hands back the data and no reply, so a failure shows just as empty data.
        QVERIFY(reader.getSyncData(url).isEmpty());
    }

    void download_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("written") << "/file" << 1 << true << true << QByteArray("file body");
        // The target file is opened before the request is sent, so it exists even after an error.
        // The body of the error page must not end up in it.
        QTest::newRow("404 leaves an empty file") << "/missing" << 1 << false << true << QByteArray();
        // The "-" is a marker, not a path. The test asks for the good /file but saves into a
        // folder that does not exist, so the failure can come from the local side alone, and no
        // request may go out.
        QTest::newRow("missing folder sends nothing") << "-" << 0 << false << false << QByteArray();
    }

    void download()
    {
        QFETCH(QString, path);
        QFETCH(int, requests);
        QFETCH(bool, result);
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        FakeHttpServer server;
        server.route("/file", 200, "file body");
        QTemporaryDir dir;
        const QString target = path == QLatin1String("-") ? dir.filePath(QStringLiteral("no/such/folder/f"))
                                                          : dir.filePath(QStringLiteral("f"));
        WebReader reader;
        LogCapture log;
        QCOMPARE(reader.download(server.url(path == QLatin1String("-") ? QStringLiteral("/file") : path), target),
                 result);
        QCOMPARE(server.requests.size(), requests);
        QCOMPARE(QFile::exists(target), fileExists);
        // An existing file is compared byte for byte. Without one, the reason has to be in the
        // log.
        if (fileExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        } else {
            QVERIFY(log.contains(QStringLiteral("for writing")));
        }
    }

    void uploadSendsOnePart()
    {
        FakeHttpServer server;
        server.route("/up", 200, "stored");
        QTemporaryDir dir;
        // The file lies in a subfolder so that the check of filename="report.txt" proves that no
        // folder name is sent along.
        QDir().mkpath(dir.filePath(QStringLiteral("sub")));
        const QString path = dir.filePath(QStringLiteral("sub/report.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("line one\n");
        // Closing writes the buffered text to disk; the reader opens the file by its path and
        // would otherwise find it empty.
        file.close();

        WebReader reader;
        QSignalSpy finished(&reader, &WebReader::replyFinished);
        QVERIFY(reader.upload(server.url(QStringLiteral("/up?korisnik_id=1")), path));
        // The upload does not block: true means that it was started, and the outcome comes with
        // replyFinished.
        QVERIFY(finished.wait(60000));
        auto *reply = finished.at(0).at(0).value<QNetworkReply *>();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(bodyOf(reply), QByteArray("stored"));

        // value(0) gives an empty request when none arrived, so the test fails on the comparison
        // below instead of reading past the list.
        const FakeHttpServer::Request &request = server.requests.value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(request.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"report.txt\""));
        QVERIFY(request.body.contains("Content-Type: text/plain"));
        QVERIFY(request.body.contains("line one\n"));
        QCOMPARE(request.body.count("Content-Disposition"), 1);
    }

    void uploadOfMissingFileFailsAtOnce()
    {
        FakeHttpServer server;
        WebReader reader;
        QSignalSpy finished(&reader, &WebReader::replyFinished);
        LogCapture log;
        QVERIFY(!reader.upload(server.url(QStringLiteral("/up")), QStringLiteral("/no/such/file.txt")));
        // wait() succeeds only for a signal that comes while it waits. The failure must therefore
        // be announced after upload() has returned, so a caller that connects or waits afterwards
        // still learns of it.
        QVERIFY(finished.wait(60000));
        auto *reply = finished.at(0).at(0).value<QNetworkReply *>();
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QVERIFY(log.contains(QStringLiteral("/no/such/file.txt"), QtWarningMsg));
        QCOMPARE(server.requests.size(), 0);
    }

    void concurrentBlockingPostsGetTheirOwnReply()
    {
        // The two calls are nested: the timer fires inside the wait of the post to /a and starts
        // the post to /b there. The reply to A arrives while the inner call is waiting, so a call
        // that returned on whichever reply finished first would mix them up. The outer call cannot
        // return before the inner one has.
        FakeHttpServer server;
        FakeHttpServer::Reply a;
        a.body = "answer A";
        a.held = true;
        server.route("/a", a);
        server.route("/b", [&server](const FakeHttpServer::Request &) {
            // B arrives while A is held: A is answered first, then B.
            server.release("/a");
            FakeHttpServer::Reply b;
            b.body = "answer B";
            return b;
        });
        WebReader reader;
        QByteArray second;
        // The second blocking post starts while the first one waits.
        QTimer::singleShot(0, &reader, [&] {
            // B must not go out before the server holds A, because the route of /b releases A and
            // needs it to be waiting.
            QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/a"), 1, 60000);
            second = bodyOf(reader.postSync(server.url(QStringLiteral("/b")), "b=1"));
        });
        const QByteArray first = bodyOf(reader.postSync(server.url(QStringLiteral("/a")), "a=1"));
        QCOMPARE(first, QByteArray("answer A"));
        QCOMPARE(second, QByteArray("answer B"));
    }

    void silentServerTimesOut()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply silent;
        silent.silent = true;
        server.route("/silent", silent);
        WebReader reader;
        reader.setObjectName(QStringLiteral("slow"));
        reader.setTimeout(300);
        LogCapture log;
        QNetworkReply *reply = reader.postSync(server.url(QStringLiteral("/silent")), "a=1");
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(bodyOf(reply).isEmpty());
        // The request did reach the server, so the cancelled reply is due to the missing answer
        // and not to a failed connection. One request also means no second try.
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(log.contains(QStringLiteral("request aborted"), QtWarningMsg));
    }

    void selfSignedServerRefused()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QSKIP("openssl is needed to make a test certificate");
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support in the network layer");
        QTemporaryDir dir;
        QProcess openssl;
        // The option -nodes leaves the key without a passphrase, since none is given when the key
        // is read below.
        openssl.start(QStringLiteral("openssl"),
                      { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                        QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                        QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") });
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
        QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(certFile.readAll());
        // The algorithm has to match the elliptic-curve key made above, or the key comes out null.
        const QSslKey key(keyFile.readAll(), QSsl::Ec);
        QVERIFY(!certificate.isNull() && !key.isNull());

        FakeHttpServer server;
        server.setTls(certificate, key);
        // The page exists, so an empty body shows that the reader turned the server down, not that
        // there was nothing to fetch.
        server.route("/", 200, "must not be read");
        WebReader reader;
        reader.setObjectName(QStringLiteral("tls"));
        QSignalSpy finished(&reader, &WebReader::replyFinished);
        LogCapture log;
        QNetworkReply *reply = reader.getSync(server.url());
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        QVERIFY(bodyOf(reply).isEmpty());
        QCOMPARE(finished.count(), 1);
        // The handshake fails before any HTTP is sent, so the server sees no request and no cookie
        // or form data could have left.
        QCOMPARE(server.requests.size(), 0);
        QVERIFY(log.contains(QStringLiteral("TLS errors"), QtWarningMsg));
    }
};

// QTEST_MAIN creates the application object that the event loops of the blocking calls rely on.
// The moc output is included after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestWebReader)
#include "tst_webreader.moc"
