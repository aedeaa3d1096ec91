/*
 * Checks what a DocumentUploader sends and logs, with a fake HTTP server on the loopback standing
 * in for the service. use() prepares a database holding document 7, configure() writes the
 * server's address to a settings file named by KASA_CONFIG, and only then does a test create the
 * uploader and call it. The server keeps the requests it received, and posted() turns a form body
 * back into JSON for comparison. The database outlives a single test, so a test that spoils it has
 * to drop it before it ends.
 */
#include "fakehttpserver.h"
#include "logcapture.h"
#include "sale/documentuploader.h"
#include "testdatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Each of these signs means something in a form body. Sent unescaped, the field would end at the
// "&" and the JSON would be cut short.
const QString note = QStringLiteral("a&b=c+d%");

// The document the service would read from the form field.
QJsonArray posted(const FakeHttpServer::Request &request)
{
    const QUrlQuery form(QString::fromUtf8(request.body));
    // FullyDecoded turns the percent escapes back into characters. A body that is not a JSON array
    // gives an empty array here, so callers check the size first.
    return QJsonDocument::fromJson(form.queryItemValue(QStringLiteral("jsonpost"), QUrl::FullyDecoded).toUtf8())
        .array();
}

// Going through QVariant accepts an id sent as a number or as text; QJsonValue::toInt() would give
// 0 for text. A missing id also gives 0.
int idOf(const QJsonValue &row)
{
    return row.toObject().value(QStringLiteral("id")).toVariant().toInt();
}

} // namespace

// Documents with their payments and lines posted to the parsing service; the outcome in the log.
class TestDocumentUploader : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and replaced by use() when another driver is asked for.
    std::unique_ptr<TestDatabase> m_database;
    QTemporaryDir m_dir;

    static bool exec(const QString &statement) { return TestDatabase::exec(statement, QSqlDatabase::database()); }

    // Document 7 with two lines and a payment; one database per driver.
    bool use(const QString &driver)
    {
        // The rows of an earlier test are kept in this case, including whatever that test added.
        if (m_database && m_database->driver() == driver)
            return true;
        // The old database goes first. The assignment alone would destroy it only after the new
        // one had been constructed.
        m_database.reset();
        m_database = std::make_unique<TestDatabase>(driver);
        if (!m_database->open())
            return false;
        // The payment below names payment type 1, which is not inserted here. The setting lasts
        // for this MySQL session only.
        if (driver == QLatin1String("QMYSQL") && !exec(QStringLiteral("SET FOREIGN_KEY_CHECKS = 0")))
            return false;
        QSqlQuery insert(QSqlDatabase::database());
        insert.prepare(QStringLiteral("INSERT INTO document (id, issue_date, description, note) VALUES "
                                      "(7, '2024-05-01 10:00:00', ?, ?)"));
        insert.addBindValue(QStringLiteral("Račun ž"));
        insert.addBindValue(note);
        return insert.exec()
            && exec(QStringLiteral("INSERT INTO document_item (id, document_id, description, quantity, price) VALUES "
                                   "(1, 7, 'Kafa', 2, 1.5), (2, 7, 'Voda', 1, 2)"))
            && exec(QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, price) VALUES "
                                   "(4, 7, 1, 0, 5)"));
    }

    // Called before the uploader is created in each test, because the port differs from one fake
    // server to the next.
    void configure(const QString &host)
    {
        const QString path = m_dir.filePath(QStringLiteral("kasa.conf"));
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("DocumentUploader/host"), host);
        // Puts the file on disk before the environment variable points to it.
        settings.sync();
        qputenv("KASA_CONFIG", path.toUtf8());
    }
    void configure(const FakeHttpServer &server) { configure(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())); }

