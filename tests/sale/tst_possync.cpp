/*
 * Runs PosSync against a FakeHttpServer and a seeded database, and checks what is sent, what is
 * noted locally and what stays pending for the next try. openSync() opens the database for the
 * row's driver, storeDocuments() adds documents where a test needs them, point() aims the engine
 * at the server's route, and requestOf() turns a captured form body back into JSON. Jobs are
 * either called directly for their result or started in the background, in which case the test
 * waits for the job to end. cleanup() resets the engine's tables before the database is released.
 */
#include "../documents/documentlists.h"
#include "catalogue/discount.h"
#include "catalogue/remotestockmodel.h"
#include "core/clock.h"
#include "core/jobmonitor.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "enginedatabase.h"
#include "fakehttpserver.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"
#include "keptdatabase.h"
#include "logcapture.h"
#include "previewcloser.h"
#include "sale/possync.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Stored with the test users and searched for later, both in the login that is sent and in the
// log, where it must not appear.
const QString hash = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");

using enginedatabase::resetTables;

// User 1 with shift 1 (not yet sent) and shift 2 (sent); type 1 synchronised without numbering and always
// printed, type 2 not synchronised.
bool storeSync()
{
    // The customer column's name comes from customerColumn() and is put in through %1, so the
    // statement follows whatever that helper returns. The user goes in before the shifts that
    // refer to it.
    return TestDatabase::exec(QStringLiteral("INSERT INTO user (id, name, username, password_hash) VALUES "
                                             "(1, 'Ana', 'ana', '%1')")
                                  .arg(hash))
        && TestDatabase::exec(QStringLiteral("INSERT INTO shift (id, user_id, start, remote_version) VALUES "
                                             "(1, 1, '2026-12-17 07:00:00', NULL), (2, 1, '2026-12-16 07:00:00', 5)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES (1, 'Racun', 'invoice', 0, 0, 0, 0, "
                                             "2, 0, 1, 1), (2, 'Ponuda', 'estimate', 0, 0, 0, 0, 0, 0, 0, 1)")
                                  .arg(customerColumn()));
}

// Documents 10 (finished, not acknowledged), 11 (acknowledged), 12 (open) of type 1 and 13 (finished) of type 2.
bool storeDocuments()
{
    // Needs the document types of storeSync() in place, since the rows refer to types 1 and 2. The
    // four rows differ in status, remote_id and type, so that each reason for leaving a document
    // out of a push has a row of its own.
    return TestDatabase::exec(
        QStringLiteral("INSERT INTO document (id, type_id, issue_date, status, remote_id) VALUES "
                       "(10, 1, '2026-12-17 08:00:00', 'ok', NULL), (11, 1, '2026-12-17 08:01:00', 'ok', 3), "
                       "(12, 1, '2026-12-17 08:02:00', 'open', NULL), (13, 2, '2026-12-17 08:03:00', 'ok', NULL)"));
}

// The request object of a body "json=...".
QJsonObject requestOf(const QByteArray &body)
{
    // Any other body gives an empty object, as does text that is not JSON, so callers see missing
    // members rather than a crash. mid(5) skips the five characters of "json=". Percent decoding
    // leaves a plus sign as it is; it does not turn it into a space as a form decoder would.
    if (!body.startsWith("json="))
        return QJsonObject();
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(body.mid(5))).object();
}

QList<int> idsOf(const QJsonValue &array)
{
    // A missing member arrives as an undefined value, whose array is empty, so the result is an
    // empty list. Going through QVariant accepts an id written as a number or as a numeric string.
    QList<int> ids;
    for (const QJsonValue &value : array.toArray())
        ids.append(value.toObject().value(QStringLiteral("id")).toVariant().toInt());
    return ids;
}

// Wraps a body as a JSON answer with its content type. The tests of broken exchanges build their
// replies by hand, without that header.
FakeHttpServer::Reply jsonReply(const QByteArray &body)
{
    FakeHttpServer::Reply reply;
    reply.body = body;
    reply.headers = { { "Content-Type", "application/json" } };
    return reply;
}

} // namespace

class TestPosSync : public QObject
{
    Q_OBJECT

private:
    // Hands out a database for a driver and a seed function. It is released after each test and
    // cleared once at the end of the run.
    KeptDatabases databases;
    // Not owned here: it points to what databases.take() returned or to the object held by own,
    // and is set to null before either is let go.
    TestDatabase *database = nullptr;
    // A database of a test's own.
    std::unique_ptr<TestDatabase> own;
    // The printing after a confirmation opens a preview.
    PreviewCloser previews;

