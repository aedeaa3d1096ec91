/*
 * Follows files from a watched folder through the upload queue to a loopback HTTP server and on
 * into an archive folder. The watcher reports files, the uploader queues them and posts them one
 * at a time, and a file that was accepted is moved with a time stamp in its name. Uploads run in
 * the event loop, so the tests wait for ready(), which comes once when the queue has run empty and
 * not once for each file. The folders and the fixed clock are set up anew by init().
 */
#include "network/fileuploader.h"
#include "network/webreader.h"

#include "core/clock.h"
#include "gui/filesystemwatcher.h"
#include "registry/objectmodel.h"

#include "fakehttpserver.h"
#include "logcapture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// True only when the file could be opened and all bytes were taken. An existing file is truncated,
// and the file is closed on return, before a caller lets the watcher look.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Gives one entry for each request, in order of arrival; a request without a file name gives a
// null string, so positions still match the requests.
QStringList uploadedNames(const FakeHttpServer &server)
{
    QStringList names;
    for (const FakeHttpServer::Request &request : server.requests) {
        const int at = request.body.indexOf("filename=\"");
        // The searched text is 10 characters long. With a match at 50 and the closing quote at 65,
        // the name starts at 60 and has 65 - 50 - 10 = 5 characters, as in "c.txt".
        names.append(at < 0
                         ? QString()
                         : QString::fromUtf8(request.body.mid(at + 10, request.body.indexOf('"', at + 10) - at - 10)));
    }
    return names;
}

} // namespace

class TestFileUploader : public QObject
{
    Q_OBJECT

private:
    // Replaced in init(), which deletes the previous folder with its contents, so no file of one
    // test is seen by the next.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_in;
    QString m_archive;

    // An uploader configured as the loader would: its parts' properties through their attached names.
    void configure(FileUploader &uploader, const QString &url)
    {
        uploader.setObjectName(QStringLiteral("uploader"));
        ObjectModel *model = ObjectModel::instance();
        QVERIFY(model->loadProperty(&uploader, QStringLiteral("uploadUrl"), url));
        // The prefix before "::" names the attached part that owns the property; "uploadUrl" above
        // has none because it belongs to the uploader itself.
        QVERIFY(model->loadProperty(&uploader, QStringLiteral("FileSystemWatcher::watchPath"), m_in));
        QVERIFY(model->loadProperty(&uploader, QStringLiteral("FileSystemWatcher::movePath"), m_archive));
        QVERIFY(model->loadProperty(&uploader, QStringLiteral("FileSystemWatcher::actionDelay"), 0));
        QVERIFY(model->loadProperty(&uploader, QStringLiteral("WebReader::timeout"), 20000));
    }

    // Each file contains its own name, so a request body can be matched to the file it came from.
    void dropFiles()
    {
        for (const char *name : { "a.txt", "b.txt", "c.txt" })
            QVERIFY(writeFile(m_in + QLatin1Char('/') + QLatin1String(name), QByteArray("racun ") + name));
    }

    // Sorted by name, so that the results can be compared with fixed lists whatever order the file
    // system returns.
    QStringList files(const QString &dir) const { return QDir(dir).entryList(QDir::Files, QDir::Name); }

private slots:
    void init()
    {
        // Archived names carry this moment down to the millisecond: 04:05:06.789 on 17 December
        // 2026 becomes 20261217040506789. The single-digit parts show that zeros are padded in.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(4, 5, 6, 789)));
        m_dir.reset(new QTemporaryDir);
        m_in = m_dir->filePath(QStringLiteral("in"));
        m_archive = m_dir->filePath(QStringLiteral("archive"));
        QVERIFY(QDir().mkpath(m_in) && QDir().mkpath(m_archive));
    }
    void cleanup() { Clock::reset(); }

    void threeFilesUploadedAndArchived()
    {
        FakeHttpServer server;
        server.route("/upload", 200, "ok");
        FileUploader uploader;
        configure(uploader, server.url(QStringLiteral("/upload")));
        QCOMPARE(uploader.as(QStringLiteral("WebReader")), uploader.webReader());
        QSignalSpy queued(&uploader, &FileUploader::queuedChanged);
        QSignalSpy ready(&uploader, &FileUploader::ready);
        QSignalSpy uploaded(&uploader, &FileUploader::fileUploaded);

        dropFiles();
        // Calls the search directly, so the test does not depend on when the watcher would notice
        // the files by itself.
        uploader.watcher()->findFiles();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 60000);
        QCOMPARE(uploaded.size(), 3);
        // The signal tells of growth alone: it came with 1, 2 and 3, and not while the queue went
        // back down to 0.
        QCOMPARE(queued.size(), 3);
        QCOMPARE(queued.at(0).at(0).toInt(), 1);
        QCOMPARE(queued.at(1).at(0).toInt(), 2);
        QCOMPARE(queued.at(2).at(0).toInt(), 3);
        QCOMPARE(uploader.queued(), 0);

        // One file per request, greatest path first, each in the form part "file".
        QCOMPARE(uploadedNames(server), QStringList({ "c.txt", "b.txt", "a.txt" }));
        for (const FakeHttpServer::Request &request : server.requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
            QVERIFY(request.body.contains("name=\"file\""));
        }
        QVERIFY(server.requests.at(0).body.contains("racun c.txt"));

