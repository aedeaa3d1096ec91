/*
 * Drives FileSystemWatcher with a settable clock, so that waiting for a file to settle takes no
 * real time. findFiles() lists the watched folder and reports a file as detected or updated,
 * processFiles() reports it ready once actionDelay milliseconds have passed since detection, and
 * moveFile() puts it into the archive under a time-stamped name. Tests call these steps by hand
 * where exact times matter; where the event loop runs, the watcher's own timer and folder notices
 * do the work. Each test starts with fresh folders and the clock at kStart.
 */
#include "core/clock.h"
#include "gui/filesystemwatcher.h"
#include "registry/objectmodel.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The fields all differ and go down to the millisecond, so a dropped or swapped part would show in
// a stamp, whose time part reads 010203456.
const QDateTime kStart(QDate(2026, 12, 17), QTime(1, 2, 3, 456));

// Replaces the content of an existing file, as WriteOnly truncates, and counts a short write as a
// failure.
bool writeFile(const QString &path, const QByteArray &data = QByteArray("x"))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// File names in the order the signals came. The first signal argument must be a QFileInfo; its
// folder is left out because it differs from run to run.
QStringList names(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &arguments : spy)
        list.append(arguments.at(0).value<QFileInfo>().fileName());
    return list;
}

} // namespace

class TestFileSystemWatcher : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_in;
    QString m_archive;

    // Moves the test clock only; timers of the event loop still count real time.
    void advance(qint64 msecs) { Clock::setNow(Clock::now().addMSecs(msecs)); }

