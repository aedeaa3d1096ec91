/*
 * Runs the updater against a loopback server in a private working folder and checks files,
 * database, questions, log and state icon afterwards. A run posts a description of the
 * installation, reads the JSON answer, asks the user, handles the listed items and offers a
 * restart. The update call returns when the run has ended, so results are checked right after it.
 * Each test gets its own folder, database, server and updater from init, and relative paths such
 * as download and backup depend on the working folder set there. User answers are scripted in
 * advance, in question order.
 */
#include "network/updater.h"

#include "core/clock.h"
#include "core/jobmonitor.h"
#include "fakehttpserver.h"
#include "gui/activeicon.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrlQuery>

namespace {

// Relative file addresses resolve against this, so files/tool means /morvant/files/tool while
// /tool means the server's root.
const QByteArray endpoint = "/morvant/update.php";
const QByteArray oldContent = "old tool\n";
const QByteArray newContent = "#!/bin/sh\necho new\n";

QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds one file entry of the server's answer: the target path inside the working folder, where
// to fetch it and the digest it must have.
QJsonObject fileItem(const QString &file, const QString &url, const QString &digest)
{
    return { { "type", "file" }, { "file", file }, { "url", url }, { "sha256", digest } };
}

// A missing file reads as empty, which still fails a comparison with the expected content, since
// neither test content is empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One size and one pixel format for both sides, because images of different formats do not compare
// as equal.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// What the state icon shows after the state slot, drawn by an icon of its own.
QImage stateLook(void (ActiveIcon::*state)())
{
    // Starts from the same gear picture as the updater's icon, so that only the state slot makes a
    // difference.
    ActiveIcon reference;
    reference.setIcon(QIcon(QStringLiteral(":/RES/gear.png")));
    (reference.*state)();
    return picture(reference.icon());
}

} // namespace

// An update run against a loopback update server, in a working folder of its own.
class TestUpdater : public QObject
{
    Q_OBJECT

private:
    QString m_previous;
    QTemporaryDir *m_work = nullptr;
    TestDatabase *m_database = nullptr;
    FakeHttpServer *m_server = nullptr;
    Updater *m_updater = nullptr;

    void answer(const QJsonObject &object) { m_server->route(endpoint, 200, json(object)); }
    int requestsFor(const QByteArray &path) const
    {
        int found = 0;
        for (const FakeHttpServer::Request &request : m_server->requests)
            found += request.path() == path ? 1 : 0;
        return found;
    }
    void writeFile(const QString &path, const QByteArray &data)
    {
        // The target may sit in folders that do not exist yet, such as bin or download.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private slots:
    void initTestCase()
    {
        // The state icons hold still, so that a picture can be compared.
        ActiveIcon probe;
        // The timer is a static member shared by the icons, so this stop does not end with the
        // probe.
        ActiveIcon::timer->stop();
    }

    void init()
    {
        m_previous = QDir::currentPath();
        // The working folder sits in a private one, so that a file written above it would be seen here.
        m_work = new QTemporaryDir();
        QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("work")));
        QVERIFY(QDir::setCurrent(m_work->path() + QStringLiteral("/work")));
        m_database = new TestDatabase(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        // The migrations have their own test; here the database is up to date already.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO migration (version, apply_time) VALUES ('20181228111643', 1)")));
        m_server = new FakeHttpServer();
        m_updater = new Updater();
        m_updater->setObjectName(QStringLiteral("updater"));
        m_updater->setUrl(m_server->url(QString::fromLatin1(endpoint)));
        // Fixes the backup prefix: 2026-12-17 04:05:06 becomes 261217040506.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(4, 5, 6)));
    }

    void cleanup()
    {
        Clock::reset();
        // The updater goes before the server and the database it works with.
        delete m_updater;
        delete m_server;
        delete m_database;
        // Leaves the working folder first; deleting the temporary folder while inside it would
        // leave the process in a folder that is gone.
        QDir::setCurrent(m_previous);
        delete m_work;
    }