    // Needs a "driver" column in the test's data. False means that the skip or failure is already
    // recorded and the caller has to return at once. The functions behind QSKIP and QFAIL are
    // called directly because those macros contain a plain return, which does not compile in a
    // function returning bool.
    bool openSync(bool rows = true)
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        resetTables();
        // With rows the seed is storeSync; without them the lambda stores nothing, and the name
        // "empty" is passed along with it.
        database = rows ? databases.take(driver, storeSync)
                        : databases.take(
                            driver, [] { return true; }, "empty");
        if (!database) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // The engine pointed at the server's sync path, with the query.
    static void point(PosSync &sync, FakeHttpServer &server, const QString &query = QString())
    {
        // The object name shows up again as the prefix of the job monitor's name, which
        // pullAndRefuse() compares. The query is appended as it stands, so it has to bring its own
        // question mark.
        sync.setObjectName(QStringLiteral("Sync"));
        sync.setUrl(server.url(QStringLiteral("/sync")) + query);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Document *>();
        // The clock is set to the day of the seeded shifts and documents. confirmations() compares
        // a stored time stamp with Clock::now() to the second, which needs a time that does not
        // run on.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(8, 30)));
    }
    void cleanup()
    {
        // The engine's tables are reset first, while the database is still there; then the plain
        // pointer is cleared, and after that the owners let go of what it pointed to.
        resetTables();
        database = nullptr;
        own.reset();
        databases.release();
    }
    void cleanupTestCase() { databases.clear(); }