private slots:
    // Runs before each test function and each data row, so no file or clock shift carries over.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_in = m_dir->filePath(QStringLiteral("in"));
        m_archive = m_dir->filePath(QStringLiteral("archive"));
        QVERIFY(QDir().mkpath(m_in));
        QVERIFY(QDir().mkpath(m_archive));
        Clock::setNow(kStart);
    }

    void cleanup()
    {
        // Clock is static state that outlives a test, so the running clock is given back here.
        Clock::reset();
        // Deletes the folders; the watcher was local to the test and is gone by now.
        m_dir.reset();
    }

    void properties()
    {
        FileSystemWatcher watcher;
        QCOMPARE(watcher.actionDelay(), 100);
        QCOMPARE(watcher.watchPath(), QString());
        QCOMPARE(watcher.movePath(), QString());
        QCOMPARE(watcher.filter(), QString());
        QSignalSpy watch(&watcher, &FileSystemWatcher::watchPathChanged);
        watcher.setWatchPath(m_in);
        watcher.setWatchPath(m_in);
        // The second call with the same path changes nothing and must not signal.
        QCOMPARE(watch.count(), 1);
        QCOMPARE(watcher.directories(), QStringList(m_in));
        watcher.setWatchPath(m_archive);
        // The old folder is dropped, not kept beside the new one.
        QCOMPARE(watcher.directories(), QStringList(m_archive));
        QSignalSpy delay(&watcher, &FileSystemWatcher::actionDelayChanged);
        // 100 is already the value, so only the change to 250 signals.
        watcher.setActionDelay(100);
        watcher.setActionDelay(250);
        QCOMPARE(delay.count(), 1);
    }

    // Two new files settle in one check, the greater path first, and go to the archive under stamped names.
    void twoFilesReportedOnceAndMoved()
    {
        FileSystemWatcher watcher;
        watcher.setObjectName(QStringLiteral("ulaz"));
        watcher.setWatchPath(m_in);
        watcher.setMovePath(m_archive);
        QSignalSpy detected(&watcher, &FileSystemWatcher::fileDetected);
        QSignalSpy ready(&watcher, &FileSystemWatcher::fileReady);
        QVERIFY(writeFile(m_in + QStringLiteral("/a.txt")));
        QVERIFY(writeFile(m_in + QStringLiteral("/b.txt")));

        watcher.findFiles();
        QCOMPARE(detected.count(), 2);
        // Detection only starts the wait; at age 0 no file is ready.
        QCOMPARE(ready.count(), 0);
        // A file seen this millisecond must not make a check at 0 ms.
        auto *timer = watcher.findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 1);

        // One millisecond short of the default delay of 100: nothing is ready, and the interval
        // equals the 99 ms passed.
        advance(99);
        watcher.processFiles();
        QCOMPARE(ready.count(), 0);
        QCOMPARE(timer->interval(), 99);

        advance(1);
        LogCapture log;
        watcher.processFiles();
        QCOMPARE(names(ready), QStringList({ QStringLiteral("b.txt"), QStringLiteral("a.txt") }));
        QCOMPARE(log.count(QStringLiteral("File ready ")), 2);
        QCOMPARE(timer->interval(), 100); // known files keep being checked

        // The folder changes again, files are rewritten: no second report.
        QVERIFY(writeFile(m_in + QStringLiteral("/a.txt"), "novo"));
        QVERIFY(writeFile(m_in + QStringLiteral("/c.tmp")));
        QSignalSpy updated(&watcher, &FileSystemWatcher::fileUpdated);
        watcher.findFiles();
        // c.tmp was first seen 100 ms after kStart and is 500 ms old after this step. The check
        // itself comes from the watcher's timer, which fires while the next macro runs the event
        // loop.
        advance(500);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, 60000);
        QCOMPARE(names(ready).last(), QStringLiteral("c.tmp"));
        QCOMPARE(detected.count(), 3);
        // A lower bound, because the event loop may also deliver folder notices that list the
        // files again.
        QVERIFY(updated.count() >= 2);

        // The stamps follow the test clock: 3.456 s plus 99 + 1 + 500 ms gives 4.056 s, the 04056
        // at the end of each stamp.
        for (const QList<QVariant> &arguments : ready)
            QVERIFY(watcher.moveFile(arguments.at(0).value<QFileInfo>()));
        QCOMPARE(QDir(m_in).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(m_archive).entryList(QDir::Files, QDir::Name),
                 QStringList({ QStringLiteral("a.20261217010204056.txt"), QStringLiteral("b.20261217010204056.txt"),
                               QStringLiteral("c.20261217010204056.tmp") }));
    }

    void updateDoesNotPostpone()
    {
        FileSystemWatcher watcher;
        watcher.setWatchPath(m_in);
        QSignalSpy detected(&watcher, &FileSystemWatcher::fileDetected);
        QSignalSpy updated(&watcher, &FileSystemWatcher::fileUpdated);
        QSignalSpy ready(&watcher, &FileSystemWatcher::fileReady);
        QVERIFY(writeFile(m_in + QStringLiteral("/r.json")));
        watcher.findFiles();
        advance(60);
        // The second listing reports an update but keeps the time the file was first seen. It is
        // ready at 60 + 40 = 100 ms, where a restarted wait would have lasted until 160.
        watcher.findFiles();
        QCOMPARE(detected.count(), 1);
        QCOMPARE(updated.count(), 1);
        advance(40);
        watcher.processFiles();
        QCOMPARE(ready.count(), 1);
    }

    void forgottenFileIsNewAgain()
    {
        FileSystemWatcher watcher;
        watcher.setWatchPath(m_in);
        QSignalSpy detected(&watcher, &FileSystemWatcher::fileDetected);
        QSignalSpy ready(&watcher, &FileSystemWatcher::fileReady);
        // A slot that forgets what was just reported, as the uploader does.
        connect(&watcher, &FileSystemWatcher::fileReady, &watcher, &FileSystemWatcher::forgetFile);
        QVERIFY(writeFile(m_in + QStringLiteral("/a.txt")));
        QVERIFY(writeFile(m_in + QStringLiteral("/b.txt")));
        watcher.findFiles();
        advance(100);
        watcher.processFiles();
        QCOMPARE(names(ready), QStringList({ QStringLiteral("b.txt"), QStringLiteral("a.txt") }));

        watcher.findFiles();
        // Two from the first listing and two more, since a forgotten file still in the folder
        // counts as new.
        QCOMPARE(detected.count(), 4);
        advance(100);
        watcher.processFiles();
        QCOMPARE(ready.count(), 4);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("none") << QString()
                              << QStringList({ QStringLiteral(" x.csv"), QStringLiteral("a.txt"),
                                               QStringLiteral("b.csv"), QStringLiteral("c.log") });
        QTest::newRow("two patterns") << "*.txt,*.csv"
                                      << QStringList({ QStringLiteral(" x.csv"), QStringLiteral("a.txt"),
                                                       QStringLiteral("b.csv") });
        // The filter is split at the comma alone, so the second pattern keeps its leading blank:
        // it matches " x.csv" but not b.csv.
        QTest::newRow("blank after comma")
            << "*.txt, *.csv" << QStringList({ QStringLiteral(" x.csv"), QStringLiteral("a.txt") });
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, listed);
        // The hidden file here and the link and folder made below all fit *.txt, yet no row lists
        // them: only visible regular files are reported.
        for (const char *name : { " x.csv", "a.txt", "b.csv", "c.log", ".hidden.txt" })
            QVERIFY(writeFile(m_in + QLatin1Char('/') + QLatin1String(name)));
        QVERIFY(QFile::link(m_in + QStringLiteral("/a.txt"), m_in + QStringLiteral("/link.txt")));
        QVERIFY(QDir().mkdir(m_in + QStringLiteral("/folder.txt")));
        FileSystemWatcher watcher;
        // The next call must replace this filter. If *.log stayed, c.log would turn up in the rows
        // with patterns, and it would be the only file found in the row without any.
        watcher.setFilter(QStringLiteral("*.log"));
        watcher.setFilter(filter);
        QCOMPARE(watcher.filter(), filter);
        watcher.setWatchPath(m_in);
        QSignalSpy detected(&watcher, &FileSystemWatcher::fileDetected);
        watcher.findFiles();
        QStringList found = names(detected);
        // The order of detection is not under test here, so the names are sorted to match the
        // expected lists.
        found.sort();
        QCOMPARE(found, listed);
    }

    void moveFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("moved");
        QTest::newRow("one suffix") << "receipt.json"
                                    << "receipt.20261217010203456.json";
        QTest::newRow("no suffix") << "receipt"
                                   << "receipt.20261217010203456.";
        // The new name joins the part before the last point, the stamp and everything after the
        // first point: a.b, stamp, b.c. With no suffix the last part is empty and the name ends in
        // a point, as in the row above.
        QTest::newRow("two points") << "a.b.c"
                                    << "a.b.20261217010203456.b.c";
    }

    void moveFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, moved);
        FileSystemWatcher watcher;
        watcher.setObjectName(QStringLiteral("ulaz"));
        watcher.setMovePath(m_archive);
        const QString path = m_in + QLatin1Char('/') + name;
        QVERIFY(writeFile(path, "sadrzaj"));
        LogCapture log;
        QVERIFY(watcher.moveFile(QFileInfo(path)));
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(m_archive + QLatin1Char('/') + moved));
        QVERIFY(log.contains(QStringLiteral("renamed to "), QtDebugMsg));

        // The same name again in the same millisecond finds its place taken.
        QVERIFY(writeFile(path, "drugi"));
        QVERIFY(!watcher.moveFile(QFileInfo(path)));
        // A refused move leaves the source where it was, so it can be tried again under a later
        // stamp.
        QVERIFY(QFile::exists(path));
        QVERIFY(log.contains(QStringLiteral("not renamed to "), QtCriticalMsg));
    }

    void moveWithoutArchive()
    {
        FileSystemWatcher watcher;
        watcher.setObjectName(QStringLiteral("ulaz"));
        const QString path = m_in + QStringLiteral("/r.json");
        QVERIFY(writeFile(path));
        LogCapture log;
        // An empty movePath gives no target: the call returns false, logs a critical message with
        // the object name and leaves the file alone.
        QVERIFY(!watcher.moveFile(QFileInfo(path)));
        QVERIFY(QFile::exists(path));
        QVERIFY(log.contains(QStringLiteral("Move dir not set!"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("ulaz"), QtCriticalMsg));
    }

    // The folder's own change notice starts the work, with the running clock.
    void reactsToFolderChange()
    {
        // init() has fixed the clock, and while it stands still a new file would not reach the age
        // at which it is reported.
        Clock::reset();
        FileSystemWatcher watcher;
        watcher.setWatchPath(m_in);
        QSignalSpy ready(&watcher, &FileSystemWatcher::fileReady);
        QVERIFY(writeFile(m_in + QStringLiteral("/novi.txt")));
        // No step is called by hand. The macro runs the event loop, which brings the folder notice
        // and then the timer's checks; the long limit only matters on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 60000);
        QCOMPARE(names(ready), QStringList(QStringLiteral("novi.txt")));
    }

    // Set up from a configuration text, files already in the folder are listed by the method call.
    void configured()
    {
        QVERIFY(writeFile(m_in + QStringLiteral("/a.txt")));
        QVERIFY(writeFile(m_in + QStringLiteral("/b.log")));
        FileSystemWatcher watcher;
        QSignalSpy detected(&watcher, &FileSystemWatcher::fileDetected);
        // Percent encoding keeps characters in a path from being read as the separators of the
        // configuration text. Both paths go into one arg() call because an encoded slash is %2F:
        // in a chained second call its %2 would be taken for a placeholder.
        ObjectModel::instance()->init(&watcher,
                                      QStringLiteral("watchPath=%1;movePath=%2;filter=*.txt;actionDelay=50;"
                                                     "findFiles()")
                                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_in)),
                                               QString::fromLatin1(QUrl::toPercentEncoding(m_archive))));
        QCOMPARE(watcher.watchPath(), m_in);
        QCOMPARE(watcher.movePath(), m_archive);
        QCOMPARE(watcher.actionDelay(), 50);
        // a.txt alone, without b.log, shows that path and filter were already in force when
        // findFiles() ran.
        QCOMPARE(names(detected), QStringList(QStringLiteral("a.txt")));
    }

    void emptyWatchPathListsNothing()
    {
        const QString start = QDir::currentPath();
        // QDir takes an empty path for the current folder, so the test moves into a folder that
        // holds a file: listing it by mistake would show in the count.
        QVERIFY(QDir::setCurrent(m_in));
        QVERIFY(writeFile(QStringLiteral("tu.txt")));
        FileSystemWatcher watcher;
        QSignalSpy detected(&watcher, &FileSystemWatcher::fileDetected);
        watcher.findFiles();
        QCOMPARE(detected.count(), 0);
        // With no file known there is nothing to wait for, so the timer must stay off.
        QVERIFY(!watcher.findChild<QTimer *>()->isActive());
        // cleanup() deletes the folder the process stands in, so the old one is restored first.
        QDir::setCurrent(start);
    }
};

QTEST_MAIN(TestFileSystemWatcher)
#include "tst_filesystemwatcher.moc"