    void requestDescribesTheInstallation()
    {
        m_updater->setScenario(QStringLiteral("pos"));
        m_updater->setUuid(QStringLiteral("c0ffee"));
        answer({});
        LogCapture log;
        m_updater->update();
        QCOMPARE(requestsFor(endpoint), 1);
        const FakeHttpServer::Request request = m_server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(request.body.startsWith("data={\n"));
        // Skips the 5 characters of data= and parses the rest as JSON.
        const QJsonObject sent = QJsonDocument::fromJson(request.body.mid(5)).object();
        // QJsonObject returns its keys sorted, so the order in the request does not matter. The
        // list is complete: an extra field would fail here.
        QCOMPARE(sent.keys(), QStringList({ "os", "platform", "qt", "scenario", "uuid", "version" }));
        QCOMPARE(sent.value("qt").toInt(), 329473);
        QCOMPARE(sent.value("platform").toString(), QStringLiteral("linux"));
        QCOMPARE(sent.value("os").toString(), QSysInfo::prettyProductName());
        QCOMPARE(sent.value("scenario").toString(), QStringLiteral("pos"));
        QCOMPARE(sent.value("uuid").toString(), QStringLiteral("c0ffee"));
        // The version reported is that of the migration row init inserts.
        QCOMPARE(sent.value("version").toString(), QStringLiteral("20181228111643"));
        // The runtime version goes to the log only; a plain address is warned about.
        QVERIFY(log.contains(QString::fromLatin1(qVersion())));
        QVERIFY(log.contains(QStringLiteral("nije zasticena (http)"), QtWarningMsg));
    }

    void controlKeySendsDevelop()
    {
        m_updater->setScenario(QStringLiteral("pos"));
        QWidget window;
        window.show();
        // The scenario is worked out at each call from the modifier keys held at that moment, so
        // the stored pos comes back after the release.
        QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(m_updater->jsonObjectInit().value("scenario").toString(), QStringLiteral("develop"));
        QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
        QCOMPARE(m_updater->jsonObjectInit().value("scenario").toString(), QStringLiteral("pos"));
    }

