/*
 * Checks how a logger writes a port's traffic to a file, driven by a fake device and a clock the
 * test sets by hand. Each test function and data row gets a new device, registered under /port,
 * and a new logger. A test that needs traffic calls attach(), which names the device, fixes the
 * time and binds the logger; from then on the logger lives on a thread of its own. Chunks go in
 * through the device, and settle() has to follow before the file is read. Files are compared byte
 * for byte, so times, arrows and spaces all count.
 */
#include "core/clock.h"
#include "fakedevice.h"
#include "io/portlogger.h"
#include "registry/objectmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

QMutex s_messagesLock;
QStringList s_messages;

// Replaces the usual handler while the logger is expected to complain from its own thread. It
// stores the text and prints nothing, so the size of the list is the number of messages logged
// meanwhile.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&s_messagesLock);
    s_messages << text;
}

// Gives the permission bits without the file type, or -1 when the path can't be examined, which no
// expected value such as 0700 can equal.
int mode(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

} // namespace

class TestPortLogger : public QObject
{
    Q_OBJECT

private:
    const QDate m_day { 2018, 12, 26 };
    // Made in init() and deleted in cleanup(), like the logger; a test that gives the logger away
    // has to set m_logger to null.
    FakeDevice *m_port = nullptr;
    PortLogger *m_logger = nullptr;

