/*
 * Writes through a LogFileWriter into temporary folders and then looks at the files left there.
 * With a rollover set, their number and size must stay within the bounds, counting files of
 * earlier starts whose names fit the log file pattern; without one, the single file just grows.
 * The tests read the files right after write(), so the writer has to put its text on disk within
 * the call.
 */
#include "core/logfilewriter.h"
#include "core/messagehandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as empty, so a missing log fails the comparison of its text.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeFile(const QString &path, const QByteArray &text)
{
    // A failed check leaves only this helper: the calling test is marked as failed but runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLogFileWriter : public QObject
{
    Q_OBJECT

private slots:
    // However much is written, the files of the log stay within their size and number, and the newest lines are
    // in the current file.
    void rolloverKeepsTheFolderBounded_data()
    {
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("lines");
        // A line takes 22 bytes. 100 of them make 2200, far below 100000; 5000 make 110000, over a
        // hundred times the limit of 1000; the 500 of the last row make 11000, with no second file
        // allowed to take the overflow.
        QTest::newRow("fits one file") << 100000 << 3 << 100;
        QTest::newRow("many rollovers") << 1000 << 3 << 5000;
        QTest::newRow("one file kept") << 1000 << 1 << 500;
    }

    void rolloverKeepsTheFolderBounded()
    {
        QFETCH(int, maxSize);
        QFETCH(int, maxFiles);
        QFETCH(int, lines);
        QTemporaryDir dir;
        // The log folder does not exist yet; the writer has to make it.
        const QString path = dir.filePath(QStringLiteral("log/2026.01.02.03-04-05.log"));
        LogFileWriter writer;
        writer.setLogFile(path);
        writer.setRollover(maxSize, maxFiles, MessageHandler::logFilePattern());
        for (int i = 0; i < lines; ++i)
            writer.write(QStringLiteral("line %1 of the log\n").arg(i, 5, 10, QLatin1Char('0')));

        const QFileInfoList files = QDir(dir.filePath(QStringLiteral("log"))).entryInfoList(QDir::Files);
        QVERIFY2(files.size() <= maxFiles, qPrintable(QString::number(files.size())));
        for (const QFileInfo &file : files)
            QVERIFY2(file.size() <= maxSize, qPrintable(file.fileName()));
        const QByteArray last = QStringLiteral("line %1 of the log\n").arg(lines - 1, 5, 10, QLatin1Char('0')).toUtf8();
        QVERIFY(fileText(path).endsWith(last));
    }

    // Earlier starts' files count against the bound, the oldest going first; files that are not the log's stay.
    void olderStartsArePruned()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("log")));
        const QStringList old { QStringLiteral("2026.01.01.00-00-00.log"), QStringLiteral("2026.01.01.00-00-00.log.1"),
                                QStringLiteral("2026.01.02.00-00-00.log") };
        for (const QString &name : old)
            makeFile(dir.filePath(QStringLiteral("log/") + name), "old\n");
        // The first two are the oldest.
        for (int i = 0; i < 2; ++i) {
            // Setting a file's time needs the file open. The first gets an age of ten days, the
            // second of nine, and the third keeps the present time.
            QFile file(dir.filePath(QStringLiteral("log/") + old.at(i)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-10 + i), QFileDevice::FileModificationTime));
        }
        makeFile(dir.filePath(QStringLiteral("log/notes.txt")), "keep\n");
        LogFileWriter writer;
        writer.setLogFile(dir.filePath(QStringLiteral("log/2026.01.03.00-00-00.log")));
        // The new file counts too: three old ones and the new one make four, so with a limit of
        // two the two oldest go. One MiB is far more than is written here, so size plays no part.
        writer.setRollover(1024 * 1024, 2, MessageHandler::logFilePattern());
        writer.write(QStringLiteral("new\n"));
        QStringList names = QDir(dir.filePath(QStringLiteral("log"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names,
                 (QStringList { QStringLiteral("2026.01.02.00-00-00.log"), QStringLiteral("2026.01.03.00-00-00.log"),
                                QStringLiteral("notes.txt") }));
    }

    // Without a rollover the writer only appends, as the port traffic logger relies on.
    void noRolloverByDefault()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("port.log"));
        LogFileWriter writer;
        writer.setLogFile(path);
        const QString line(1000, QLatin1Char('x'));
        for (int i = 0; i < 100; ++i)
            writer.write(line);
        // The exact size also shows that the writer adds no line breaks of its own.
        QCOMPARE(QFileInfo(path).size(), qint64(100 * 1000));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogFileWriter)
#include "tst_logfilewriter.moc"
