/*
 * Follows log lines from the Qt logging calls through the message handlers to standard output, the
 * signals and the log file. StdoutCapture collects what reaches standard output, while the file is
 * filled on the writer's own thread, so tests that read it wait for it or destroy the handler
 * first. Handlers form a chain: a new one takes over from the one installed before and gives the
 * place back when destroyed. Several tests put customHandler at the bottom of that chain to check
 * this or to keep it apart from the test library's own handler.
 */
#include "core/clock.h"
#include "core/logfilewriter.h"
#include "core/messagehandler.h"

#include "descriptorlimit.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Redirects the process's standard output into a file while it lives.
class StdoutCapture
{
public:
    // Exchanges the descriptor rather than the stream, so that raw writes are caught as well as
    // printf. The file is named after the process id, so two captures in one process must follow
    // each other and not overlap.
    StdoutCapture()
    {
        // Text buffered earlier belongs to the real output; without the flush it would end up in
        // the file.
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        m_path = QDir::temp().filePath(QStringLiteral("kasa-stdout-%1").arg(::getpid()));
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture() { finish(); }

    // Puts the real output back and returns the text caught. Later calls, the destructor's
    // included, find m_saved at -1 and just return the same text again.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            // Flushed while the descriptor still points at the file, or the buffered rest would go
            // to the real output and be missing from the text.
            std::fflush(stdout);
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
            m_saved = -1;
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly))
                m_text = file.readAll();
            file.remove();
        }
        return m_text;
    }

private:
    int m_saved = -1;
    QString m_path;
    QByteArray m_text;
};

static QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits alone, without the file type; -1 when the path cannot be examined, which
// equals no mode a test expects.
static int mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Drops its messages. Its address is what counts: finding it installed again proves that the
// handlers above it have handed back.
static void customHandler(QtMsgType, const QMessageLogContext &, const QString &) { }