    static QString folder() { return QCoreApplication::applicationFilePath() + QStringLiteral(".log"); }
    // The name holds whole seconds: 18:35:48.250 gives 2018.12.26.18-35-48(Port EBDS).log. The
    // opening bracket in the pattern is no date letter and is copied as it stands.
    QString fileFor(const QString &name, const QTime &at) const
    {
        return folder() + QLatin1Char('/') + QDateTime(m_day, at).toString("yyyy.MM.dd.HH-mm-ss(") + name + ").log";
    }
    static QByteArray contents(const QString &fileName)
    {
        QFile file(fileName);
        // The marker keeps a file that was not created apart from one that is empty.
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }
    // Returns once the logger's thread has handled everything sent to it before.
    static void settle(PortLogger *logger)
    {
        // The empty call queues behind the chunks already posted to the logger and blocks until it
        // has run. The logger must be on another, running thread: on the caller's own thread a
        // blocking queued call deadlocks, so attach() has to come first.
        QVERIFY(QMetaObject::invokeMethod(
            logger, [] {}, Qt::BlockingQueuedConnection));
    }
    void at(const QString &time, int dayOffset = 0)
    {
        Clock::setNow(QDateTime(m_day.addDays(dayOffset), QTime::fromString(time, "HH:mm:ss.zzz")));
    }
    void attach(const QString &name = QStringLiteral("Port EBDS"))
    {
        // Name and time are set before setPort(), since the log file's name is made from both
        // during that call.
        m_port->setObjectName(name);
        at("18:35:48.250");
        m_logger->setPort(QStringLiteral("/port"));
        QCOMPARE(m_logger->port(), QStringLiteral("/port"));
    }
    // The folder is the test program's, shared with the other tests of the program that run beside this one:
    // only the files of this test's days are its own.
    void removeOwnFiles() const
    {
        // The star matches whatever follows the day. Directories are listed too, because
        // unwritableFileLosesTheChunkOnly() leaves one under a log file's name if it stops early.
        const QStringList days { m_day.toString("yyyy.MM.dd") + '*', m_day.addDays(1).toString("yyyy.MM.dd") + '*' };
        for (const QFileInfo &file :
             QDir(folder()).entryInfoList(days, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            if (file.isDir())
                QDir(file.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(file.absoluteFilePath());
    }

private slots:
    void initTestCase() { removeOwnFiles(); }

    void init()
    {
        m_port = new FakeDevice;
        // The logger is given a path, not a pointer, so the device has to be registered before
        // attach() can find it.
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), m_port);
        m_logger = new PortLogger;
        m_logger->setObjectName(QStringLiteral("logger"));
    }

    void cleanup()
    {
        // The logger goes before the device it listens to. The map is emptied because it would
        // otherwise keep the deleted device's pointer for the next test.
        delete m_logger;
        delete m_port;
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
        removeOwnFiles();
    }

    // Steps: "HH:mm:ss.zzz > hex" (sent), "HH:mm:ss.zzz < hex" (received), a leading "+1 " for the next day;
    // "format N" and "timeout N" change the setting on the way.
    void entries_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("file");

        // The answers at 20 and 40 ms share an entry; the one at 500 ms comes 460 ms after the
        // last and opens its own. The double space before the bytes is the end of the prefix plus
        // the space that format 1 puts in front of each byte.
        QTest::newRow("request and answers")
            << 1 << 50
            << QStringList { "12:00:00.000 > 02 41 03", "12:00:00.020 < 06", "12:00:00.040 < 07", "12:00:00.500 < 15" }
            << QByteArray("\r\n12:00:00.000 ->  02 41 03\r\n12:00:00.020 <-  06 07\r\n12:00:00.500 <-  15");
        QTest::newRow("first chunk received")
            << 1 << 50 << QStringList { "12:00:00.000 < 02 41 1B" } << QByteArray("\r\n12:00:00.000 <-  02 41 1B");
        QTest::newRow("first chunk sent")
            << 1 << 50 << QStringList { "12:00:00.000 > FF" } << QByteArray("\r\n12:00:00.000 ->  FF");
        QTest::newRow("gap equal to the time-out joins")
            << 1 << 50 << QStringList { "12:00:00.000 < 01", "12:00:00.050 < 02" }
            << QByteArray("\r\n12:00:00.000 <-  01 02");
        QTest::newRow("gap over the time-out splits")
            << 1 << 50 << QStringList { "12:00:00.000 < 01", "12:00:00.051 < 02" }
            << QByteArray("\r\n12:00:00.000 <-  01\r\n12:00:00.051 <-  02");
        // The fourth chunk is 120 ms after the first but 40 ms after the third, and 40 is within
        // 50.
        QTest::newRow("the gap counts, not the age of the entry")
            << 1 << 50
            << QStringList { "12:00:00.000 < 01", "12:00:00.040 < 02", "12:00:00.080 < 03", "12:00:00.120 < 04" }
            << QByteArray("\r\n12:00:00.000 <-  01 02 03 04");
        QTest::newRow("received, sent, received")
            << 1 << 50 << QStringList { "12:00:00.000 < 01", "12:00:00.002 > 02", "12:00:00.004 < 03" }
            << QByteArray("\r\n12:00:00.000 <-  01\r\n12:00:00.002 ->  02\r\n12:00:00.004 <-  03");
        QTest::newRow("a turn always opens an entry")
            << 1 << 50
            << QStringList { "12:00:00.000 < 01", "12:00:00.010 < 02", "12:00:00.015 > 03", "12:00:00.020 > 04",
                             "12:00:00.025 < 05" }
            << QByteArray("\r\n12:00:00.000 <-  01 02\r\n12:00:00.015 ->  03 04\r\n12:00:00.025 <-  05");
        // The date takes part in the gap: 23:59:59.990 to 00:00:00.010 of the next day is 20 ms
        // and joins. The next gap is 90 ms and splits; its prefix shows the time without a date.
        QTest::newRow("across midnight") << 1 << 50
                                         << QStringList { "23:59:59.990 < 01", "+1 00:00:00.010 < 02",
                                                          "+1 00:00:00.100 < 03" }
                                         << QByteArray("\r\n23:59:59.990 <-  01 02\r\n00:00:00.100 <-  03");
        QTest::newRow("empty chunk opening an entry")
            << 1 << 50 << QStringList { "12:00:00.000 < " } << QByteArray("\r\n12:00:00.000 <- ");
        QTest::newRow("empty chunk inside an entry")
            << 1 << 50 << QStringList { "12:00:00.000 < 01", "12:00:00.010 < ", "12:00:00.020 < 02" }
            << QByteArray("\r\n12:00:00.000 <-  01 02");
        // Format 2 writes three digits and then a space, so its entries end in a space, while
        // format 1 puts the space in front.
        QTest::newRow("decimal") << 2 << 50 << QStringList { "12:00:00.000 > 02 41", "12:00:00.001 < FF 00" }
                                 << QByteArray("\r\n12:00:00.000 -> 002 065 \r\n12:00:00.001 <- 255 000 ");
        QTest::newRow("text drops NULs from the device, ends at a NUL to it")
            << 0 << 50 << QStringList { "12:00:00.000 < 41 00 42", "12:00:00.010 > 41 00 42" }
            << QByteArray("\r\n12:00:00.000 <- AB\r\n12:00:00.010 -> A");
        QTest::newRow("text in UTF-8") << 0 << 50 << QStringList { "12:00:00.000 < C4 8D 21" }
                                       << QByteArray("\r\n12:00:00.000 <- \xC4\x8D!");
        QTest::newRow("unknown format writes prefixes only")
            << 3 << 50 << QStringList { "12:00:00.000 > 02 41 03", "12:00:00.020 < 06", "12:00:00.030 < 07" }
            << QByteArray("\r\n12:00:00.000 -> \r\n12:00:00.020 <- ");
        // 01002 is the first byte in hex followed by the second in decimal: a new format does not
        // open an entry. With the time-out cut to 5 ms, the next gap of 10 ms does.
        QTest::newRow("settings act from the next chunk")
            << 1 << 50
            << QStringList { "12:00:00.000 < 01", "format 2", "12:00:00.020 < 02", "timeout 5", "12:00:00.030 < 03" }
            << QByteArray("\r\n12:00:00.000 <-  01002 \r\n12:00:00.030 <- 003 ");
        QTest::newRow("time-out 0 joins the same millisecond only")
            << 1 << 0 << QStringList { "12:00:00.000 < 01", "12:00:00.000 < 02", "12:00:00.001 < 03" }
            << QByteArray("\r\n12:00:00.000 <-  01 02\r\n12:00:00.001 <-  03");
    }

