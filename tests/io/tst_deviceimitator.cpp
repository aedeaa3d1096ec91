/*
 * Replays recorded port sessions through a DeviceImitator and checks what a driver gets back. A
 * write by the driver goes through the port device to the mock, which compares it with the line at
 * the head of its script, takes that line and the responses behind it, and sends the answers back
 * through the port to the driver's reads. The port is found by its path in the shared ObjectModel,
 * and time comes from the shared Clock, which the delay tests set by hand before they call
 * processQueue(). Both are global, so cleanup() has to put them back after each test.
 */
#include "core/clock.h"
#include "fakedevice.h"
#include "io/deviceimitator.h"
#include "io/portlogger.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// A request 02 41 03 at noon, answered after 20 ms and after 500 ms, as the traffic logger writes it.
const QByteArray kSession("\r\n12:00:00.000 ->  02 41 03\r\n12:00:00.020 <-  06\r\n12:00:00.500 <-  15");

// A Qt message handler is a plain function pointer and cannot carry state, so the list it fills
// has to be static. One test also adds its answers here, which puts messages and answers in one
// common order.
QStringList s_messages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // The text is kept but not passed on, so nothing is printed while this handler is installed.
    s_messages << text;
}

} // namespace

// Fixture with a fresh port, driver and mock for each test function and data row. The slots
// connected to m_port end with it, because cleanup() deletes the port.
class TestDeviceImitator : public QObject
{
    Q_OBJECT

private:
    // Holds the written logs for the whole run and removes them when the test object is destroyed.
    QTemporaryDir m_dir;
    // Counts on across the tests, so no two logs share a name. That matters because setLogFile()
    // does nothing when it gets the name it already has.
    int m_files = 0;
    // The three devices are owned here as raw pointers: init() creates them and cleanup() deletes
    // them.
    FakeDevice *m_port = nullptr;
    FakeDevice *m_driver = nullptr;
    DeviceImitator *m_mock = nullptr;

    // Writes the text to a new file and returns its path, session1.log for the first call. The
    // QFile closes on return, so the content is on disk before the mock opens it.
    QString logWith(const QByteArray &text)
    {
        const QString name = m_dir.filePath(QStringLiteral("session%1.log").arg(++m_files));
        QFile file(name);
        // Opened without the Text flag, so the line ends reach the file as given on every
        // platform. A failure aborts the run, since QVERIFY cannot be used in a function that
        // returns a value.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(name));
        return name;
    }
    // Turns each item into one write or one answer, so "0C0D" is a single array of the two bytes
    // 0C 0D.
    static QList<QByteArray> hexList(const QStringList &hex)
    {
        QList<QByteArray> list;
        for (const QString &item : hex)
            list << QByteArray::fromHex(item.toLatin1());
        return list;
    }
    // Waits for the expected count of answers, then a little longer for any that should not come.
    void expectAnswers(const QList<QByteArray> &answers)
    {
        // The long timeout is just an upper limit, as the wait ends when the count fits. With no
        // answers expected it fits at once, and the check below does the work. A failure here
        // leaves this helper but not the calling test.
        QTRY_COMPARE_WITH_TIMEOUT(m_driver->reads().size(), answers.size(), 60000);
        // Created after the expected answers came in, so it sees just the extra ones. wait()
        // returns true at the first of them and false when 30 ms pass in silence.
        QSignalSpy more(m_port, &FakeDevice::received);
        QVERIFY(!more.wait(30));
        QCOMPARE(m_driver->reads(), answers);
    }

private slots:
    // A failure here makes Qt Test skip the test functions, which could not write their logs.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The port must be registered before the driver and the mock are given its path. ports() shows
    // that setPort() merely warns about a path that is not registered.
    void init()
    {
        m_port = new FakeDevice;
        m_port->setObjectName(QStringLiteral("port"));
        ObjectModel::instance()->registerObject(QStringLiteral("/port"), m_port);
        m_driver = new FakeDevice;
        m_driver->connectIO(QStringLiteral("/port"));
        m_mock = new DeviceImitator;
        // The mock puts this name in front of its messages, and several tests compare them with
        // it.
        m_mock->setObjectName(QStringLiteral("mock"));
        m_mock->setPort(QStringLiteral("/port"));
    }