class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    // The name is a field of the log line, which the pattern in the next test expects.
    void initTestCase() { QThread::currentThread()->setObjectName(QStringLiteral("MainThread")); }

    void lineOnStdoutAndInFile()
    {
        QTemporaryDir dir;
        // Set before the handler is made, because the log folder is expected below the current
        // directory.
        QDir::setCurrent(dir.path());
        QByteArray out;
        QString logFile;
        {
            MessageHandler handler;
            logFile = handler.logFile();
            StdoutCapture capture;
            qWarning("x");
            qWarning("%s", "\xc4\x8d"); // č
            // Standard output is complete once the calls return; the file gets its lines later,
            // from another thread, and is waited for.
            out = capture.finish();
            QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).count('\n') == 2, 60000);
        }
        const QRegularExpression name(QStringLiteral("/log/\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d-\\d\\d-\\d\\d\\.log$"));
        QVERIFY2(name.match(logFile).hasMatch(), qPrintable(logFile));
        QVERIFY(logFile.startsWith(dir.path()));
        QCOMPARE(mode(logFile), 0600);
        QCOMPARE(mode(dir.filePath(QStringLiteral("log"))), 0700);

        const QList<QByteArray> lines = out.split('\n');
        // Two lines that each end in a line break split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        // The fields are separated by tabs, and the level is padded to five characters, hence the
        // space after WARN.
        const QRegularExpression line(QStringLiteral(
            "^WARN \\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\tMainThread\\t[0-9a-f]+\\tx$"));
        QVERIFY2(line.match(QString::fromLatin1(lines.at(0))).hasMatch(), lines.at(0).constData());
        // The same letter is expected as a question mark on standard output but as its two UTF-8
        // bytes in the file.
        QVERIFY(lines.at(1).endsWith("\t?"));

        const QList<QByteArray> fileLines = readFile(logFile).split('\n');
        QCOMPARE(fileLines.at(0), lines.at(0));
        QVERIFY(fileLines.at(1).endsWith("\t\xc4\x8d"));
    }

    void signalsCarryTextAndType()
    {
        CoreMessageHandler handler;
        QSignalSpy lines(&handler, &CoreMessageHandler::onMessage);
        QSignalSpy criticals(&handler, &CoreMessageHandler::onCritical);
        QSignalSpy infos(&handler, &CoreMessageHandler::onInfo);
        QSignalSpy debugs(&handler, &CoreMessageHandler::onDebug);
        QSignalSpy received(&handler, &CoreMessageHandler::messageReceived);
        StdoutCapture capture;
        // The embedded null tells the signals apart: onCritical and onMessage carry the text cut
        // off at it, "a", while messageReceived carries the three characters whole.
        const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        // Without noquote() the debug stream would put the string in quotes and escape the null.
        qCritical().noquote() << withNul;
        qInfo("i");
        qDebug("two\nlines");
        const QByteArray out = capture.finish();

        QCOMPARE(criticals.count(), 1);
        QCOMPARE(criticals.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(infos.count(), 1);
        QCOMPARE(debugs.at(0).at(0).toString(), QStringLiteral("two\nlines"));
        QCOMPARE(received.count(), 3);
        QCOMPARE(received.at(0).at(0).value<QtMsgType>(), QtCriticalMsg);
        QCOMPARE(received.at(0).at(1).toString(), withNul);
        QVERIFY(lines.at(0).at(0).toString().startsWith(QStringLiteral("ERROR\t")));
        QVERIFY(lines.at(0).at(0).toString().endsWith(QStringLiteral("\ta\n")));
        QVERIFY(lines.at(1).at(0).toString().startsWith(QStringLiteral("INFO \t")));
        QVERIFY(lines.at(2).at(0).toString().startsWith(QStringLiteral("DEBUG\t")));
        // The second line of a message goes out as it stands, with no level or time before it.
        QVERIFY(out.contains("\ttwo\nlines\n"));
    }

    void unnamedThreadHasNoNameField()
    {
        CoreMessageHandler handler;
        QSignalSpy lines(&handler, &CoreMessageHandler::onMessage);
        StdoutCapture capture;
        // The thread gets no object name, so its line lacks that field altogether instead of
        // having an empty one between two tabs.
        QThread *thread = QThread::create([] { qWarning("w"); });
        thread->start();
        thread->wait();
        delete thread;
        capture.finish();
        QTRY_COMPARE_WITH_TIMEOUT(lines.count(), 1, 60000);
        const QRegularExpression line(
            QStringLiteral("^WARN \\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t[0-9a-f]+\\tw\\n$"));
        QVERIFY2(line.match(lines.at(0).at(0).toString()).hasMatch(), qPrintable(lines.at(0).at(0).toString()));
    }

    void unwritableLogReportsOncePerLine()
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        // A file where the log folder should be: nothing can be created below it, even as root.
        QFile blocker(dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QByteArray out;
        {
            MessageHandler handler;
            QSignalSpy criticals(&handler, &CoreMessageHandler::onCritical);
            StdoutCapture capture;
            qWarning("one");
            qWarning("two");
            QTRY_COMPARE_WITH_TIMEOUT(criticals.count(), 2, 60000);
            // Leaves time for a third report to turn up, as would happen if the writer tried to
            // log its own failure to the file.
            QTest::qWait(100);
            out = capture.finish();
            QCOMPARE(criticals.count(), 2);
        }
        QCOMPARE(out.count("Unable to open log file"), 2);
        QVERIFY(out.contains("\"\" Unable to open log file"));
    }

    void destroyedHandlerHandsBack()
    {
        // From the bottom up the chain is customHandler, older, newer.
        QtMessageHandler before = qInstallMessageHandler(customHandler);
        {
            CoreMessageHandler older;
            QSignalSpy olderWarnings(&older, &CoreMessageHandler::onWarning);
            {
                CoreMessageHandler newer;
                QCOMPARE(CoreMessageHandler::instance(), &newer);
                QSignalSpy newerWarnings(&newer, &CoreMessageHandler::onWarning);
                StdoutCapture capture;
                qWarning("to newer");
                QCOMPARE(newerWarnings.count(), 1);
                // The newer handler keeps the line to itself and does not pass it down the chain.
                QCOMPARE(olderWarnings.count(), 0);
            }
            QCOMPARE(CoreMessageHandler::instance(), &older);
            StdoutCapture capture;
            qWarning("to older");
            QCOMPARE(olderWarnings.count(), 1);
        }
        // qInstallMessageHandler() returns the handler it replaces, so this one call restores the
        // earlier handler and checks which one was in place.
        QVERIFY(qInstallMessageHandler(before) == &customHandler);
    }

    // Worker threads keep logging while handlers come and go on the main thread.
    void handlerDestroyedWhileOthersLog()
    {
        QtMessageHandler before = qInstallMessageHandler(customHandler);
        StdoutCapture capture;
        std::atomic<bool> stop { false };
        std::atomic<int> logging { 0 };
        // Each worker's first line finds a handler; after it, lines may fall between handlers.
        auto *first = new CoreMessageHandler();
        QList<QThread *> loggers;
        for (int i = 0; i < 2; ++i) {
            loggers.append(QThread::create([&stop, &logging] {
                // Logged before the counter goes up: once it reads 2, both workers have had a line
                // handled by the first handler, so the output is sure to contain one.
                qWarning("worker line");
                ++logging;
                while (!stop)
                    qWarning("worker line");
            }));
            loggers.last()->start();
        }
        // The handlers change only once both workers log: a busy machine may start them late.
        QTRY_COMPARE_WITH_TIMEOUT(logging.load(), 2, 60000);
        delete first;
        // Each round installs and removes a handler while two threads log without a pause, so a
        // removal can fall in the middle of a worker's line, which must not reach a destroyed
        // object.
        for (int round = 0; round < 200; ++round) {
            auto *handler = new CoreMessageHandler();
            qWarning("main line");
            delete handler;
        }
        // The workers loop until this is set, so it has to come before the waits; the capture ends
        // after them, when no other thread is writing any more.
        stop = true;
        for (QThread *thread : loggers) {
            thread->wait();
            delete thread;
        }
        const QByteArray out = capture.finish();
        QVERIFY(out.contains("worker line"));
        QVERIFY(out.contains("main line"));
        QVERIFY(qInstallMessageHandler(before) == &customHandler);
    }

    void logFilesForTheOwnerOnly_data()
    {
        // The second column names the folders the writer has to make itself, from the outermost
        // inwards.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("created");
        QTest::newRow("folder exists") << "x.log" << QStringList {};
        QTest::newRow("log folder missing") << "log/x.log" << QStringList { "log" };
        QTest::newRow("nested folders missing") << "a/b/x.log" << QStringList { "a", "a/b" };
    }

    void logFilesForTheOwnerOnly()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, created);
        QTemporaryDir dir;
        // A temporary folder starts with mode 0700, the very mode the writer gives its own
        // folders; with 0755 a change made by the writer would show.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        // With this mask, files and folders made with the usual defaults would get 0644 and 0755,
        // so the stricter modes below must come from the writer. The mask belongs to the whole
        // process and is put back afterwards.
        const mode_t savedMask = ::umask(022);
        {
            LogFileWriter writer;
            writer.setLogFile(dir.filePath(file));
            writer.write(QStringLiteral("line\n"));
        }
        ::umask(savedMask);
        QCOMPARE(readFile(dir.filePath(file)), QByteArray("line\n"));
        QCOMPARE(mode(dir.filePath(file)), 0600);
        for (const QString &folder : created)
            QCOMPARE(mode(dir.filePath(folder)), 0700);
        // A folder the writer did not create keeps its mode.
        QCOMPARE(mode(dir.path()), 0755);
    }

    // The log file is open before the process runs out of descriptors, so every line still reaches it.
    void logsAtTheDescriptorLimit()
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        QtMessageHandler before = qInstallMessageHandler(customHandler);
        // On the heap, so that it can be destroyed inside the inner block, while the descriptors
        // are still used up.
        auto *handler = new MessageHandler();
        const QString logFile = handler->logFile();
        QByteArray out;
        {
            StdoutCapture capture;
            qWarning("before the limit");
            // The writer's thread must be running before the limit: its event loop needs descriptors to start.
            QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("before the limit"), 60000);
            {
                DescriptorsUsedUp used;
                // Without this check the test could pass without ever having come to the limit.
                QVERIFY(used.reached());
                for (int i = 0; i < 3; ++i)
                    qWarning("at the limit %d", i);
                // Takes the queued lines while no descriptor is to be had.
                delete handler;
            }
            // Reading the captured text opens a file, so it waits until the block that holds the
            // descriptors has ended.
            out = capture.finish();
        }
        qInstallMessageHandler(before);
        const QByteArray text = readFile(logFile);
        QVERIFY2(text.contains("before the limit"), text.constData());
        QVERIFY2(text.contains("at the limit 0") && text.contains("at the limit 2"), text.constData());
        QVERIFY2(!out.contains("Unable to open log file"), out.constData());
    }

    void setLogFile()
    {
        QTemporaryDir dir;
        LogFileWriter writer;
        QSignalSpy changed(&writer, &LogFileWriter::logFileChanged);
        const QString path = dir.filePath(QStringLiteral("a/b/file.log"));
        // Runs during the signal, so the folders must exist by the time listeners hear of the new
        // path, not just after the first write.
        connect(&writer, &LogFileWriter::logFileChanged, this,
                [&](const QString &) { QVERIFY(QDir(dir.filePath(QStringLiteral("a/b"))).exists()); });
        writer.setLogFile(path);
        writer.setLogFile(path);
        // Setting the same path again is not a change and emits nothing.
        QCOMPARE(changed.count(), 1);
        writer.write(QStringLiteral("one"));
        writer.write(QStringLiteral("two\n"));
        // The writer adds nothing between two texts: line breaks are up to the caller.
        QCOMPARE(readFile(path), QByteArray("onetwo\n"));
    }
};

QTEST_GUILESS_MAIN(TestMessageHandler)
#include "tst_messagehandler.moc"