    void entries()
    {
        QFETCH(int, format);
        QFETCH(int, timeout);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, file);

        m_logger->setFormat(format);
        m_logger->setTimeout(timeout);
        attach();
        for (QString step : steps) {
            if (step.startsWith("format ")) {
                m_logger->setFormat(step.mid(7).toInt());
                continue;
            }
            if (step.startsWith("timeout ")) {
                m_logger->setTimeout(step.mid(8).toInt());
                continue;
            }
            int dayOffset = 0;
            if (step.startsWith("+1 ")) {
                dayOffset = 1;
                step = step.mid(3);
            }
            // In "12:00:00.020 < 06" the time fills columns 0 to 11, the arrow is column 13 and
            // the hex starts at 15. With nothing behind the arrow's space, mid(15) is empty, which
            // is how an empty chunk is made.
            at(step.left(12), dayOffset);
            const QByteArray bytes = QByteArray::fromHex(step.mid(15).toLatin1());
            if (step.at(13) == '>')
                m_port->write(bytes);
            else
                m_port->feed(bytes);
            // The chunk is handled before the next step changes the clock or a setting, so the
            // result does not depend on thread timing.
            settle(m_logger);
        }
        QCOMPARE(contents(m_logger->logFile()), file);
    }

    void fileNameAndAccess()
    {
        QSignalSpy portChanged(m_logger, &PortLogger::portChanged);
        QSignalSpy fileChanged(m_logger, &LogFileWriter::logFileChanged);
        attach();
        const QString fileName = fileFor("Port EBDS", QTime(18, 35, 48));
        QCOMPARE(m_logger->logFile(), fileName);
        QCOMPARE(portChanged.count(), 1);
        QCOMPARE(portChanged.at(0).at(0).toString(), QStringLiteral("/port"));
        QCOMPARE(fileChanged.count(), 1);
        // Binding a port is what moves the logger to its thread: in unknownPort(), where binding
        // fails, it stays on the test's thread.
        QVERIFY(m_logger->thread() != QThread::currentThread());
        QVERIFY(m_logger->thread()->isRunning());
        // The folder is there at once, the file only with the first chunk.
        QCOMPARE(mode(folder()), 0700);
        QVERIFY(!QFile::exists(fileName));
        m_port->feed("1234");
        settle(m_logger);
        QCOMPARE(mode(fileName), 0600);
    }

    void pathSeparatorInName()
    {
        attach(QStringLiteral("../port/x"));
        QCOMPARE(m_logger->logFile(), fileFor(QStringLiteral(".._port_x"), QTime(18, 35, 48)));
    }

    void unknownPort()
    {
        QSignalSpy portChanged(m_logger, &PortLogger::portChanged);
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /none not found\"");
        QTest::ignoreMessage(QtCriticalMsg, "\"logger\" Nije pronadjen objekat \"/none\"");
        m_logger->setPort(QStringLiteral("/none"));
        QVERIFY(m_logger->port().isEmpty());
        QVERIFY(m_logger->logFile().isEmpty());
        QCOMPARE(portChanged.count(), 0);
        QCOMPARE(m_logger->thread(), QThread::currentThread());
    }

    void samePortAgain()
    {
        attach();
        QThread *thread = m_logger->thread();
        const QString fileName = m_logger->logFile();
        QSignalSpy portChanged(m_logger, &PortLogger::portChanged);
        // Moving the clock would expose a log opened anew: its name would carry 19-00-00.
        at("19:00:00.000");
        m_logger->setPort(QStringLiteral("/port"));
        QCOMPARE(portChanged.count(), 0);
        QCOMPARE(m_logger->thread(), thread);
        QCOMPARE(m_logger->logFile(), fileName);
        // Still one connection pair: each chunk is logged once.
        m_port->feed(QByteArray::fromHex("01"));
        settle(m_logger);
        QCOMPARE(contents(fileName), QByteArray("\r\n19:00:00.000 <-  01"));
    }

    void settingsAnnounceChanges()
    {
        QSignalSpy timeoutChanged(m_logger, &PortLogger::timeoutChanged);
        QSignalSpy formatChanged(m_logger, &PortLogger::formatChanged);
        QCOMPARE(m_logger->timeout(), 50);
        QCOMPARE(m_logger->format(), 1);
        // Setting the value already held has to stay silent, so the counts of 1 below belong to
        // the later changes.
        m_logger->setTimeout(50);
        m_logger->setFormat(1);
        QVERIFY(m_logger->setProperty("timeout", 20));
        QVERIFY(m_logger->setProperty("format", 0));
        QCOMPARE(timeoutChanged.count(), 1);
        QCOMPARE(timeoutChanged.at(0).at(0).toInt(), 20);
        QCOMPARE(formatChanged.count(), 1);
        QCOMPARE(formatChanged.at(0).at(0).toInt(), 0);
    }

    void otherPortLater()
    {
        attach();
        const QString first = m_logger->logFile();
        QThread *thread = m_logger->thread();
        at("18:40:00.000");
        m_port->feed(QByteArray::fromHex("01"));
        settle(m_logger);

        FakeDevice other;
        other.setObjectName(QStringLiteral("Port PLC"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plc"), &other);
        // The chunk sent to the new port comes 20 ms after the last one logged, in the same
        // direction. Within one file it would join under the 50 ms time-out; the change of file is
        // what brings the new prefix.
        at("18:40:00.010");
        m_logger->setPort(QStringLiteral("/plc"));
        QCOMPARE(m_logger->port(), QStringLiteral("/plc"));
        QCOMPARE(m_logger->logFile(), fileFor("Port PLC", QTime(18, 40, 0)));
        QCOMPARE(m_logger->thread(), thread);

        // The new file opens with an entry of its own, and the old port is no longer heard.
        at("18:40:00.020");
        other.feed(QByteArray::fromHex("02"));
        m_port->feed(QByteArray::fromHex("03"));
        settle(m_logger);
        QCOMPARE(contents(first), QByteArray("\r\n18:40:00.000 <-  01"));
        QCOMPARE(contents(m_logger->logFile()), QByteArray("\r\n18:40:00.020 <-  02"));
    }

    void otherSignalsWiredByConfiguration()
    {
        attach();
        FakeDevice other;
        // The slot decides the direction: a received signal wired to sent() is logged with the
        // arrow for sent bytes.
        QVERIFY(connect(&other, SIGNAL(received(QByteArray)), m_logger, SLOT(sent(QByteArray))));
        at("12:00:00.000");
        other.feed(QByteArray::fromHex("AA"));
        settle(m_logger);
        QCOMPARE(contents(m_logger->logFile()), QByteArray("\r\n12:00:00.000 ->  AA"));
    }

    void unwritableFileLosesTheChunkOnly()
    {
        attach();
        const QString fileName = m_logger->logFile();
        // A directory under the log file's name makes opening it for writing fail whatever rights
        // the user has, root included.
        QVERIFY(QDir().mkdir(fileName));
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        at("12:00:00.000");
        m_port->feed(QByteArray::fromHex("01"));
        settle(m_logger);
        // The handler is swapped back before anything is checked, so a failure below is reported
        // the usual way. settle() has made sure that the complaint arrived before this.
        qInstallMessageHandler(previous);
        {
            QMutexLocker lock(&s_messagesLock);
            QCOMPARE(s_messages.size(), 1);
            QVERIFY2(s_messages.at(0).startsWith("\"logger\" Unable to open log file"), qPrintable(s_messages.at(0)));
            s_messages.clear();
        }
        QVERIFY(QDir().rmdir(fileName));
        // The lost chunk still counts for the joining rule.
        at("12:00:00.010");
        m_port->feed(QByteArray::fromHex("02"));
        settle(m_logger);
        // 10 ms after the lost chunk is within 50, so this one joins an entry whose prefix was not
        // written, and the file begins with the byte alone.
        QCOMPARE(contents(fileName), QByteArray(" 02"));
    }

    void deletedOnItsOwnThread()
    {
        attach();
        // QPointer turns null when the thread object is destroyed, so the wait below shows that
        // the end of the logger also ends and frees its thread.
        QPointer<QThread> thread = m_logger->thread();
        m_logger->deleteLater();
        // deleteLater() has left the deletion to the event loop of the logger's thread; without
        // the null, cleanup() would delete the logger a second time.
        m_logger = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 60000);
    }
};

QTEST_GUILESS_MAIN(TestPortLogger)
#include "tst_portlogger.moc"