    // Runs after a failed test too. The two users of the port go before the port itself, and
    // clearing the map drops the entry that would still point to the deleted port. The clock reset
    // undoes times that a test set and left behind.
    void cleanup()
    {
        delete m_mock;
        delete m_driver;
        delete m_port;
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
    }

    // Writes go in turn; the answers are all that reach the driver.
    void script_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("answers");
        // The line the mock should be waiting at after the last write, with its line end.
        // QString() marks a script that is used up.
        QTest::addColumn<QString>("nextLine");

        // The one matching write takes the request line and both response lines behind it.
        QTest::newRow("a logged request gets its responses in order")
            << kSession << QStringList { "024103" } << QStringList { "06", "15" } << QString();
        QTest::newRow("part of the request is ignored")
            << kSession << QStringList { "0241" } << QStringList() << "12:00:00.000 ->  02 41 03\r\n";
        QTest::newRow("more than the request is ignored")
            << kSession << QStringList { "02410304" } << QStringList() << "12:00:00.000 ->  02 41 03\r\n";
        QTest::newRow("a wrong write does not move the script")
            << kSession << QStringList { "99", "024103" } << QStringList { "06", "15" } << QString();
        // 0241 and 0304 together would make up the logged request, but each write is compared
        // alone, so the script stays at its first line.
        QTest::newRow("a joined request written in pieces matches neither")
            << QByteArray("\r\n12:00:00.000 ->  02 41 03 04\r\n12:00:00.020 <-  06") << QStringList { "0241", "0304" }
            << QStringList() << "12:00:00.000 ->  02 41 03 04\r\n";
        // 02 stands further down in the log, but the mock does not search ahead while 01 is
        // waiting at the head.
        QTest::newRow("only the head line is matched")
            << QByteArray(
                   "\r\n12:00:00.000 ->  01\r\n12:00:00.010 <-  0A\r\n12:00:01.000 ->  02\r\n12:00:01.010 <-  0B")
            << QStringList { "02" } << QStringList() << "12:00:00.000 ->  01\r\n";
        // The arrow does not count when the head line is compared: writing 06 takes the response
        // line away. The line behind it is a request, so nothing is answered.
        QTest::newRow("a response at the head is consumed like a request")
            << QByteArray("\r\n12:00:00.000 <-  06\r\n12:00:00.100 ->  02\r\n12:00:00.110 <-  07")
            << QStringList { "06" } << QStringList() << "12:00:00.100 ->  02\r\n";
        // The same log, one write further: 06 clears the head, 02 then matches the request and
        // brings out 07.
        QTest::newRow("then the request behind it is answered")
            << QByteArray("\r\n12:00:00.000 <-  06\r\n12:00:00.100 ->  02\r\n12:00:00.110 <-  07")
            << QStringList { "06", "02" } << QStringList { "07" } << QString();
        // Taking 01 ends at the next request, so 03 is held back until 02 is written.
        QTest::newRow("two requests in a row")
            << QByteArray("\r\n12:00:00.000 ->  01\r\n12:00:00.010 ->  02\r\n12:00:00.020 <-  03")
            << QStringList { "01" } << QStringList() << "12:00:00.010 ->  02\r\n";
        // 01 brings out 0A and stops at 02, which brings out two answers. 0C 0D is one line and
        // therefore one answer.
        QTest::newRow("each request with its responses")
            << QByteArray("\r\n12:00:00.000 ->  01\r\n12:00:00.010 <-  0A\r\n12:00:01.000 ->  02\r\n"
                          "12:00:01.010 <-  0B\r\n12:00:01.020 <-  0C 0D")
            << QStringList { "01", "02" } << QStringList { "0A", "0B", "0C0D" } << QString();
        // The first write uses up the script, so the second finds nothing to match.
        QTest::newRow("a written response is not matched twice")
            << kSession << QStringList { "024103", "024103" } << QStringList { "06", "15" } << QString();
        QTest::newRow("empty script") << QByteArray() << QStringList { "024103" } << QStringList() << QString();
        QTest::newRow("lower-case digits") << QByteArray("\r\n12:00:00.000 ->  0a ff\r\n12:00:00.020 <-  be ef")
                                           << QStringList { "0AFF" } << QStringList { "BEEF" } << QString();
        // Spaces drop out before the digits are paired from the right: 001 gives 00 01, and 065
        // 066 gives 06 50 66.
        QTest::newRow("decimal data is read as hexadecimal digits")
            << QByteArray("\r\n12:00:00.000 -> 001 \r\n12:00:00.020 <- 065 066 ") << QStringList { "0001" }
            << QStringList { "065066" } << QString();
        // Pairing from the right turns ABC into 0A BC. In the response, characters that are not
        // hexadecimal digits are dropped, and of Zdravo! just d and a remain, giving DA.
        QTest::newRow("an odd digit stands alone in front")
            << QByteArray("\r\n12:00:00.000 ->  ABC\r\n12:00:00.020 <-  Zdravo!") << QStringList { "0ABC" }
            << QStringList { "DA" } << QString();
        // Eleven characters are still too few for an entry. Such a line between a request and its
        // response does not part them.
        QTest::newRow("lines too short to hold an entry are skipped")
            << QByteArray("\r\n\r\nshort line\r\n12:00:00.000 ->  01\r\n12345678901\r\n12:00:00.020 <-  02")
            << QStringList { "01" } << QStringList { "02" } << QString();
        QTest::newRow("a log in LF lines") << QByteArray("\n12:00:00.000 ->  01\n12:00:00.020 <-  02\n")
                                           << QStringList { "01" } << QStringList { "02" } << QString();
    }

    void script()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, answers);
        QFETCH(QString, nextLine);

        m_mock->setLogFile(logWith(log));
        // The writes follow one another without waiting for answers. The script moves on during
        // the write itself, while the answers leave later from the event loop.
        for (const QByteArray &bytes : hexList(writes))
            m_driver->write(bytes);
        expectAnswers(hexList(answers));
        QCOMPARE(m_mock->nextLine(), nextLine);
    }

    // The moment each answer leaves, in milliseconds after the write.
    void recordedDelays_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QList<int>>("delays");

        QTest::newRow("recorded spacing") << kSession << QList<int> { 20, 500 };
        // 15 was recorded at 100 ms but stands behind 06, which is due at 300 ms. It cannot
        // overtake, so both leave at 300.
        QTest::newRow("responses leave in queue order")
            << QByteArray("\r\n12:00:00.000 ->  02 41 03\r\n12:00:00.300 <-  06\r\n12:00:00.100 <-  15")
            << QList<int> { 300, 300 };
        // As times of day, 00:00:00.010 lies before 23:59:59.990. The answer therefore leaves at
        // once and not after the 20 ms that really passed.
        QTest::newRow("recorded before the request, across midnight")
            << QByteArray("\r\n23:59:59.990 ->  02 41 03\r\n00:00:00.010 <-  06") << QList<int> { 0 };
        // A time that cannot be read costs the answer its delay but does not drop it.
        QTest::newRow("unreadable time") << QByteArray("\r\n12:00:00.000 ->  02 41 03\r\nxx:00:00.200 <-  06")
                                         << QList<int> { 0 };
    }

    void recordedDelays()
    {
        QFETCH(QByteArray, log);
        QFETCH(QList<int>, delays);

        // The mock's due times run on the program's steady clock, stepped here through each answer's moment.
        const qint64 start = 1000;
        // Must be set before the write, because the due times count from that moment.
        Clock::setElapsed(start);
        m_mock->setDelayResponse(true);
        m_mock->setLogFile(logWith(log));
        QList<int> times;
        // Notes the moment of each answer relative to the write. It captures locals by reference,
        // and the connection ends when cleanup() deletes the port.
        connect(m_port, &FakeDevice::received, this, [&] { times << int(Clock::elapsed() - start); });
        m_driver->write(QByteArray::fromHex("024103"));
        // Each delay is tried one millisecond early, when nothing may leave, and then on time: 20
        // and 500 give the steps 19, 20, 499 and 500. qMax() keeps a delay of 0 from stepping
        // before the write.
        QList<int> steps;
        for (int delay : delays)
            steps << qMax(0, delay - 1) << delay;
        // Without sorting, the delays 300 and 300 would give 299, 300, 299, 300 and turn the clock
        // back.
        std::sort(steps.begin(), steps.end());
        for (int step : steps) {
            Clock::setElapsed(start + step);
            // Called by hand so that the result depends on the set clock and not on when an event
            // loop timer fires.
            m_mock->processQueue();
        }
        QCOMPARE(times, delays);
    }

    void delayedAnswersAreAnnounced()
    {
        Clock::setElapsed(1000);
        m_mock->setDelayResponse(true);
        m_mock->setLogFile(logWith(kSession));
        // The list is static and would otherwise still hold entries from an earlier use.
        s_messages.clear();
        connect(m_port, &FakeDevice::received, this,
                [](const QByteArray &bytes) { s_messages << "answer " + bytes.toHex(); });
        // Installed after the log is loaded, so the message about loading stays out of the list.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        m_driver->write(QByteArray::fromHex("024103"));
        m_mock->processQueue();
        Clock::setElapsed(1020);
        m_mock->processQueue();
        Clock::setElapsed(1500);
        m_mock->processQueue();
        // Restored before the first comparison, because a failing one returns from the test and
        // would leave the handler in place.
        qInstallMessageHandler(previous);

        QCOMPARE(m_driver->reads().size(), 2);
        const int first = s_messages.indexOf("answer 06");
        const int second = s_messages.indexOf("answer 15");
        // indexOf() gives -1 for a missing answer. The first must also be above 0, as the entry
        // before it is read next.
        QVERIFY(first > 0 && second > first);
        QCOMPARE(s_messages.at(first - 1), QStringLiteral("\"mock\" \"Mock delayed for 20\""));
        // The second wait counts from the moment the first answer left: 500 - 20 = 480.
        QCOMPARE(s_messages.at(second - 1), QStringLiteral("\"mock\" \"Mock delayed for 480\""));
        // The matched lines are logged as they are taken.
        QVERIFY(s_messages.contains("\"mock\" \"12:00:00.000 ->  02 41 03\\r\\n\""));
        // The log ends without a line break, so this entry has none, while the request above shows
        // its own in escaped form.
        QVERIFY(s_messages.contains("\"mock\" \"12:00:00.500 <-  15\""));
    }

    void answersWithoutDelayLeaveAtOnce()
    {
        Clock::setElapsed(1000);
        m_mock->setLogFile(logWith(kSession));
        QSignalSpy answers(m_port, &FakeDevice::received);
        m_driver->write(QByteArray::fromHex("024103"));
        // Nothing leaves inside write(); the answers need the event loop, which first runs in the
        // wait below.
        QCOMPARE(answers.count(), 0);
        // One millisecond on the clock, not the 20 and 500 recorded.
        Clock::setElapsed(1001);
        // The clock stands at 1001, so answers held back for their recorded 20 and 500 ms would
        // not come due and the wait would time out.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 60000);
        QCOMPARE(answers.at(0).at(0).toByteArray(), QByteArray::fromHex("06"));
        QCOMPARE(answers.at(1).at(0).toByteArray(), QByteArray::fromHex("15"));
    }

    void lines()
    {
        QSignalSpy next(m_mock, &DeviceImitator::nextLineChanged);
        QSignalSpy last(m_mock, &DeviceImitator::lastLineChanged);
        QSignalSpy file(m_mock, &DeviceImitator::logFileChanged);
        const QString name = logWith(kSession);
        // Has to be announced before the load. The test fails if this text does not appear exactly
        // so, double space included.
        QTest::ignoreMessage(QtDebugMsg, "\"mock\" Loaded until  \"12:00:00.500 <-  15\"");
        m_mock->setLogFile(name);
        QCOMPARE(file.count(), 1);
        QCOMPARE(m_mock->logFile(), name);
        QCOMPARE(m_mock->nextLine(), QStringLiteral("12:00:00.000 ->  02 41 03\r\n"));
        QCOMPARE(m_mock->property("nextLine").toString(), m_mock->nextLine());
        QVERIFY(m_mock->lastLine().isEmpty());
        // Loading gives nextLine() a value but announces just the new file, so a listener has to
        // read the first line itself.
        QCOMPARE(next.count(), 0);
        QCOMPARE(last.count(), 0);

        m_driver->write(QByteArray::fromHex("024103"));
        // No waiting is needed, as the write takes both response lines at once. The request line
        // is not announced as a last line.
        QCOMPARE(last.count(), 2);
        QCOMPARE(last.at(0).at(0).toString(), QStringLiteral("12:00:00.020 <-  06\r\n"));
        QCOMPARE(m_mock->lastLine(), QStringLiteral("12:00:00.500 <-  15"));
        // The line behind the request is not announced when the request is taken. The two signals
        // come from the two responses: the first moves on to 15, the second to the end of the
        // script.
        QCOMPARE(next.count(), 2);
        QCOMPARE(next.at(0).at(0).toString(), QStringLiteral("12:00:00.500 <-  15"));
        QCOMPARE(next.at(1).at(0).toString(), QString());
        QVERIFY(m_mock->nextLine().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_driver->reads().size(), 2, 60000);
    }

    // The counterpart to lines(): with no response to take, the request itself announces what
    // comes next, and so does the last request when it empties the script.
    void requestWithoutResponseAnnouncesTheNextLine()
    {
        m_mock->setLogFile(logWith("\r\n12:00:00.000 ->  01\r\n12:00:00.010 ->  02"));
        QSignalSpy next(m_mock, &DeviceImitator::nextLineChanged);
        m_driver->write(QByteArray::fromHex("01"));
        QCOMPARE(next.count(), 1);
        QCOMPARE(next.at(0).at(0).toString(), QStringLiteral("12:00:00.010 ->  02"));
        m_driver->write(QByteArray::fromHex("02"));
        QCOMPARE(next.count(), 2);
        QCOMPARE(next.at(1).at(0).toString(), QString());
    }

    // The last line is a stored text with a change signal, separate from the position in the
    // script. Setting the same text twice signals once.
    void setLastLineDoesNotMoveTheScript()
    {
        m_mock->setLogFile(logWith(kSession));
        QSignalSpy last(m_mock, &DeviceImitator::lastLineChanged);
        m_mock->setLastLine(QStringLiteral("abc"));
        m_mock->setLastLine(QStringLiteral("abc"));
        QCOMPARE(last.count(), 1);
        QCOMPARE(m_mock->nextLine(), QStringLiteral("12:00:00.000 ->  02 41 03\r\n"));
    }

    void sameFileIsNotReloaded()
    {
        const QString name = logWith(kSession);
        m_mock->setLogFile(name);
        QSignalSpy file(m_mock, &DeviceImitator::logFileChanged);
        // A second load would append the session again, and the second write below would then be
        // answered too.
        m_mock->setLogFile(name);
        QCOMPARE(file.count(), 0);
        m_driver->write(QByteArray::fromHex("024103"));
        m_driver->write(QByteArray::fromHex("024103"));
        expectAnswers(hexList({ "06", "15" }));
    }

    void secondFileIsAppended()
    {
        m_mock->setLogFile(logWith(kSession));
        m_mock->setLogFile(logWith("\r\n13:00:00.000 ->  AA\r\n13:00:00.010 <-  BB"));
        QCOMPARE(m_mock->nextLine(), QStringLiteral("12:00:00.000 ->  02 41 03\r\n"));
        // AA is still behind the first session and is ignored. Once 024103 has used up that
        // session, the same write matches.
        m_driver->write(QByteArray::fromHex("AA"));
        m_driver->write(QByteArray::fromHex("024103"));
        m_driver->write(QByteArray::fromHex("AA"));
        expectAnswers(hexList({ "06", "15", "BB" }));
    }

    void missingFileKeepsTheScript()
    {
        m_mock->setLogFile(logWith(kSession));
        m_mock->setLastLine(QStringLiteral("before"));
        // The message quotes the last line as it stands after reading. Nothing was read here, so
        // it is still the text set above, and it is cleared afterwards.
        QTest::ignoreMessage(QtDebugMsg, "\"mock\" Loaded until  \"before\"");
        m_mock->setLogFile(m_dir.filePath(QStringLiteral("missing.log")));
        QVERIFY(m_mock->lastLine().isEmpty());
        QCOMPARE(m_mock->nextLine(), QStringLiteral("12:00:00.000 ->  02 41 03\r\n"));
    }

    void oddLinesAreTakenIn()
    {
        // The first two lines are long enough to be kept. The second has an arrow but no space, so
        // its 02 is not taken as data.
        m_mock->setLogFile(logWith("\r\nno-spaces-in-this-line\r\n12:00:00.000->02\r\n12:00:00.000 ->  01"));
        QCOMPARE(m_mock->nextLine(), QStringLiteral("no-spaces-in-this-line\r\n"));
        // Without spaces there is no data, so only an empty write moves past such a line.
        m_driver->write(QByteArray());
        // One empty write per odd line, which brings the real entry to the head.
        m_driver->write(QByteArray());
        QCOMPARE(m_mock->nextLine(), QStringLiteral("12:00:00.000 ->  01"));
    }

    void repeatLastResponse()
    {
        QSignalSpy answers(m_port, &FakeDevice::received);
        // Sends at once, without the event loop. Before any response was taken, it sends an empty
        // array.
        m_mock->repeatLastResponse();
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).at(0).toByteArray(), QByteArray());

        m_mock->setLogFile(logWith(kSession));
        m_driver->write(QByteArray::fromHex("024103"));
        // Three are the empty one from above plus 06 and 15.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 3, 60000);
        m_mock->repeatLastResponse();
        QCOMPARE(answers.count(), 4);
        QCOMPARE(answers.at(3).at(0).toByteArray(), QByteArray::fromHex("15"));
    }

    void ports()
    {
        DeviceImitator mock;
        QSignalSpy port(&mock, &DeviceImitator::portChanged);
        QTest::ignoreMessage(QtWarningMsg, "\"Search object error, object with path /none not found\"");
        // An unknown path is still stored and announced; the warning is the sole sign that no
        // object was found.
        mock.setPort(QStringLiteral("/none"));
        QCOMPARE(mock.port(), QStringLiteral("/none"));
        QCOMPARE(port.count(), 1);
        mock.setPort(QStringLiteral("/none"));
        QCOMPARE(port.count(), 1);

        // The same port set again is not wired twice.
        m_mock->setPort(QStringLiteral("/port"));
        m_mock->setLogFile(logWith(kSession));
        m_driver->write(QByteArray::fromHex("024103"));
        expectAnswers(hexList({ "06", "15" }));
    }

    void delayResponseProperty()
    {
        QSignalSpy delay(m_mock, &DeviceImitator::delayResponseChanged);
        QVERIFY(!m_mock->delayResponse());
        // Off is the initial state, so this signals nothing and the count of 1 comes from the
        // property write.
        m_mock->setDelayResponse(false);
        QVERIFY(m_mock->setProperty("delayResponse", true));
        QCOMPARE(delay.count(), 1);
        QVERIFY(m_mock->delayResponse());
    }

    // A session the traffic logger recorded is answered as the device answered then.
    void replaysWhatTheLoggerWrote()
    {
        // Recording uses a device of its own, so the port with the mock on it takes no part.
        FakeDevice device;
        device.setObjectName(QStringLiteral("recorded"));
        ObjectModel::instance()->registerObject(QStringLiteral("/recorded"), &device);
        auto *logger = new PortLogger;
        const QDate day(2020, 2, 2);
        Clock::setNow(QDateTime(day, QTime(9, 0, 0)));
        logger->setPort(QStringLiteral("/recorded"));
        // Sets the wall time to ms after nine, passes the bytes in the given direction and then
        // waits for the logger to catch up.
        const auto step = [&](int ms, const char *hex, bool fromDevice) {
            Clock::setNow(QDateTime(day, QTime(9, 0, 0).addMSecs(ms)));
            if (fromDevice)
                device.feed(QByteArray::fromHex(hex));
            else
                device.write(QByteArray::fromHex(hex));
            // An empty call that blocks until the logger's thread has run it, and with it the
            // events posted there before. Otherwise the clock could move on before an entry is
            // stamped. It would deadlock if the logger lived in this thread.
            QVERIFY(QMetaObject::invokeMethod(
                logger, [] {}, Qt::BlockingQueuedConnection));
        };
        step(0, "05", false);
        step(15, "0601", true);
        step(30, "02", true);
        step(200, "0741", false);
        step(260, "0D0A", true);
        // The path has to be fetched while the logger still exists.
        const QString recorded = logger->logFile();
        delete logger;
        // Ends the fixed time of the recording. From here on the delayed answers come due without
        // the test stepping the clock.
        Clock::reset();

        m_mock->setDelayResponse(true);
        m_mock->setLogFile(recorded);
        m_driver->write(QByteArray::fromHex("05"));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver->reads().size(), 1, 60000);
        // The pieces fed at 15 and 30 ms were logged as one entry, so they come back as one
        // answer.
        QCOMPARE(m_driver->reads().at(0), QByteArray::fromHex("060102"));
        m_driver->write(QByteArray::fromHex("0741"));
        expectAnswers(hexList({ "060102", "0D0A" }));
        // The logger chose the place of this file, so it is not removed along with m_dir.
        QFile::remove(recorded);
    }
};

// Provides a QCoreApplication, whose event loop the waits above need, without asking for a
// display.
QTEST_GUILESS_MAIN(TestDeviceImitator)
#include "tst_deviceimitator.moc"