private slots:
    void cleanupTestCase()
    {
        m_database.reset();
        qunsetenv("KASA_CONFIG");
    }

    void uploadsDocument_data() { TestDatabase::driverRows(); }
    void uploadsDocument()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));
        FakeHttpServer server;
        server.route(DocumentUploader::path, 200, R"({"id":7,"error":""})");
        configure(server);

        LogCapture log;
        DocumentUploader uploader;
        uploader.uploadDocument(7);
        // Nothing waits between the call and this check, so the test relies on uploadDocument()
        // returning only after the request has arrived.
        QCOMPARE(server.requests.size(), 1);
        const FakeHttpServer::Request request = server.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QByteArray("/pos/parsedocs"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(request.body.startsWith("jsonpost="));

        const QJsonArray documents = posted(request);
        QCOMPARE(documents.size(), 1);
        const QJsonObject document = documents.first().toObject();
        QCOMPARE(idOf(document), 7);
        // Equal only if the escaping and the decoding cancel out for all the special signs in the
        // note.
        QCOMPARE(document.value(QStringLiteral("note")).toString(), note);
        QCOMPARE(document.value(QStringLiteral("description")).toString(), QStringLiteral("Račun ž"));
        const QJsonArray items = document.value(QStringLiteral("document_item")).toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("description")).toString(), QStringLiteral("Kafa"));
        const QJsonArray payments = document.value(QStringLiteral("payment")).toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.at(0).toObject().value(QStringLiteral("price")).toVariant().toDouble(), 5.0);

        // On success both the posted form and the answer are logged, at debug level.
        QVERIFY(log.contains(QStringLiteral("jsonpost="), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral(R"({"id":7,"error":""})"), QtDebugMsg));
        QCOMPARE(log.count(QStringLiteral("DocumentUploader"), QtCriticalMsg), 0);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("success mark") << 200 << QByteArray(R"({"error":""})") << false << true;
        QTest::newRow("error text") << 200 << QByteArray(R"({"error":"Neispravan dokument"})") << false << false;
        QTest::newRow("no mark") << 200 << QByteArray("OK") << false << false;
        // Valid JSON with an empty error, yet refused: the mark is matched as text, so the space
        // after the colon matters.
        QTest::newRow("spaced mark") << 200 << QByteArray(R"({"error": ""})") << false << false;
        // The mark counts only together with a good status.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":""})") << false << false;
        QTest::newRow("silent server") << 200 << QByteArray() << true << false;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(bool, accepted);
        QVERIFY(use(QStringLiteral("QSQLITE")));
        FakeHttpServer server;
        FakeHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.silent = silent;
        server.route(DocumentUploader::path, reply);
        configure(server);

        LogCapture log;
        DocumentUploader uploader;
        // Keeps the "silent server" row short, as that one ends by the timeout.
        uploader.setTimeout(300);
        // A QPointer turns null when its object is deleted, which lets the end of the test see the
        // release.
        QPointer<QNetworkReply> last;
        connect(&uploader, &WebReader::replyFinished, this, [&last](QNetworkReply *finished) { last = finished; });
        uploader.uploadDocument(7);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(log.count(QStringLiteral("DocumentUploader"), QtCriticalMsg), accepted ? 0 : 1);
        // The silent row has no body to look for. In the others an accepted answer is logged as
        // debug, a refused one as critical.
        if (!body.isEmpty())
            QCOMPARE(log.contains(QString::fromUtf8(body), accepted ? QtDebugMsg : QtCriticalMsg), true);
        // The reply is released.
        QVERIFY(last);
        // The wait runs the event loop, which a deferred deletion needs to take place.
        QTRY_VERIFY_WITH_TIMEOUT(!last, 60000);
    }

    void noServer()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        quint16 port = 0;
        {
            // The server lives just long enough to be given a port. After the block nobody listens
            // there, so the connection is refused.
            FakeHttpServer gone;
            port = gone.serverPort();
        }
        configure(QStringLiteral("127.0.0.1:%1").arg(port));
        LogCapture log;
        DocumentUploader uploader;
        uploader.uploadDocument(7);
        QCOMPARE(log.count(QStringLiteral("DocumentUploader"), QtCriticalMsg), 1);
        QVERIFY(log.contains(QStringLiteral("refused"), QtCriticalMsg));
    }

    // A lost database connection leaves the stored document as it was and is logged; the post still happens.
    void droppedConnection()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        FakeHttpServer server;
        server.route(DocumentUploader::path, 200, R"({"error":"prazan dokument"})");
        configure(server);
        LogCapture log;
        DocumentUploader uploader;
        QSqlDatabase::database().close();
        uploader.uploadDocument(7);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(posted(server.requests.first()).size(), 0);
        // One entry is for the refused answer, as in answers(); the lost connection has to add at
        // least one more.
        QVERIFY(log.count(QString(), QtCriticalMsg) >= 2);
        // use() would keep the closed database because the driver is the same, so it is dropped
        // before a new one is built.
        m_database.reset();
        QVERIFY(use(QStringLiteral("QSQLITE")));
    }

    void postsTheBatch_data() { TestDatabase::driverRows(); }
    void postsTheBatch()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));
        QSqlDatabase db = QSqlDatabase::database();
        // One transaction spares a commit for each of the 1002 inserts.
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO document (id, issue_date) VALUES (?, '2024-05-01')")));
        // The batch covers 7100 to 8099. The rows 7099 and 8100 lie just outside it and show that
        // neither end is overstepped.
        for (int id = 7099; id <= 8100; ++id) {
            insert.addBindValue(id);
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());

        FakeHttpServer server;
        server.route(DocumentUploader::path, 200, R"({"error":""})");
        configure(server);
        DocumentUploader uploader;
        // The argument does not reach the server: the requests checked below carry the documents
        // from the database.
        uploader.postJson(QByteArray("ignored"));
        QCOMPARE(server.requests.size(), 1000);
        for (int i = 0; i < server.requests.size(); ++i) {
            const QJsonArray documents = posted(server.requests.at(i));
            QCOMPARE(documents.size(), 1);
            // One document per request in rising order of id, so request 0 holds 7100 and request
            // 999 holds 8099.
            QCOMPARE(idOf(documents.first()), 7100 + i);
        }
        QCOMPARE(idOf(posted(server.requests.last()).first()), 8099);
        // Drops the extra documents, so that a later use() of this driver starts with document 7
        // alone.
        m_database.reset();
    }
};

QTEST_MAIN(TestDocumentUploader)
#include "tst_documentuploader.moc"