        QVERIFY(files(m_in).isEmpty());
        // The stamp goes between base name and suffix, so the files keep their type.
        QCOMPARE(files(m_archive),
                 QStringList({ "a.20261217040506789.txt", "b.20261217040506789.txt", "c.20261217040506789.txt" }));
        // Forgotten by the watcher: a new file of the same name is reported again.
        QSignalSpy reported(uploader.watcher(), &FileSystemWatcher::fileReady);
        QVERIFY(writeFile(m_in + QStringLiteral("/a.txt"), "nova"));
        uploader.watcher()->findFiles();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 60000);
        QCOMPARE(reported.size(), 1);
        // Three uploads from the first round and one for the new file; nothing was sent twice.
        QCOMPARE(server.requests.size(), 4);
    }

    void failedUploadDropsTheFileAndGoesOn()
    {
        FakeHttpServer server;
        int calls = 0;
        server.route("/upload", [&calls](const FakeHttpServer::Request &) {
            FakeHttpServer::Reply reply;
            // The first request gets the error. As the greatest path goes first, that is c.txt,
            // while b.txt and a.txt succeed.
            reply.status = ++calls == 1 ? 500 : 200;
            return reply;
        });
        FileUploader uploader;
        configure(uploader, server.url(QStringLiteral("/upload")));
        QSignalSpy ready(&uploader, &FileUploader::ready);
        QSignalSpy uploaded(&uploader, &FileUploader::fileUploaded);
        LogCapture log;

        dropFiles();
        uploader.watcher()->findFiles();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 60000);
        // Three requests for three files: the failed one is not tried again, and ready() still
        // arrives after the last.
        QCOMPARE(server.requests.size(), 3);
        QCOMPARE(uploaded.size(), 2);
        QCOMPARE(log.count(QStringLiteral("while uploading file ") + m_in + QStringLiteral("/c.txt"), QtCriticalMsg),
                 1);
        // The failed file stays where it was, and the watcher does not hand it over again.
        QCOMPARE(files(m_in), QStringList({ "c.txt" }));
        QCOMPARE(files(m_archive).size(), 2);
        // Unlike an archived file, which the watcher forgets, c.txt is still known to it, so a new
        // search queues nothing.
        uploader.watcher()->findFiles();
        QCOMPARE(uploader.queued(), 0);
    }

    void unusableAddressIsAFailedUpload_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        QTest::newRow("nothing listens") << QStringLiteral("http://127.0.0.1:1/upload");
    }

    // An address that cannot be reached ends like a refused upload: ready() arrives,
    // fileUploaded() does not, an error is logged and the file stays in the folder.
    void unusableAddressIsAFailedUpload()
    {
        QFETCH(QString, url);
        FileUploader uploader;
        configure(uploader, url);
        QSignalSpy ready(&uploader, &FileUploader::ready);
        QSignalSpy uploaded(&uploader, &FileUploader::fileUploaded);
        LogCapture log;
        QVERIFY(writeFile(m_in + QStringLiteral("/a.txt"), "x"));
        uploader.watcher()->findFiles();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 60000);
        QCOMPARE(uploaded.size(), 0);
        QVERIFY(log.contains(QStringLiteral("while uploading file"), QtCriticalMsg));
        QCOMPARE(files(m_in), QStringList({ "a.txt" }));
    }

    void fileQueuedOnce()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply held;
        // The server keeps back its answer until release(), which freezes an upload in flight for
        // as long as the test needs.
        held.held = true;
        server.route("/upload", held);
        FileUploader uploader;
        configure(uploader, server.url(QStringLiteral("/upload")));
        QSignalSpy queued(&uploader, &FileUploader::queuedChanged);
        QSignalSpy ready(&uploader, &FileUploader::ready);
        LogCapture log;

        const QFileInfo first(m_in + QStringLiteral("/a.txt"));
        const QFileInfo second(m_in + QStringLiteral("/b.txt"));
        QVERIFY(writeFile(first.absoluteFilePath(), "a") && writeFile(second.absoluteFilePath(), "b"));
        uploader.queueFile(first);
        uploader.queueFile(second);
        // Queueing the same file again gives a warning, no signal and no second entry.
        uploader.queueFile(second);
        // The event loop has not run since the files were queued, so no upload can have finished
        // and both still count.
        QCOMPARE(uploader.queued(), 2);
        QCOMPARE(queued.size(), 2);
        QCOMPARE(log.count(QStringLiteral("allready in queue list"), QtWarningMsg), 1);

        // One upload in flight at a time.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/upload"), 1, 60000);
        server.release("/upload");
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount("/upload"), 1, 60000);
        // The second upload is waiting for its answer, so the queue is not yet done and ready()
        // must not have been sent.
        QCOMPARE(ready.size(), 0);
        server.release("/upload");
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 60000);
        // Two requests for three calls of queueFile(): the duplicate never reached the server.
        QCOMPARE(server.requests.size(), 2);
    }
};

QTEST_MAIN(TestFileUploader)
#include "tst_fileuploader.moc"