    void nothingToUpdate_data()
    {
        QTest::addColumn<QByteArray>("body");
        // A missing update list counts the same as an empty one.
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty list") << QByteArray("{\"update\": [], \"version\": \"1\"}");
    }
    void nothingToUpdate()
    {
        QFETCH(QByteArray, body);
        m_server->route(endpoint, 200, body);
        ScriptedPrompt prompt;
        LogCapture log;
        m_updater->update();
        QVERIFY(log.contains(QStringLiteral("Verzija aplikacije je ažurna"), QtInfoMsg));
        QCOMPARE(prompt.asked(), 0);
        // The download folder is made even when there is nothing to fetch.
        QVERIFY(QDir(QStringLiteral("download")).exists());
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::success));
    }

    void unreadableAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        // The word looked for in the log appears in plain text, inside an address and in a list
        // under password, so the check covers the raw answer as well as the masked fields.
        QTest::newRow("not json") << 200 << QByteArray("<html>lozinka: tajna42</html>") << "json error";
        QTest::newRow("no answer") << 500 << QByteArray() << "json error";
        QTest::newRow("array") << 200 << QByteArray("[{\"url\": \"http://u:tajna42@h/\", \"password\": [\"tajna42\"]}]")
                               << "Error parsing object, array expected";
    }
    void unreadableAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        m_server->route(endpoint, status, body);
        QSignalSpy ended(m_updater->monitor(), &JobMonitor::guiEndProgress);
        LogCapture log;
        m_updater->update();
        QVERIFY(log.contains(line, QtCriticalMsg));
        // What the server answered reaches the log masked by field, or as its length.
        QVERIFY2(!log.text().contains(QStringLiteral("tajna42")), qPrintable(log.text()));
        // A failed parse must still end the progress display once and clear the running flag, or
        // later runs would be refused.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::error));
        QVERIFY(!m_updater->isUpdating());
    }

    void refusedUpdateChangesNothing()
    {
        m_server->route("/morvant/files/tool", 200, newContent);
        answer({ { "update", QJsonArray({ fileItem("tool", "files/tool", sha256(newContent)) }) } });
        ScriptedPrompt prompt;
        prompt.cancel();
        LogCapture log;
        m_updater->update();
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Ažuriranje aplikacije "));
        QCOMPARE(prompt.questions().first().okText, QStringLiteral("Ažuriraj"));
        QCOMPARE(prompt.questions().first().cancelText, QStringLiteral("Odustani"));
        QVERIFY(log.contains(QStringLiteral("Korisnik odbio ažuriranje aplikacije"), QtWarningMsg));
        // The question comes before any download, so a refusal leaves the server without a file
        // request.
        QCOMPARE(requestsFor("/morvant/files/tool"), 0);
        QVERIFY(!QFile::exists(QStringLiteral("tool")));
        // A refusal counts as a normal end, so the icon shows success.
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::success));
    }

    void goodFileIsInstalledAndTheOldOneKept()
    {
        writeFile(QStringLiteral("bin/tool"), oldContent);
        m_server->route("/morvant/files/tool", 200, newContent);
        // The digest is given in capitals, so the comparison must ignore case.
        QJsonObject item = fileItem("bin/tool", "files/tool", sha256(newContent).toUpper());
        // The key's presence is enough to make the file executable: the value here is false, yet
        // the permission is expected below.
        item.insert("executable", false);
        answer({ { "update", QJsonArray({ item }) } });
        ScriptedPrompt prompt;
        // The first question, whether to update, is accepted; the second, the restart, is refused,
        // so the test process goes on.
        prompt.answer(QString()).cancel();
        LogCapture log;
        m_updater->update();
        // The relative address is a sibling of the endpoint.
        QCOMPARE(requestsFor("/morvant/files/tool"), 1);
        QCOMPARE(readAll(QStringLiteral("bin/tool")), newContent);
        QVERIFY(QFile::permissions(QStringLiteral("bin/tool")) & QFileDevice::ExeOther);
        // The copy's name is the time stamp, a dot and the item's path, so bin/tool lands in a
        // folder named 261217040506.bin.
        QCOMPARE(readAll(QStringLiteral("backup/261217040506.bin/tool")), oldContent);
        QVERIFY(!QFile::exists(QStringLiteral("download/bin/tool")));
        QCOMPARE(prompt.asked(), 2);
        QCOMPARE(prompt.questions().at(1).okText, QStringLiteral("Restartuj sada "));
        QCOMPARE(prompt.questions().at(1).cancelText, QStringLiteral("Restartuj kasnije"));
        QVERIFY(log.contains(QStringLiteral("Update completed")));
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::success));
    }

    void newFileIsInstalledWithoutBackup()
    {
        m_server->route("/tool", 200, newContent);
        answer({ { "update", QJsonArray({ fileItem("tool", m_server->url("/tool"), sha256(newContent)) }) } });
        ScriptedPrompt prompt;
        prompt.answer(QString()).cancel();
        LogCapture log;
        m_updater->update();
        // With no old file the backup step warns, but the run goes on and ends in success.
        QVERIFY(log.contains(QStringLiteral("ERROR backing up file"), QtWarningMsg));
        QCOMPARE(readAll(QStringLiteral("tool")), newContent);
        // The item has no executable key, so no execute permission is given.
        QVERIFY(!(QFile::permissions(QStringLiteral("tool")) & QFileDevice::ExeOther));
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::success));
    }

    void uncheckedFileIsNotInstalled_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<QString>("line");
        // The digest can only be checked after the fetch, so a wrong or absent one costs 1
        // download. The rows about the path or the address are refused before fetching and cost 0.
        QTest::newRow("wrong digest") << fileItem("tool", "/tool", sha256("something else")) << 1
                                      << "error downloading ";
        QTest::newRow("no digest") << QJsonObject({ { "type", "file" }, { "file", "tool" }, { "url", "/tool" } }) << 1
                                   << "error downloading ";
        // The request goes to /missing, so the count for /tool is 0.
        QTest::newRow("not found") << fileItem("tool", "/missing", sha256(newContent)) << 0 << "error downloading ";
        QTest::newRow("above the folder")
            << fileItem("../x", "/tool", sha256(newContent)) << 0 << "Fajl van radnog foldera je odbijen";
        // Cleaned up, this path is ../x: one step into bin, then two steps out.
        QTest::newRow("through a folder and up")
            << fileItem("bin/../../x", "/tool", sha256(newContent)) << 0 << "Fajl van radnog foldera je odbijen";
        QTest::newRow("absolute") << fileItem("/tmp/x", "/tool", sha256(newContent)) << 0
                                  << "Fajl van radnog foldera je odbijen";
        QTest::newRow("empty") << fileItem("", "/tool", sha256(newContent)) << 0
                               << "Fajl van radnog foldera je odbijen";
        // The length 5 is needed because the text would otherwise end at the zero character.
        QTest::newRow("zero character in the name")
            << fileItem(QString::fromLatin1("to\0ol", 5), "/tool", sha256(newContent)) << 0
            << "Fajl van radnog foldera je odbijen";
        // Cleaning removes the ./ and leaves :/RES/x, which Qt reads as a path inside the
        // program's resources.
        QTest::newRow("resource path once cleaned")
            << fileItem("./:/RES/x", "/tool", sha256(newContent)) << 0 << "Fajl van radnog foldera je odbijen";
        QTest::newRow("local file address") << fileItem("tool", "file:///etc/hostname", sha256(newContent)) << 0
                                            << "Adresa fajla nije http ni https, fajl je odbijen";
        QTest::newRow("resource address") << fileItem("tool", "qrc:/RES/Cancel.png", sha256(newContent)) << 0
                                          << "Adresa fajla nije http ni https, fajl je odbijen";
    }
    void uncheckedFileIsNotInstalled()
    {
        QFETCH(QJsonObject, item);
        QFETCH(int, downloads);
        QFETCH(QString, line);
        writeFile(QStringLiteral("tool"), oldContent);
        m_server->route("/tool", 200, newContent);
        answer({ { "update", QJsonArray({ item }) } });
        ScriptedPrompt prompt;
        prompt.answer(QString()).cancel();
        LogCapture log;
        m_updater->update();
        QVERIFY(log.contains(line, QtWarningMsg));
        QCOMPARE(requestsFor("/tool"), downloads);
        QCOMPARE(readAll(QStringLiteral("tool")), oldContent);
        // This is where ../x would land, one level above the working folder.
        QVERIFY(!QFile::exists(m_work->path() + QStringLiteral("/x")));
        QVERIFY(QDir(QStringLiteral("backup")).isEmpty());
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::error));
    }

    void leftoverDownloadIsReplaced()
    {
        // A partial file from an interrupted run sits where the new download goes.
        writeFile(QStringLiteral("download/tool"), "half");
        m_server->route("/tool", 200, newContent);
        answer({ { "update", QJsonArray({ fileItem("tool", "/tool", sha256(newContent)) }) } });
        ScriptedPrompt prompt;
        prompt.answer(QString()).cancel();
        LogCapture log;
        m_updater->update();
        QVERIFY(log.contains(QStringLiteral("Brišem zaostali fajl kod prethodnog ažuriranja "), QtWarningMsg));
        QCOMPARE(readAll(QStringLiteral("tool")), newContent);
    }

    void queryAndExecItems()
    {
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE probe (n INTEGER)")));
        Object target;
        ObjectModel::instance()->registerObject(QStringLiteral("/probe"), &target);
        // The first query has no version and runs under the answer's own, 20990101000000. The
        // second names a version already applied, so it is skipped and the table survives. The
        // third is cut at its semicolon into two statements. The exec item calls setId(7) on the
        // object registered as /probe.
        const QJsonArray items({
            QJsonObject({ { "type", "query" }, { "sql", "INSERT INTO probe (n) VALUES (1)" } }),
            QJsonObject({ { "type", "query" }, { "version", "20181228111643" }, { "sql", "DROP TABLE probe" } }),
            QJsonObject({ { "type", "query" },
                          { "version", "20990102000000" },
                          { "delimiter", ";" },
                          { "sql", "INSERT INTO probe (n) VALUES (2);INSERT INTO probe (n) VALUES (3)" } }),
            QJsonObject({ { "type", "exec" }, { "object", "/probe" }, { "method", "setId(7)" } }),
        });
        answer({ { "update", items }, { "version", "20990101000000" } });
        ScriptedPrompt prompt;
        prompt.answer(QString()).cancel();
        LogCapture log;
        m_updater->update();
        QVERIFY(!log.contains(QStringLiteral("Greska izvrsavanja upita ")));
        // 1 + 2 + 3 = 6, so each insert ran once and the drop did not.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT SUM(n) FROM probe")).toInt(), 6);
        QVERIFY(m_updater->isApplied(QStringLiteral("20990101000000")));
        QCOMPARE(target.id(), 7);
        // Without files the run still backs up, copies nothing and offers the restart.
        QCOMPARE(prompt.asked(), 2);
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::success));
    }

    void badItems_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown type") << QJsonObject({ { "type", "reboot" } }) << "Nepoznat update tip ";
        // Neither the item nor the answer gives a version, so the delete must not run and the one
        // migration row stays.
        QTest::newRow("query without version")
            << QJsonObject({ { "type", "query" }, { "sql", "DELETE FROM migration" } }) << "Upit bez verzije";
    }
    void badItems()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QString, line);
        answer({ { "update", QJsonArray({ item }) } });
        ScriptedPrompt prompt;
        prompt.answer(QString()).cancel();
        LogCapture log;
        m_updater->update();
        QVERIFY(log.contains(line, QtWarningMsg));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM migration")).toInt(), 1);
        QCOMPARE(picture(m_updater->stateIcon()->icon()), stateLook(&ActiveIcon::error));
    }

    void secondRunWhileOneRunsIsRefused()
    {
        // The server takes the second run's request while the first waits for its answer.
        LogCapture log;
        // Were the nested call not refused, it would post to this same route and call itself again
        // without end; the request count of 1 shows it sent nothing.
        m_server->route(endpoint, [this](const FakeHttpServer::Request &) {
            m_updater->update();
            FakeHttpServer::Reply reply;
            reply.body = "{}";
            return reply;
        });
        m_updater->update();
        QVERIFY(log.contains(QStringLiteral("Azuriranje je vec u toku"), QtWarningMsg));
        QCOMPARE(requestsFor(endpoint), 1);
        QVERIFY(!m_updater->isUpdating());
        QVERIFY(log.contains(QStringLiteral("Verzija aplikacije je ažurna")));
    }

    void toolBarActionFollowsTheIcon()
    {
        QToolBar *bar = m_updater->getToolBar();
        // Asking twice gives the same bar, so the action is not added twice.
        QCOMPARE(bar, m_updater->getToolBar());
        QCOMPARE(bar->windowTitle(), QStringLiteral("updater"));
        QCOMPARE(bar->actions().size(), 1);
        QAction *action = bar->actions().first();
        QCOMPARE(action->text(), QStringLiteral("Application update"));
        m_updater->stateIcon()->error();
        // The action's icon changes with the state icon, without a new call to getToolBar.
        QCOMPARE(picture(action->icon()), stateLook(&ActiveIcon::error));
        answer({});
        action->trigger();
        QCOMPARE(requestsFor(endpoint), 1);
        // Deleted here, while the updater that made it still exists.
        delete bar;
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