    void queryMembers_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QJsonObject>("members");
        // A piece counts when it has exactly one equals sign: "a=1" is kept and "d=" is kept with
        // an empty value, while "b" has no sign and "c=2=3" has two, so both are dropped.
        QTest::newRow("pieces") << QStringLiteral("http://h/s.php?a=1&b&c=2=3&d=")
                                << QJsonObject { { QStringLiteral("a"), QStringLiteral("1") },
                                                 { QStringLiteral("d"), QString() } };
        QTest::newRow("no query") << QStringLiteral("http://h/s.php") << QJsonObject();
        // A second question mark voids the whole query, including the "a=1" that stands before it.
        QTest::newRow("two marks") << QStringLiteral("http://h/s.php?a=1?b=2") << QJsonObject();
        QTest::newRow("default") << QStringLiteral("http://localhost/morvant/sync.php?id=1&XDEBUG_SESSION_START=x")
                                 << QJsonObject { { QStringLiteral("id"), QStringLiteral("1") },
                                                  { QStringLiteral("XDEBUG_SESSION_START"), QStringLiteral("x") } };
    }
    void queryMembers()
    {
        QFETCH(QString, url);
        QFETCH(QJsonObject, members);
        QCOMPARE(PosSync::queryMembers(url), members);
    }

    void body()
    {
        // The text mixes letters outside ASCII with a plus, an ampersand and a percent sign, which
        // have a meaning of their own in a form body and would come out changed if they were sent
        // bare.
        QJsonObject request { { QStringLiteral("command"), QStringLiteral("push") },
                              { QStringLiteral("name"), QStringLiteral("Čaša i tanjir +382 & 100%") } };
        const QByteArray body = PosSync::requestBody(request);
        // %7B%0A is an opening brace followed by a line break, so the JSON is written in its
        // indented form.
        QVERIFY(body.startsWith("json=%7B%0A"));
        // Indentation and the space in the text go as they are; UTF-8 and the form's own signs encoded.
        QVERIFY(body.contains("    %22name%22: %22%C4%8Ca%C5%A1a i tanjir %2B382 %26 100%25%22"));
        // Decoding has to give back the same object, which shows that nothing was lost or encoded
        // twice.
        QCOMPARE(requestOf(body), request);
    }

    void envelope_data() { TestDatabase::driverRows(); }
    void envelope()
    {
        if (!openSync())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        // The query mixes pieces that are kept, pieces that are dropped, and two names, login and
        // command, that the request also sets by itself, to show which side wins.
        point(sync, server, QStringLiteral("?a=1&b&c=2=3&d=&login=tajna-7&command=x"));
        LogCapture log;
        sync.pullDocumentJob(QStringLiteral("12a"));
        QCOMPARE(server.requests.size(), 1);
        // A reference into the server's list of requests. It is read before the second job runs,
        // because a list that grows may move its elements.
        const FakeHttpServer::Request &sent = server.requests.first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QJsonObject request = requestOf(sent.body);
        QCOMPARE(request.value(QStringLiteral("a")).toString(), QStringLiteral("1"));
        QVERIFY(request.contains(QStringLiteral("d")) && request.value(QStringLiteral("d")).toString().isEmpty());
        QVERIFY(!request.contains(QStringLiteral("b")) && !request.contains(QStringLiteral("c")));
        // The query's login replaces the shift user's; its command gives way to the request's.
        QCOMPARE(request.value(QStringLiteral("login")).toString(), QStringLiteral("tajna-7"));
        QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("pull"));
        // "12a" is not a number, so the id goes out as 0 instead of stopping the request.
        QCOMPARE(request.value(QStringLiteral("invoice")), QJsonValue(0));
        QVERIFY(!log.text().contains(QStringLiteral("tajna-7")));

        // Without a query login the shift user's row goes, never into the log.
        sync.setUrl(server.url(QStringLiteral("/sync")));
        // The second argument names the member that carries the id; the first call left it out and
        // got "invoice". Here the text "42" has to arrive as the number 42.
        sync.pullDocumentJob(QStringLiteral("42"), QStringLiteral("proinvoice"));
        const QJsonObject second = requestOf(server.requests.last().body);
        QCOMPARE(second.value(QStringLiteral("proinvoice")), QJsonValue(42));
        // Both stored shifts belong to user 1, so the login is that user's row, sent as an object
        // and not as the plain text a query login gives.
        const QJsonObject login = second.value(QStringLiteral("login")).toObject();
        QCOMPARE(login.value(QStringLiteral("username")).toString(), QStringLiteral("ana"));
        QCOMPARE(login.value(QStringLiteral("password_hash")).toString(), hash);
        QVERIFY(!log.text().contains(hash));
        QVERIFY(!log.text().contains(QStringLiteral("json=")));
    }

    // A server certificate the system trusts: the exchange goes over TLS like any other.
    void https()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QSKIP("openssl is needed to make a test certificate");
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support in the network layer");
        QTemporaryDir dir;
        QProcess openssl;
        // Makes a self-signed certificate for the loopback address, valid for two days. The
        // address has to be in subjectAltName because the client compares the certificate with the
        // host it connects to. -nodes leaves the key without a passphrase, so QSslKey can read it
        // as it is, and the elliptic curve type has to match the QSsl::Ec given there.
        openssl.start(QStringLiteral("openssl"),
                      { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                        QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                        QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                        QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") });
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
        QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(certFile.readAll());
        const QSslKey key(keyFile.readAll(), QSsl::Ec);
        QVERIFY(!certificate.isNull() && !key.isNull());
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        // The test certificate takes the place of the whole list of trusted authorities in the
        // default configuration. The old default is kept in a variable, since the setting applies
        // to the whole process and the later tests need it back.
        QSslConfiguration trusting = before;
        trusting.setCaCertificates({ certificate });
        QSslConfiguration::setDefaultConfiguration(trusting);

        resetTables();
        // Opened here and not through openSync(), because this test has no data rows and so no
        // driver to fetch. The object is held by the fixture, which lets cleanup() destroy it even
        // when a check below fails.
        own = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        database = own.get();
        QVERIFY(database->open() && storeSync());
        FakeHttpServer server;
        // Has to come before point(), which copies the server's address as text; the https check
        // below confirms that the scheme followed.
        server.setTls(certificate, key);
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        QVERIFY(sync.url().startsWith(QStringLiteral("https://")));
        const int result = sync.pullCardJob(QStringLiteral("C1"));
        // Put back before the result is compared, because a failed QCOMPARE returns from the
        // function on the spot.
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(result, 0);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.tlsFailures, 0);
        QCOMPARE(requestOf(server.requests.first().body).value(QStringLiteral("command")).toString(),
                 QStringLiteral("pull"));
    }

    void noLogin_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("shift");
        QTest::addColumn<QString>("error"); // empty: the login is sent
        // Each entry is a pair: the first part is a prefix for the row's name, the second the
        // driver that openSync() fetches.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "no shift")
                << driver.second << "none"
                << QStringLiteral("Nije pronadjen korisnik koji vrsi sinhronizaciju (smjena)");
            // Stored after the engine read the users (the default users of a first start): read then.
            QTest::newRow(driver.first + "shift of a user stored later") << driver.second << "later" << QString();
        }
        // A file database does not check the shift's reference to its user.
        QTest::newRow("sqlite: shift of a user the table does not hold")
            << QStringLiteral("QSQLITE") << "unknown"
            << QStringLiteral("Nije pronadjen korisnik za sinhronizaciju\n Možda je potrebno napraviti smjenu?");
    }
    void noLogin()
    {
        QFETCH(QString, shift);
        QFETCH(QString, error);
        // Starts from the empty database, so that PosSync is built while there is neither a user
        // nor a shift. The rows that need them store them afterwards.
        if (!openSync(false))
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        if (shift == QLatin1String("later")) {
            QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO user (id, name, username, password_hash) VALUES "
                                                      "(7, 'Iva', 'iva', '%1')")
                                           .arg(hash)));
            QVERIFY(TestDatabase::exec(
                QStringLiteral("INSERT INTO shift (id, user_id, start) VALUES (1, 7, '2026-12-17 07:00:00')")));
        } else if (shift == QLatin1String("unknown")) {
            QVERIFY(TestDatabase::exec(
                QStringLiteral("INSERT INTO shift (id, user_id, start) VALUES (1, 77, '2026-12-17 07:00:00')")));
        } else {
            // No shift can be read or made; its columns stay known to the later tests.
            QVERIFY(!Record::fields(QStringLiteral("shift")).isEmpty());
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE shift RENAME TO gone")));
        }
        LogCapture log;
        // A missing login does not stop the exchange: the request still goes out and the result is
        // 0. The critical line in the log and the absent member are what tell the cases apart.
        QCOMPARE(sync.pullCardJob(QStringLiteral("C1")), 0);
        QCOMPARE(server.requests.size(), 1);
        const QJsonObject request = requestOf(server.requests.first().body);
        QVERIFY(!request.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(request.value(QStringLiteral("login")).toObject().value(QStringLiteral("username")).toString(),
                     QStringLiteral("iva"));
        } else {
            QVERIFY(!request.contains(QStringLiteral("login")));
            // The expected text may span two lines; section() takes what stands before the first
            // line break and looks for that alone.
            QVERIFY(log.contains(error.section(QLatin1Char('\n'), 0, 0), QtCriticalMsg));
        }
        if (shift == QLatin1String("none"))
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE gone RENAME TO shift")));
    }

    void pushJob_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<int>>("shifts");
        QTest::addColumn<QList<int>>("documents");
        for (const auto &driver : TestDatabase::drivers()) {
            // Shift 2 has a remote_version and document 11 a remote_id, so an ordinary push skips
            // them and a full one takes them. Document 12 is still open and 13 is of a type that
            // is not synchronised, so they are missing from both rows.
            QTest::newRow(driver.first + "unsent") << driver.second << false << QList<int> { 1 } << QList<int> { 10 };
            QTest::newRow(driver.first + "all")
                << driver.second << true << QList<int> { 1, 2 } << QList<int> { 10, 11 };
        }
    }
    void pushJob()
    {
        QFETCH(bool, all);
        QFETCH(QList<int>, shifts);
        QFETCH(QList<int>, documents);
        if (!openSync() || !storeDocuments())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        // In the pool, on the job's own connection.
        sync.push(all);
        // The arrival of the request says nothing yet about the end of the job, which still has to
        // read the reply. That is why the test waits a second time before it looks at the results.
        // The QTRY macros keep events running while they wait.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
        const QJsonObject request = requestOf(server.requests.first().body);
        QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("push"));
        QCOMPARE(idsOf(request.value(QStringLiteral("shift"))), shifts);
        QCOMPARE(idsOf(request.value(QStringLiteral("document"))), documents);
        QCOMPARE(request.value(QStringLiteral("login")).toObject().value(QStringLiteral("id")).toInt(), 1);
        // The items travel inside the document. The member is present even though no items are
        // stored for these documents.
        QVERIFY(request.value(QStringLiteral("document"))
                    .toArray()
                    .first()
                    .toObject()
                    .contains(QStringLiteral("documentItem")));
        // The reply "{}" confirms nothing, so what was sent is still pending, in the same order.
        QCOMPARE(sync.pendingShiftIds(), shifts);
        QCOMPARE(sync.pendingDocumentIds(), documents);

        // What the server left unconfirmed goes again with the next push.
        sync.push(false);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
        const QJsonObject again = requestOf(server.requests.last().body);
        QCOMPARE(idsOf(again.value(QStringLiteral("shift"))), shifts);
        QCOMPARE(idsOf(again.value(QStringLiteral("document"))), documents);
    }

    void confirmations_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("shifts");
        QTest::addColumn<QList<int>>("documents");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "both confirmed")
                << driver.second
                << QByteArray(R"({"shift":[{"id":1,"remote_id":9}],"document":[{"id":10,"remote_id":7,"number":55}]})")
                << 0 << QList<int>() << QList<int>();
            // A remote_id of 0 together with an error is a refusal: the shift stays pending and
            // the reply counts as failed.
            QTest::newRow(driver.first + "shift failed")
                << driver.second
                << QByteArray(R"({"shift":[{"id":1,"remote_id":0,"error":{"text":"x","query":"q"}}],"document":[]})")
                << 1 << QList<int> { 1 } << QList<int> { 10 };
            // The first entry is applied and takes document 10 off the list; the second finds it
            // no longer pending and makes the result 1. The document is confirmed all the same.
            QTest::newRow(driver.first + "confirmed twice")
                << driver.second << QByteArray(R"({"document":[{"id":10,"remote_id":7},{"id":10,"remote_id":7}]})") << 1
                << QList<int> { 1 } << QList<int>();
            // Shift 2 was sent earlier and is not part of an ordinary push, so a confirmation for
            // it matches nothing pending and is counted as a failure.
            QTest::newRow(driver.first + "not pending")
                << driver.second << QByteArray(R"({"shift":[{"id":2,"remote_id":4}]})") << 1 << QList<int> { 1 }
                << QList<int> { 10 };
            // An error at the top level rules out the rest of the reply: shift 1 stays pending
            // although a confirmation for it is enclosed.
            QTest::newRow(driver.first + "server error")
                << driver.second << QByteArray(R"({"error":{"text":"Odbijeno"},"shift":[{"id":1,"remote_id":9}]})") << 1
                << QList<int> { 1 } << QList<int> { 10 };
        }
    }
    void confirmations()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(QList<int>, shifts);
        QFETCH(QList<int>, documents);
        if (!openSync() || !storeDocuments())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        // Called directly, so it has finished when the next line runs. It fills the pending lists,
        // and the server's empty reply leaves them as they are. The prepared reply is then fed in
        // through simulateResponse() without another exchange.
        sync.pushJob(false);
        QCOMPARE(sync.pendingDocumentIds(), QList<int> { 10 });
        QCOMPARE(sync.simulateResponse(reply, QStringLiteral("push")), result);
        QCOMPARE(sync.pendingShiftIds(), shifts);
        QCOMPARE(sync.pendingDocumentIds(), documents);
        const QVariant remoteVersion
            = TestDatabase::value(QStringLiteral("SELECT remote_version FROM shift WHERE id = 1"));
        // The stored row and the pending list have to agree: remote_version is null exactly as
        // long as shift 1 is still pending.
        QCOMPARE(remoteVersion.isNull(), shifts.contains(1));
        if (!shifts.contains(1)) {
            // What is stored is the local time of the confirmation in seconds; the server's 9 goes
            // into remote_id.
            QCOMPARE(remoteVersion.toLongLong(), Clock::now().toSecsSinceEpoch());
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT remote_id FROM shift WHERE id = 1")).toInt(), 9);
        }
        if (!documents.contains(10))
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT remote_id FROM document WHERE id = 10")).toInt(), 7);
        // The number is checked in the row with result 0, whose reply carries one. In "confirmed
        // twice" the document is confirmed without a number.
        if (result == 0)
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT number FROM document WHERE id = 10")).toInt(), 55);
    }

    // A confirmation that cannot be noted locally keeps the document pending: it is sent again, not lost.
    void confirmationNotStored_data() { TestDatabase::driverRows(); }
    void confirmationNotStored()
    {
        if (!openSync() || !storeDocuments())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        sync.pushJob(false);
        // The columns are known before the table goes, so that the write itself fails.
        QVERIFY(!Record::fields(QStringLiteral("document")).isEmpty());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document RENAME TO document_gone")));
        LogCapture log;
        QCOMPARE(sync.simulateResponse(R"({"document":[{"id":10,"remote_id":7,"number":55}]})", QStringLiteral("push")),
                 1);
        QCOMPARE(sync.pendingDocumentIds(), QList<int> { 10 });
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_gone RENAME TO document")));
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT remote_id FROM document WHERE id = 10")).isNull());
        // The document is still pending from the push above, so the same confirmation succeeds
        // once the table is back, without sending anything again. Had it been dropped from the
        // list, this would give 1, as for an entry that is not pending.
        QCOMPARE(sync.simulateResponse(R"({"document":[{"id":10,"remote_id":7}]})", QStringLiteral("push")), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT remote_id FROM document WHERE id = 10")).toInt(), 7);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("shifts");
        for (const auto &driver : TestDatabase::drivers()) {
            // The shifts are read before the documents. When their query fails, both lists stay
            // empty; when the documents' query fails, shift 1 has already been noted as pending.
            // Renaming document_type is enough to break the second query.
            QTest::newRow(driver.first + "shifts")
                << driver.second << QStringLiteral("shift")
                << QStringLiteral("Greška učitavanja smjena za sinhronizaciju: ") << QList<int>();
            QTest::newRow(driver.first + "documents")
                << driver.second << QStringLiteral("document_type")
                << QStringLiteral("Greška pretrage nesinhronizovanih dokumenata ") << QList<int> { 1 };
        }
    }
    void unreadable()
    {
        QFETCH(QString, table);
        QFETCH(QString, error);
        QFETCH(QList<int>, shifts);
        if (!openSync() || !storeDocuments())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        // The login is read before the tables go, whose columns stay known to the later tests.
        Shift::instance();
        QVERIFY(!Record::fields(table).isEmpty());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
        sync.push();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
        // The start alone is compared, which leaves room for further text after it.
        QVERIFY(sync.lastError().startsWith(error));
        // A failed read ends the job before anything is sent, so the server does not get half of a
        // push.
        QCOMPARE(server.requests.size(), 0);
        QCOMPARE(sync.pendingShiftIds(), shifts);
        QVERIFY(sync.pendingDocumentIds().isEmpty());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(table)));
    }

    void failedExchange_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("kind");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "html") << driver.second << QStringLiteral("html");
            QTest::newRow(driver.first + "silent") << driver.second << QStringLiteral("silent");
            QTest::newRow(driver.first + "no server") << driver.second << QStringLiteral("closed");
        }
    }
    void failedExchange()
    {
        QFETCH(QString, kind);
        if (!openSync() || !storeDocuments())
            return;
        FakeHttpServer server;
        FakeHttpServer::Reply reply;
        // The three kinds are a readable answer that is not JSON, a server that keeps silent, and
        // one that is closed. They all have to end in the same result and the same error text.
        reply.body = "<html>Greska</html>";
        reply.silent = kind == QLatin1String("silent");
        server.route("/sync", reply);
        PosSync sync;
        point(sync, server);
        // Half a second, in milliseconds; it keeps the silent case from holding up the run.
        sync.replyTimeout = 500;
        if (kind == QLatin1String("closed")) {
            // The address is taken while the server is still open and set again after the close,
            // so that the engine calls a port where nobody answers.
            const QString address = server.url(QStringLiteral("/sync"));
            server.close();
            sync.setUrl(address);
        }
        LogCapture log;
        QCOMPARE(sync.pullCardJob(QStringLiteral("C1")), -1);
        QCOMPARE(sync.lastError(), QStringLiteral("Primljeni dokument nije json "));
        // A push in the pool fails the same way and keeps what it read pending.
        QSignalSpy icon(sync.pushIcon, &ActiveIcon::iconChanged);
        sync.push();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
        QCOMPARE(sync.lastError(), QStringLiteral("Primljeni dokument nije json "));
        QCOMPARE(sync.pendingDocumentIds(), QList<int> { 10 });
        QTRY_VERIFY_WITH_TIMEOUT(icon.count() >= 2, 60000);
    }

    // A job waiting on a server that never answers ends when it is cancelled or its owner goes, and what it
    // was sending stays pending.
    void cancelledJobEnds_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("deleted");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "cancelled") << driver.second << false;
            QTest::newRow(driver.first + "owner deleted") << driver.second << true;
        }
    }
    void cancelledJobEnds()
    {
        QFETCH(bool, deleted);
        if (!openSync() || !storeDocuments())
            return;
        FakeHttpServer server;
        FakeHttpServer::Reply reply;
        reply.held = true;
        server.route("/sync", reply);
        // On the heap, so that one of the rows can destroy the engine while its job is still
        // waiting.
        auto sync = std::make_unique<PosSync>();
        point(*sync, server);
        // No bound of its own: only the cancel ends the wait.
        sync->replyTimeout = 0;
        sync->push();
        // The cancel has to hit a job that is waiting for its reply, so the test goes on once the
        // server holds the request.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/sync"), 1, 60000);
        QVERIFY(sync->jobRunning());
        if (deleted) {
            sync.reset();
            // The reply is still held, so the job ended because its owner went and not because an
            // answer came.
            QCOMPARE(server.heldCount("/sync"), 1);
            return;
        }
        sync->cancelJob();
        QVERIFY(sync->waitForJob(20000));
        QCOMPARE(sync->lastError(), QStringLiteral("Sinhronizacija prekinuta"));
        QCOMPARE(sync->pendingDocumentIds(), QList<int> { 10 });
        // A new job runs as before.
        server.release("/sync");
        // A plain answer that is not JSON. Its error text differs from that of the cancelled job,
        // which shows that the second job ran through to the reply and replaced the old error.
        FakeHttpServer::Reply answer;
        answer.body = "<html>Greska</html>";
        server.route("/sync", answer);
        sync->push();
        QVERIFY(sync->waitForJob(20000));
        QCOMPARE(sync->lastError(), QStringLiteral("Primljeni dokument nije json "));
    }

    void timepull_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("asked");
        // The range includes its first hour and excludes its last: with 6 and 10, 06:00 and 09:59
        // ask the question, 05:59 and 10:00 do not. The range 22 to 6 is not taken to run past
        // midnight, so 23:00 asks nothing.
        QTest::newRow("09:59") << QStringLiteral("QSQLITE") << 6 << 10 << QTime(9, 59) << 1;
        QTest::newRow("06:00") << QStringLiteral("QSQLITE") << 6 << 10 << QTime(6, 0) << 1;
        QTest::newRow("10:00") << QStringLiteral("QSQLITE") << 6 << 10 << QTime(10, 0) << 0;
        QTest::newRow("05:59") << QStringLiteral("QSQLITE") << 6 << 10 << QTime(5, 59) << 0;
        QTest::newRow("no wrap") << QStringLiteral("QSQLITE") << 22 << 6 << QTime(23, 0) << 0;
    }
    void timepull()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QTime, time);
        QFETCH(int, asked);
        if (!openSync())
            return;
        FakeHttpServer server;
        PosSync sync;
        point(sync, server);
        ScriptedPrompt prompt;
        prompt.cancel();
        // The clock is moved for this one call and set back before the checks, since a failed
        // check would return and leave the wrong time for the tests that follow.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), time));
        sync.timepull(from, to);
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(8, 30)));
        QCOMPARE(prompt.asked(), asked);
        // A cancelled question sends nothing.
        QCOMPARE(server.requests.size(), 0);
        QVERIFY(!sync.jobRunning());
    }

    void pullAndRefuse_data() { TestDatabase::driverRows(); }
    void pullAndRefuse()
    {
        if (!openSync())
            return;
        FakeHttpServer server;
        // Holding the reply keeps the first job running, so that the later calls are refused for
        // certain and not by luck of timing.
        FakeHttpServer::Reply held = jsonReply("{}");
        held.held = true;
        server.route("/sync", held);
        PosSync sync;
        point(sync, server);
        ScriptedPrompt prompt;
        // An empty answer is enough to accept a question that just asks for confirmation; the job
        // starts after it.
        prompt.answer(QString());
        sync.pull();
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("Sinhronizacija"));
        QCOMPARE(question.okText, QStringLiteral("Sinhronizuj"));
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
        QVERIFY(question.label.contains(QStringLiteral("Da li želite da izvršite punu sinhronizaciju?")));
        QVERIFY(sync.jobRunning());
        QVERIFY(sync.monitor->showForm());
        QCOMPARE(sync.monitor->objectName(), QStringLiteral("Sync: Pull sinhronizacija"));
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/sync"), 1, 60000);

        LogCapture log;
        // Hidden by hand, to see that a refused push brings the form of the running job back up.
        sync.monitor->setShowForm(false);
        sync.push();
        QVERIFY(log.contains(QStringLiteral("Job is allready running"), QtWarningMsg));
        QVERIFY(sync.monitor->showForm());
        // An item has to be chosen, or refreshStock() would warn about the missing item, as its
        // own test shows, and not about the running job.
        sync.remoteStockModel()->setItemId(5);
        sync.refreshStock();
        // One warning from the push and one from the stock check. Neither of them asked the user
        // anything, so the count of questions stays at 1.
        QCOMPARE(log.count(QStringLiteral("Job is allready running")), 2);
        QCOMPARE(prompt.asked(), 1);

        server.release("/sync");
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
        // The refused calls were dropped, not queued: after the release the full synchronisation
        // is still the single request.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(requestOf(server.requests.first().body).value(QStringLiteral("command")).toString(),
                 QStringLiteral("clone"));
    }

    void refreshStock_data() { TestDatabase::driverRows(); }
    void refreshStock()
    {
        if (!openSync())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply("{}"));
        PosSync sync;
        point(sync, server);
        LogCapture log;
        // No item has been set yet, so the call ends with a warning and starts no job.
        sync.refreshStock();
        QVERIFY(log.contains(QStringLiteral("Nije odabran artikal za provjeru zaliha"), QtWarningMsg));
        QVERIFY(!sync.jobRunning());
        QCOMPARE(server.requests.size(), 0);

        QSignalSpy loading(sync.remoteStockModel(), &RemoteStockModel::loading);
        QSignalSpy success(sync.remoteStockModel(), &RemoteStockModel::success);
        sync.remoteStockModel()->setItemId(5);
        sync.refreshStock();
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 60000);
        QCOMPARE(loading.count(), 1);
        // The item id is sent inside an array, even when it is a single one.
        QCOMPARE(requestOf(server.requests.first().body).value(QStringLiteral("item_stock")).toArray(),
                 QJsonArray { 5 });
    }

    void closeSale_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("confirmation");
        // 1 means that the print is requested, 0 that it goes on waiting for a number, and -1 that
        // no push starts at all.
        QTest::addColumn<int>("printed");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "number comes") << driver.second << 1 << QByteArray(R"(,"number":55)") << 1;
            QTest::newRow(driver.first + "no number") << driver.second << 1 << QByteArray() << 0;
            QTest::newRow(driver.first + "not synchronised") << driver.second << 2 << QByteArray() << -1;
        }
    }
    void closeSale()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, confirmation);
        QFETCH(int, printed);
        if (!openSync())
            return;
        FakeHttpServer server;
        // The answer is built from the request, because the id of the sale is not known until it
        // has been stored. The confirmation text is spliced in after remote_id: for document 1
        // with a number the entry reads {"id":1,"remote_id":7,"number":55}. A request without
        // documents gets an empty object.
        server.route("/sync", [&](const FakeHttpServer::Request &request) {
            const QList<int> ids = idsOf(requestOf(request.body).value(QStringLiteral("document")));
            QByteArray body = "{}";
            if (!ids.isEmpty())
                body = R"({"document":[{"id":)" + QByteArray::number(ids.first()) + R"(,"remote_id":7)" + confirmation
                    + "}]}";
            return jsonReply(body);
        });
        PosSync sync;
        point(sync, server);
        Document *sale = sync.document();
        sale->setTypeId(type);
        // Connected before the sale is completed, so that no print request can slip by.
        QSignalSpy print(&sync, &PosCore::doPrintDocumentId);
        QVERIFY(sync.completeCurrentDocument());
        // storeDocuments() is not run in this test, so the highest id is taken to be that of the
        // sale just completed.
        const int id = TestDatabase::value(QStringLiteral("SELECT MAX(id) FROM document")).toInt();
        if (printed < 0) {
            // No push, no print waiting.
            QVERIFY(!sync.jobRunning());
            QCOMPARE(sync.autoPrintId(), 0);
            // A push asked for now is the first and only one the server gets.
            LogCapture log;
            sync.push();
            QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
            QVERIFY2(!log.contains(QStringLiteral("Job is allready running")), qPrintable(log.text()));
            QCOMPARE(server.requests.size(), 1);
            QCOMPARE(print.count(), 0);
            return;
        }
        // The document is remembered as waiting for its print until the server's confirmation
        // brings a number.
        QCOMPARE(sync.autoPrintId(), id);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!sync.jobRunning(), 60000);
        QCOMPARE(idsOf(requestOf(server.requests.first().body).value(QStringLiteral("document"))), QList<int> { id });
        if (printed) {
            // The signal may arrive after the job has ended, so it is waited for. Once it has
            // come, the waiting id is back to 0.
            QTRY_COMPARE_WITH_TIMEOUT(print.count(), 1, 60000);
            QCOMPARE(print.first(), (QList<QVariant> { id, true, false }));
            QCOMPARE(sync.autoPrintId(), 0);
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT number FROM document WHERE id = %1").arg(id)).toInt(),
                     55);
        } else {
            // The confirmations were applied in the job that ended: no print came of them.
            QCOMPARE(print.count(), 0);
            // A confirmation without a number does not clear the wait; the id stays for a later
            // one.
            QCOMPARE(sync.autoPrintId(), id);
        }
    }

    void autoPrintNumbered_data() { TestDatabase::driverRows(); }
    void autoPrintNumbered()
    {
        if (!openSync())
            return;
        PosSync sync;
        Document numbered;
        numbered.setId(31);
        numbered.insert(QStringLiteral("number"), 4);
        Document unnumbered;
        unnumbered.setId(32);
        // The document without a number goes first and leaves its id waiting, so that the call
        // with the numbered one has something to clear. No server is set up, as neither call needs
        // a reply here.
        sync.autoPrintDocument(&unnumbered);
        QCOMPARE(sync.autoPrintId(), 32);
        LogCapture log;
        sync.autoPrintDocument(&numbered);
        QCOMPARE(sync.autoPrintId(), 0);
        QVERIFY(!log.text().contains(QStringLiteral("pokusaj stampe zakazan")));
    }

    void discount_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("requests");
        for (const auto &driver : TestDatabase::drivers()) {
            // A discount without a reference is accepted without asking the server. With one, a
            // reply free of errors accepts it, while an error or an unreadable reply refuses it: a
            // check that could not be made does not count as passed.
            QTest::newRow(driver.first + "no reference") << driver.second << QString() << QByteArray("{}") << true << 0;
            QTest::newRow(driver.first + "checked")
                << driver.second << QStringLiteral("Kupon") << QByteArray("{}") << true << 1;
            QTest::newRow(driver.first + "refused") << driver.second << QStringLiteral("Kupon")
                                                    << QByteArray(R"({"error":{"text":"Iskoristen"}})") << false << 1;
            QTest::newRow(driver.first + "not json")
                << driver.second << QStringLiteral("Kupon") << QByteArray("Greska") << false << 1;
        }
    }
    void discount()
    {
        QFETCH(QString, reference);
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(int, requests);
        if (!openSync())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply(reply));
        PosSync sync;
        point(sync, server);
        Discount discount;
        discount.insert(QStringLiteral("name"), QStringLiteral("Popust"));
        discount.insert(QStringLiteral("reference"), reference);
        QCOMPARE(sync.checkoutDiscountJob(&discount), accepted);
        QCOMPARE(server.requests.size(), requests);
        if (requests) {
            const QJsonObject request = requestOf(server.requests.first().body);
            QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("checkout"));
            QCOMPARE(request.value(QStringLiteral("discount")).toObject().value(QStringLiteral("reference")).toString(),
                     reference);
        }
    }

    void findCard_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("local");
        for (const auto &driver : TestDatabase::drivers()) {
            // The locally stored card is used when the server reports an error or cannot be
            // understood. A readable reply that brings no card is taken as the answer, and then no
            // card is current even though a local one matches.
            QTest::newRow(driver.first + "error reply")
                << driver.second << QByteArray(R"({"card":{"error":{"text":"Nema"}}})") << true;
            QTest::newRow(driver.first + "unreadable") << driver.second << QByteArray("<html>") << true;
            QTest::newRow(driver.first + "no card") << driver.second << QByteArray("{}") << false;
        }
    }
    void findCard()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, local);
        if (!openSync())
            return;
        // The card's vendor_id refers to this subject, so the subject goes in first.
        QVERIFY(
            TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (1, 'Firma', 'company')")));
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO card (id, vendor_id, code, type, name) VALUES (3, 1, 'C1', 'barcode', 'Lokalna')")));
        FakeHttpServer server;
        server.route("/sync", jsonReply(reply));
        PosSync sync;
        point(sync, server);
        sync.findCard(QStringLiteral("C1"));
        QCOMPARE(server.requests.size(), 1);
        const QJsonObject card = requestOf(server.requests.first().body).value(QStringLiteral("card")).toObject();
        QCOMPARE(card,
                 (QJsonObject { { QStringLiteral("code"), QStringLiteral("C1") },
                                { QStringLiteral("type"), QStringLiteral("barcode") } }));
        QCOMPARE(sync.currentCard() != nullptr, local);
        if (local)
            QCOMPARE(sync.currentCard()->id(), 3);
    }

    void subject_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        for (const auto &driver : TestDatabase::drivers()) {
            // Any subject without an error in it counts as accepted here; in the other row the
            // error sits inside the subject, not at the top of the reply.
            QTest::newRow(driver.first + "stored") << driver.second << QByteArray(R"({"subject":{"id":70}})") << true;
            QTest::newRow(driver.first + "refused")
                << driver.second << QByteArray(R"({"subject":{"error":{"text":"Postoji"}}})") << false;
        }
    }
    void subject()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        if (!openSync())
            return;
        FakeHttpServer server;
        server.route("/sync", jsonReply(reply));
        PosSync sync;
        point(sync, server);
        Subject partner;
        // The plus sign has to come through the form body unchanged, which the comparison of the
        // received name confirms.
        partner.insert(QStringLiteral("name"), QStringLiteral("Kupac +382"));
        QCOMPARE(sync.insertSubject(&partner), accepted);
        const QJsonObject request = requestOf(server.requests.first().body);
        QCOMPARE(request.value(QStringLiteral("subject")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Kupac +382"));
        // Not stored locally: the server's answer brings the partner.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject WHERE name = 'Kupac +382'")).toInt(),
                 0);
        // The text of the error nested in the subject becomes the engine's last error as it
        // stands.
        if (!accepted)
            QCOMPARE(sync.lastError(), QStringLiteral("Postoji"));
    }
};

QTEST_MAIN(TestPosSync)
#include "tst_possync.moc"
