/*
 * Checks that ResourceBrowser copies compiled-in files into folders below the working directory,
 * keeps files already on disk and refuses names that lead out of the folder. init() makes a fresh
 * temporary directory current for each test row, and cleanup() returns to the start directory
 * saved by initTestCase(). Copies are judged by their bytes and, for requireFile(), also by the
 * messages found through LogCapture.
 */
#include "gui/resourcebrowser.h"

#include "logcapture.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing or unreadable file gives the same empty array as an empty one, so requireFile() checks
// existence separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Each case runs in an empty working directory of its own.
class TestResourceBrowser : public QObject
{
    Q_OBJECT

private:
    QString m_start;
    QScopedPointer<QTemporaryDir> m_dir;

private slots:
    void initTestCase() { m_start = QDir::currentPath(); }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(QDir(m_dir->path()).canonicalPath()));
    }

    void cleanup()
    {
        // Leave the directory before deleting it: Windows, for one, refuses to remove a process's
        // current directory.
        QDir::setCurrent(m_start);
        m_dir.reset();
    }

    void requireFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<QByteArray>("present"); // contents of a file already there, or none
        QTest::addColumn<QByteArray>("expected"); // contents afterwards, or none for no file
        QTest::addColumn<QString>("logged"); // end of the copy log line, or none for no line

        const QByteArray resource = readAll(QStringLiteral(":/data/cctalk-headers.tsv"));
        // An empty resource would turn the copying rows into rows that expect no file, since
        // requireFile() reads empty expected bytes as absence.
        QVERIFY(!resource.isEmpty());
        QTest::newRow("missing file copied") << "cctalk-headers.tsv" << true << QByteArray() << resource << "true";
        QTest::newRow("present file kept")
            << "cctalk-headers.tsv" << true << QByteArray("moje") << QByteArray("moje") << QString();
        QTest::newRow("missing resource") << "nema.lrxml" << true << QByteArray() << QByteArray() << "false";
        QTest::newRow("missing folder made") << "cctalk-headers.tsv" << false << QByteArray() << resource << "true";
    }

    void requireFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, folderThere);
        QFETCH(QByteArray, present);
        QFETCH(QByteArray, expected);
        QFETCH(QString, logged);
        if (folderThere)
            QVERIFY(QDir().mkdir(QStringLiteral("data")));
        // Despite its leading slash, the folder counts from the working directory: in /tmp/a the
        // target is /tmp/a/data/cctalk-headers.tsv.
        const QString target = QDir::currentPath() + QStringLiteral("/data/") + file;
        if (!present.isEmpty())
            QVERIFY(writeFile(target, present));

        LogCapture log;
        ResourceBrowser::requireFile(QStringLiteral("/data/"), file);

        QCOMPARE(QFile::exists(target), !expected.isEmpty());
        QCOMPARE(readAll(target), expected);
        if (logged.isEmpty()) {
            QCOMPARE(log.count(QStringLiteral("Kopiranje iz resursa")), 0);
        } else {
            QCOMPARE(log.count(QStringLiteral("Kopiranje iz resursa")), 1);
            // A failed copy is logged too, ending in "false". The three-argument arg() fills all
            // places in one pass, so a "%1" inside a path is not taken for a placeholder.
            const QString line = QStringLiteral("Kopiranje iz resursa :/data/%1 => %2 %3").arg(file, target, logged);
            QVERIFY2(log.contains(line), qPrintable(log.text()));
        }
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("parent folder") << "../cctalk-headers.tsv";
        QTest::newRow("two dots") << "..";
        QTest::newRow("sub folder") << "sub/cctalk-headers.tsv";
        QTest::newRow("absolute") << "/tmp/x.lrxml";
        QTest::newRow("empty") << "";
    }

    // Names can come from database rows: none reaches outside the folder.
    void refusedNames()
    {
        QFETCH(QString, file);
        QVERIFY(QDir().mkpath(QStringLiteral("inner/data")));
        QVERIFY(QDir::setCurrent(QStringLiteral("inner")));
        LogCapture log;
        ResourceBrowser::requireFile(QStringLiteral("/data/"), file);
        // The colon limits the match to lines naming a resource as source, so other messages with
        // the same opening words do not count.
        QCOMPARE(log.count(QStringLiteral("Kopiranje iz resursa :")), 0);
        QVERIFY(log.contains(QStringLiteral("odbijeno"), QtWarningMsg));
        QDir::setCurrent(m_dir->path());
        // Only files are searched for, because the test itself made the folders inner and
        // inner/data.
        QDirIterator all(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!all.hasNext(), qPrintable(all.hasNext() ? all.next() : QString()));
    }

    void extractAll()
    {
        ResourceBrowser browser;
        browser.extractAll();
        // Every resource has its copy with the same relative path, folders included.
        int files = 0;
        QDirIterator resources(QStringLiteral(":"), QDir::AllEntries | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
        while (resources.hasNext()) {
            const QString path = resources.next();
            // Dropping the colon turns ":/data/cctalk-headers.tsv" into
            // "resources/data/cctalk-headers.tsv", relative to the working directory.
            const QFileInfo copy(QStringLiteral("resources") + path.mid(1));
            QVERIFY2(copy.exists(), qPrintable(path));
            QCOMPARE(copy.isDir(), resources.fileInfo().isDir());
            if (!copy.isDir()) {
                QCOMPARE(readAll(copy.filePath()), readAll(path));
                ++files;
            }
        }
        // Without this count, a walk that met no files would pass with nothing compared.
        QVERIFY(files > 0);
        QVERIFY(QFile::exists(QStringLiteral("resources/data/cctalk-headers.tsv")));

        // A second run keeps what is there.
        const QString changed = QStringLiteral("resources/data/cctalk-headers.tsv");
        // QFile::copy() carries the read-only permissions of a resource over to the copy, so
        // writing to such a copy needs owner write access first.
        QFile::setPermissions(changed, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(writeFile(changed, "izmijenjeno"));
        browser.extractAll();
        QCOMPARE(readAll(changed), QByteArray("izmijenjeno"));
    }
};

QTEST_MAIN(TestResourceBrowser)
#include "tst_resourcebrowser.moc"
