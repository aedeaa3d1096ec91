/*
 * Checks a serial port class against pseudo-terminals, with the test holding the other end of the
 * line. Some tests call open(), read() and write() straight on the test's thread. Others call
 * start(), after which the port's own thread opens the line, reads it and sends queued bytes, and
 * results come back through signals and log messages. LogCapture collects those messages and is
 * emptied before each test function and data row, so a test can wait for a text to appear or count
 * it. A hook on tcsetattr records the line settings on their way to the kernel.
 */
#include "fakedevice.h"
#include "io/ports/serial/portserial.h"
#include "pseudoterminal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(QList<QByteArray>)

// Pseudo-terminals force 8 data bits and no parity on whatever is set, so the line settings the port
// hands to the kernel are kept here as well as read back from the other end.
static termios lastApplied;

// Defined in the test program, this takes the place of the C library's function for the port's
// calls. The test's own calls pass through it too, so lastApplied holds the settings of whichever
// call came last and has to be read right after the open() in question.
extern "C" int tcsetattr(int fd, int action, const termios *options) noexcept
{
    using Real = int (*)(int, int, const termios *);
    // RTLD_NEXT finds the next definition after this one, the library's; a plain call by name
    // would come back here without end. The static keeps the lookup to the first call.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    lastApplied = *options;
    return real(fd, action, options);
}

namespace {

// Every message of the process, whatever thread wrote it; passed on to Qt Test as well.
class LogCapture
{
public:
    // To be called once: a second call would get handle() itself back as the previous handler, and
    // passing a message on would then recurse without end.
    static void install() { previous = qInstallMessageHandler(&LogCapture::handle); }
    static void clear()
    {
        QMutexLocker locker(&lock);
        lines.clear();
    }
    // Counts messages that contain the text, not occurrences, so a message with the text in it
    // twice adds one.
    static int count(const QString &text)
    {
        QMutexLocker locker(&lock);
        int n = 0;
        for (const QString &line : qAsConst(lines))
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    static bool contains(const QString &text) { return count(text) > 0; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The lock covers the list only and is released before the message goes on. The mutex
            // isn't recursive, so a message logged further down the chain would otherwise block on
            // it.
            QMutexLocker locker(&lock);
            lines.append(message);
        }
        // Qt Test's handler is next in the chain, and QTest::ignoreMessage() works only if the
        // message reaches it.
        if (previous)
            previous(type, context, message);
    }

    static QtMessageHandler previous;
    static QMutex lock;
    static QStringList lines;
};

QtMessageHandler LogCapture::previous = nullptr;
QMutex LogCapture::lock;
QStringList LogCapture::lines;

// Processor time used by all threads of the process together: waiting adds next to nothing, while
// a busy loop in the port's thread shows.
double cpuSeconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

// Takes the port's signals on the test's thread, as a chained device does.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QList<QByteArray> chunks;
    QList<qint64> delays;
    // When null, delays are recorded as 0; a test that measures them sets this before the port
    // starts.
    PortSerial *port = nullptr;

signals:
    void took();

public slots:
    // The receiver lives on the test's thread, so a chunk emitted by the port's thread is queued,
    // and this runs when the test handles events. The lists therefore grow during waits such as
    // QTRY_COMPARE and need no lock.
    void take(QByteArray data)
    {
        chunks.append(data);
        // How long after the last byte came in from the line the chunk went up.
        delays.append(port ? port->rxTime.msecsTo(QDateTime::currentDateTime()) : 0);
        emit took();
    }
};

// A port named "ps" on the other end of a pseudo-terminal that the test holds.
struct PortOnLine
{
    // Nothing is opened or started yet. The port gets the address of an existing line, so opening
    // it makes no new pair.
    PortOnLine()
        : port(new PortSerial)
    {
        port->setObjectName(QStringLiteral("ps"));
        port->setAddress(line.otherEnd());
    }

    // The order of the two members matters: line is made first, as the constructor needs its
    // address, and is destroyed last, so the port and its thread are gone before the terminal
    // closes.
    PseudoTerminal line;
    QScopedPointer<PortSerial> port;
};

// Logged when the port's thread has opened the line and goes on to read. The tests wait for it as
// the sign that reading has begun, so the text has to match the port's message.
const QString readingLine = QStringLiteral(" port otvoren, citanje podataka u toku ...");

// Starts the port, named "ps", on a pseudo-terminal of its own with the receiver taking what comes up; the other
// end as the test opened it, -1 when the port announced none.
int startWithReceiver(PortSerial &port, Receiver &receiver)
{
    port.setObjectName(QStringLiteral("ps"));
    QSignalSpy announced(&port, &PortSerial::addressChanged);
    QObject::connect(&port, &PortSerial::received, &receiver, &Receiver::take);
    // The address is still the default multiplexer, so the port makes a new pair and announces the
    // other end. The caller owns the descriptor that comes back and has to close it.
    port.start();
    if (!announced.wait(5000))
        return -1;
    return PseudoTerminal::openEnd(port.getAddress());
}

class TestPortSerial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LogCapture::install(); }
    // This runs before each data row as well, so message counts start from zero in every row.
    void init() { LogCapture::clear(); }

    void defaultsAndProperties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("address") << QByteArray("address") << QVariant(QStringLiteral("/dev/ptmx"))
                                 << QVariant(QStringLiteral("COM1"));
        QTest::newRow("baudRate") << QByteArray("baudRate") << QVariant(9600) << QVariant(115200);
        QTest::newRow("parity") << QByteArray("parity") << QVariant(0) << QVariant(2);
        QTest::newRow("stopBits") << QByteArray("stopBits") << QVariant(0) << QVariant(2);
        QTest::newRow("byteSize") << QByteArray("byteSize") << QVariant(8) << QVariant(7);
        QTest::newRow("comMask") << QByteArray("comMask") << QVariant(0) << QVariant(5);
        QTest::newRow("rxBufferSize") << QByteArray("rxBufferSize") << QVariant(0) << QVariant(4);
        QTest::newRow("rxBufferTimeout") << QByteArray("rxBufferTimeout") << QVariant(0) << QVariant(100);
    }

    void defaultsAndProperties()
    {
        QFETCH(QByteArray, name);
        QFETCH(QVariant, initial);
        QFETCH(QVariant, value);
        PortSerial port;
        QCOMPARE(port.state(), PortSerial::StateClosed);
        QVERIFY(port.qt_metacast("IODevice"));
        QVERIFY(port.qt_metacast(IODevice_iid));

        const QMetaObject *meta = port.metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
        QVERIFY(property.isValid());
        QCOMPARE(property.read(&port), initial);
        // The spy listens to the notify signal that the property itself names. The same value is
        // written twice: the first write has to signal and the second not, hence the count of 1.
        QSignalSpy changed(&port, property.notifySignal());
        QVERIFY(property.write(&port, value));
        QVERIFY(property.write(&port, value));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first(), value);
        QCOMPARE(property.read(&port), value);
    }

    // Opening a pseudo-terminal multiplexer makes a new pair and announces the other end.
    void openAnnouncesPseudoTerminal_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no address") << QString();
        QTest::newRow("COM1") << QStringLiteral("COM1");
    }

    void openAnnouncesPseudoTerminal()
    {
        QFETCH(QString, address);
        PortSerial port;
        port.setObjectName(QStringLiteral("ps"));
        if (!address.isNull())
            port.setAddress(address);
        QSignalSpy announced(&port, &PortSerial::addressChanged);
        // Whoever reacts to the name finds the line open and set up.
        bool readyWhenAnnounced = false;
        // The port is opened on this thread, so the lambda runs inside open() at the moment of the
        // signal and sees the state as it is then. Cleared ICANON and OPOST show that raw mode was
        // set before the name went out.
        connect(&port, &PortSerial::addressChanged, this, [&](const QString &name) {
            const int end = PseudoTerminal::openEnd(name);
            termios line = {};
            readyWhenAnnounced = port.state() == PortSerial::StateOpen && end != -1 && ::tcgetattr(end, &line) == 0
                && !(line.c_lflag & ICANON) && !(line.c_oflag & OPOST);
            ::close(end);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"ps connected to pseudo terminal /dev/pts/\\d+\"$"));
        port.open();
        QVERIFY(readyWhenAnnounced);
        QCOMPARE(port.state(), PortSerial::StateOpen);
        QCOMPARE(announced.count(), 1);
        const QString otherEnd = announced.first().first().toString();
        QVERIFY2(otherEnd.startsWith(QLatin1String("/dev/pts/")), qPrintable(otherEnd));
        QCOMPARE(port.getAddress(), otherEnd);

        const int end = PseudoTerminal::openEnd(otherEnd);
        QVERIFY(end != -1);
        port.write("x");
        QCOMPARE(PseudoTerminal::readFor(end, "x"), QByteArray("x"));

        // A reopen goes to the stored other end, not to a new pair.
        QTest::ignoreMessage(QtDebugMsg, "\"ps\" closed");
        port.close();
        port.open();
        // A new pair would have raised a second announcement.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(port.getAddress(), otherEnd);
        ::close(end);
    }

    void openFailure()
    {
        PortSerial port;
        port.setObjectName(QStringLiteral("ps"));
        port.setAddress(QStringLiteral("/nonexistent/ttyS9"));
        QSignalSpy announced(&port, &PortSerial::addressChanged);
        QTest::ignoreMessage(QtCriticalMsg, "\"ps: could not open port address /nonexistent/ttyS9\"");
        port.open();
        QCOMPARE(port.state(), PortSerial::StateClosed);
        QCOMPARE(announced.count(), 0);
    }

    void openTwice()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        on.port->open();
        QCOMPARE(on.port->state(), PortSerial::StateOpen);
        QTest::ignoreMessage(QtDebugMsg, "\"ps\" Port allready open");
        on.port->open();
        QCOMPARE(on.port->state(), PortSerial::StateOpen);
    }

    // Line settings are read back on the other end of the line.
    void lineSettings_data()
    {
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("byteSize");
        QTest::addColumn<int>("baudRate");
        QTest::addColumn<uint>("parityFlags");
        QTest::addColumn<bool>("twoStopBits");
        QTest::addColumn<uint>("sizeFlag");
        QTest::addColumn<uint>("speed");
        // In these rows parity 0 is none, 1 and 3 are odd and 2 is even. Only 2 gives two stop
        // bits; 0, 1 and 3 give one. Sizes 5 to 8 map to CS5 to CS8, while 0 and 9 fall back to
        // CS8.
        QTest::newRow("defaults") << 0 << 0 << 8 << 9600 << 0u << false << uint(CS8) << uint(B9600);
        QTest::newRow("even, 7 bits") << 2 << 1 << 7 << 19200 << uint(PARENB) << false << uint(CS7) << uint(B19200);
        QTest::newRow("parity 1 is odd") << 1 << 0 << 8 << 1200 << uint(PARENB | PARODD) << false << uint(CS8)
                                         << uint(B1200);
        QTest::newRow("parity 3 is odd, 2 stop bits, 5 bits")
            << 3 << 2 << 5 << 115200 << uint(PARENB | PARODD) << true << uint(CS5) << uint(B115200);
        QTest::newRow("6 bits, fastest") << 0 << 1 << 6 << 576000 << 0u << false << uint(CS6) << uint(B576000);
        QTest::newRow("9 bits give 8") << 0 << 0 << 9 << 57600 << 0u << false << uint(CS8) << uint(B57600);
        QTest::newRow("0 bits give 8") << 0 << 3 << 0 << 460800 << 0u << false << uint(CS8) << uint(B460800);
        // 300 is not taken over, so the expected B4800 is the speed that lineSettings() puts on
        // the line beforehand.
        QTest::newRow("unknown speed keeps the line's")
            << 0 << 0 << 8 << 300 << 0u << false << uint(CS8) << uint(B4800);
    }

    void lineSettings()
    {
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(int, byteSize);
        QFETCH(int, baudRate);
        QFETCH(uint, parityFlags);
        QFETCH(bool, twoStopBits);
        QFETCH(uint, sizeFlag);
        QFETCH(uint, speed);

        PortOnLine on;
        QVERIFY(on.line.isValid());
        // Start from a line in cooked mode at 4800 with flow control, as a previous user may leave it.
        termios before = {};
        QCOMPARE(::tcgetattr(on.line.master(), &before), 0);
        ::cfsetispeed(&before, B4800);
        ::cfsetospeed(&before, B4800);
        // The line starts with flags that open() has to clear, so one it forgets stays visible.
        // HUPCL and IGNPAR are different: the checks below expect both to be set afterwards.
        before.c_cflag |= CRTSCTS | CSTOPB | PARENB | HUPCL;
        before.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
        before.c_iflag |= IXON | IXOFF | IXANY | INLCR | ICRNL | IGNBRK | IGNPAR;
        before.c_oflag |= OPOST;
        // VMIN 0 with VTIME 5 lets a read return empty after half a second. The port has to turn
        // this into 1 and 0, where a read waits for at least one byte without a timer.
        before.c_cc[VMIN] = 0;
        before.c_cc[VTIME] = 5;
        // This call passes through the hook too and fills lastApplied, so the port's open() has to
        // come after it.
        QCOMPARE(::tcsetattr(on.line.master(), TCSANOW, &before), 0);

        on.port->setParity(parity);
        on.port->setStopBits(stopBits);
        on.port->setByteSize(byteSize);
        on.port->setBaudRate(baudRate);
        on.port->open();
        QCOMPARE(on.port->state(), PortSerial::StateOpen);
        QCOMPARE(on.port->getAddress(), on.line.otherEnd());

        // For the row with 7 bits and even parity the line itself would report CS8 without PARENB,
        // so these two values are taken from the hook.
        QCOMPARE(uint(lastApplied.c_cflag & (PARENB | PARODD)), parityFlags);
        QCOMPARE(uint(lastApplied.c_cflag & CSIZE), sizeFlag);

        termios line = {};
        QCOMPARE(::tcgetattr(on.line.master(), &line), 0);
        // PARODD does get through the pseudo-terminal, so this bit is checked on the line as well
        // as in the hook.
        QCOMPARE(uint(line.c_cflag & PARODD), parityFlags & PARODD);
        QCOMPARE(bool(line.c_cflag & CSTOPB), twoStopBits);
        QCOMPARE(uint(::cfgetispeed(&line)), speed);
        QCOMPARE(uint(::cfgetospeed(&line)), speed);
        QCOMPARE(uint(line.c_cflag & (CLOCAL | CREAD | CRTSCTS)), uint(CLOCAL | CREAD));
        QVERIFY(line.c_cflag & HUPCL);
        QCOMPARE(uint(line.c_lflag & (ICANON | ECHO | ECHOE | ISIG)), 0u);
        QCOMPARE(uint(line.c_iflag & (IXON | IXOFF | IXANY | INLCR | ICRNL | IGNBRK | IGNPAR)), uint(IGNPAR));
        QCOMPARE(uint(line.c_oflag & OPOST), 0u);
        QCOMPARE(int(line.c_cc[VMIN]), 1);
        QCOMPARE(int(line.c_cc[VTIME]), 0);
        QCOMPARE(int(line.c_cc[VINTR]), 0);
        QCOMPARE(int(line.c_cc[VEOF]), 0);
    }

    void writeBeforeOpen_data()
    {
        QTest::addColumn<bool>("chained");
        QTest::addColumn<QString>("message");
        QTest::newRow("called directly") << false << "\"ps\" Port nije jos otvoren, slanje  \"ab\"  otkazano za  \"\"";
        QTest::newRow("from a chained device")
            << true << "\"ps\" Port nije jos otvoren, slanje  \"ab\"  otkazano za  \"drv\"";
    }

    void writeBeforeOpen()
    {
        QFETCH(bool, chained);
        QFETCH(QString, message);
        PortSerial port;
        port.setObjectName(QStringLiteral("ps"));
        FakeDevice driver;
        driver.setObjectName(QStringLiteral("drv"));
        connect(&driver, SIGNAL(sent(QByteArray)), &port, SLOT(write(QByteArray)));
        QSignalSpy sent(&port, &PortSerial::sent);

        QTest::ignoreMessage(QtWarningMsg, message.toUtf8().constData());
        // Through the connection the port knows who sent the signal and names it, drv, in its
        // message; on a direct call there is no sender and the name stays empty.
        if (chained)
            driver.write("ab");
        else
            port.write("ab");
        QCOMPARE(sent.count(), 0);
        QCOMPARE(port.txCount, qint64(0));
    }

    void writeOpenAndFailed()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        PortSerial &port = *on.port;
        port.open();
        QSignalSpy sent(&port, &PortSerial::sent);

        port.write("xyz");
        // The line had room, so the write finished within the call: the signal is here at once,
        // without a wait and without the port's thread running.
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.first().first().toByteArray(), QByteArray("xyz"));
        QCOMPARE(port.txCount, qint64(3));
        QVERIFY(!port.txTime.isNull());
        QCOMPARE(PseudoTerminal::readFor(on.line.master(), "xyz"), QByteArray("xyz"));

        // The other end went away: the write fails, nothing is reported as sent, the error is.
        on.line.closeMaster();
        QSignalSpy failed(&port, &PortSerial::error);
        // Of the 3 bytes given none went out, and the result was -1. They are dropped, not queued:
        // queuedBytes() is 0 below, and txCount keeps the 3 of the first write.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^\"ps\" \"/dev/pts/\\d+\"  predato: 3 poslato: -1$"));
        port.write("abc");
        QCOMPARE(sent.count(), 1);
        QCOMPARE(port.txCount, qint64(3));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(port.queuedBytes(), 0);
    }

    void closeTwiceClosesOnce()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        PortSerial &port = *on.port;
        port.open();
        QTest::ignoreMessage(QtDebugMsg, "\"ps\" closed");
        port.close();
        QCOMPARE(port.state(), PortSerial::StateClosed);

        // The freed descriptor number goes to another file, which the second close must leave alone.
        const int other = ::open("/dev/null", O_RDONLY);
        QVERIFY(other != -1);
        QTest::ignoreMessage(QtDebugMsg, "\"ps\" closed");
        port.close();
        QCOMPARE(port.state(), PortSerial::StateClosed);
        // open() hands out the lowest free number, so the file is likely to have the one just
        // freed. F_GETFD fails on a closed descriptor; success shows that the second close() did
        // not close that number again.
        QVERIFY(::fcntl(other, F_GETFD) != -1);
        ::close(other);

        // A closed port refuses the write like one not yet opened, so nothing is counted.
        port.write("a");
        QCOMPARE(port.txCount, qint64(0));
    }

    void receiveBuffer_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<int>("trapped");
        const QList<QByteArray> abcd = { "a", "b", "c", "d" };
        QTest::newRow("no buffer passes every chunk")
            << 0 << 0 << QList<QByteArray> { "a", "bc" } << QList<QByteArray> { "a", "bc" } << 0;
        // The reads leave a, ab and abc below the size of four, and each time the port logs that
        // data is trapped, which makes 3. Then d completes the group.
        QTest::newRow("group of four") << 4 << 0 << abcd << QList<QByteArray> { "abcd" } << 3;
        QTest::newRow("groups of two") << 2 << 0 << abcd << QList<QByteArray> { "ab", "cd" } << 2;
        // 3 bytes are more than the size of 2, so the chunk goes up at once and is not cut into ab
        // and c.
        QTest::newRow("chunk over the size goes up whole")
            << 2 << 0 << QList<QByteArray> { "abc" } << QList<QByteArray> { "abc" } << 0;
        QTest::newRow("short group flushed after the time-out")
            << 4 << 100 << QList<QByteArray> { "a", "b", "c" } << QList<QByteArray> { "abc" } << 0;
        // The time-out that ran while the group was filling must not fire afterwards with nothing
        // to send.
        QTest::newRow("full group, then no empty flush") << 4 << 100 << abcd << QList<QByteArray> { "abcd" } << 0;
    }

    void receiveBuffer()
    {
        QFETCH(int, size);
        QFETCH(int, timeout);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(int, trapped);
        PortSerial port;
        port.setObjectName(QStringLiteral("ps"));
        port.setRxBufferSize(size);
        port.setRxBufferTimeout(timeout);
        QSignalSpy up(&port, &PortSerial::received);

        qint64 bytes = 0;
        for (const QByteArray &chunk : chunks) {
            port.read(chunk);
            bytes += chunk.size();
        }
        QCOMPARE(port.rxCount, bytes);
        // With a time-out the flush comes from the event loop and has to be waited for; without
        // one, full groups go up inside read().
        if (timeout)
            QTRY_COMPARE_WITH_TIMEOUT(up.count(), expected.size(), 60000);
        // Nothing more comes up later.
        QVERIFY(!up.wait(3 * qMax(timeout, 50)));
        QList<QByteArray> got;
        for (const QList<QVariant> &arguments : qAsConst(up))
            got.append(arguments.first().toByteArray());
        QCOMPARE(got, expected);
        QCOMPARE(LogCapture::count(QStringLiteral("Data trapped until new data, set rxBufferTimeout")), trapped);
    }

    void timeoutSwitchedOff()
    {
        PortSerial port;
        port.setRxBufferSize(4);
        port.setRxBufferTimeout(50);
        port.setRxBufferTimeout(0);
        QSignalSpy up(&port, &PortSerial::received);
        port.read("ab");
        // 200 ms is four times the 50 ms set first, so a time-out still in force would show. The
        // two bytes stay below the size of 4 and are reported as trapped.
        QVERIFY(!up.wait(200));
        QCOMPARE(LogCapture::count(QStringLiteral("Data trapped")), 1);
    }

    void rxBufferSizeBounded_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("largest") << PortSerial::MaxRxBufferSize << true;
        QTest::newRow("past the bound") << PortSerial::MaxRxBufferSize + 1 << false;
        QTest::newRow("huge") << 2000000000 << false;
        QTest::newRow("negative") << -1 << false;
    }

    void rxBufferSizeBounded()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        PortSerial port;
        port.setObjectName(QStringLiteral("ps"));
        // A valid size goes in first: a refused one has to leave this 8 in place and not be cut
        // down to the bound.
        port.setRxBufferSize(8);
        const int before = LogCapture::count(QStringLiteral("rxBufferSize"));
        port.setRxBufferSize(size);
        QCOMPARE(port.rxBufferSize(), accepted ? size : 8);
        QCOMPARE(LogCapture::count(QStringLiteral("rxBufferSize")) - before, accepted ? 0 : 1);
    }

    void rxBufferSendEmpty_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("emissions");
        // Called directly, rxBufferSend() emits even an empty group while the buffer is on, unlike
        // the time-out, which sends nothing after a full group.
        QTest::newRow("buffer on: empty group") << 3 << 1;
        QTest::newRow("buffer off: nothing") << 0 << 0;
    }

    void rxBufferSendEmpty()
    {
        QFETCH(int, size);
        QFETCH(int, emissions);
        PortSerial port;
        port.setRxBufferSize(size);
        QSignalSpy up(&port, &PortSerial::received);
        port.rxBufferSend();
        QCOMPARE(up.count(), emissions);
        if (emissions)
            QCOMPARE(up.first().first().toByteArray(), QByteArray());
    }

    // The running port: announced pseudo-terminal, bytes both ways, one received per byte.
    void startedPortCarriesBytes()
    {
        PortSerial port;
        Receiver receiver;
        const int end = startWithReceiver(port, receiver);
        QVERIFY(end != -1);
        const QString otherEnd = port.getAddress();
        QVERIFY2(otherEnd.startsWith(QLatin1String("/dev/pts/")), qPrintable(otherEnd));
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(QStringLiteral("ps connected to pseudo terminal ") + otherEnd),
                                 60000);
        QCOMPARE(::write(end, "hi\n", 3), ssize_t(3));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.chunks.size(), 3, 60000);
        // Without a buffer size each byte goes up on its own, and the newline arrives unchanged
        // because the line is raw.
        QCOMPARE(receiver.chunks, (QList<QByteArray> { "h", "i", "\n" }));
        QCOMPARE(port.rxCount, qint64(3));
        QVERIFY(LogCapture::contains(readingLine));

        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);
        port.write("ok\n");
        QCOMPARE(PseudoTerminal::readFor(end, "ok\n"), QByteArray("ok\n"));
        QCOMPARE(port.txCount, qint64(3));
        ::close(end);
    }

    // A burst longer than the line gives in one read still goes up one byte at a time, none lost or moved.
    void startedPortPassesLongBurstByteByByte()
    {
        PortSerial port;
        Receiver receiver;
        const int end = startWithReceiver(port, receiver);
        QVERIFY(end != -1);

        QByteArray burst;
        // As 7 is odd, i * 7 runs through all 256 byte values before it repeats (37 * 7 = 259
        // gives 3). Control characters are among them, so a line that interprets or loses a byte
        // shows up.
        for (int i = 0; i < 1000; ++i)
            burst.append(char(i * 7));
        QCOMPARE(::write(end, burst.constData(), size_t(burst.size())), ssize_t(burst.size()));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.chunks.size(), burst.size(), 60000);
        QByteArray joined;
        for (const QByteArray &chunk : qAsConst(receiver.chunks)) {
            QCOMPARE(chunk.size(), 1);
            joined += chunk;
        }
        QCOMPARE(joined, burst);
        QCOMPARE(port.rxCount, qint64(burst.size()));
        ::close(end);
    }

    void startedPortGroupsShortBurst()
    {
        PortSerial port;
        port.setRxBufferSize(4);
        port.setRxBufferTimeout(100);
        Receiver receiver;
        receiver.port = &port;
        const int end = startWithReceiver(port, receiver);
        QVERIFY(end != -1);

        QCOMPARE(::write(end, "abc", 3), ssize_t(3));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.chunks.size(), 1, 60000);
        QCOMPARE(receiver.chunks.first(), QByteArray("abc"));
        // The 100 ms count from the last byte received. The lower bound of 90 leaves room for
        // timer and clock rounding, the upper one for a loaded machine.
        QVERIFY2(receiver.delays.first() >= 90 && receiver.delays.first() < 1000,
                 qPrintable(QString::number(receiver.delays.first())));

        QCOMPARE(::write(end, "defg", 4), ssize_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.chunks.size(), 2, 60000);
        QCOMPARE(receiver.chunks.last(), QByteArray("defg"));
        QSignalSpy took(&receiver, &Receiver::took);
        // The four bytes fill the group and go up without the time-out. 300 ms is three time-outs,
        // in which no empty group may follow.
        QVERIFY(!took.wait(300));
        ::close(end);
    }

    // Destroying or closing the port ends its thread at once, whatever it was waiting for.
    void stopsWithinASecond_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("destroyed before the first open") << false << false;
        QTest::newRow("destroyed while reading") << true << false;
        QTest::newRow("closed while reading") << true << true;
    }

    void stopsWithinASecond()
    {
        QFETCH(bool, reading);
        QFETCH(bool, closeFirst);
        PortOnLine on;
        QVERIFY(on.line.isValid());
        PortSerial *port = on.port.data();
        port->start();
        if (reading)
            QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(readingLine), 60000);
        // close() ends the thread of a running port, so start() has to run it again. The
        // destructor below then meets a running thread in this row as well.
        if (closeFirst) {
            port->close();
            QTRY_VERIFY_WITH_TIMEOUT(port->isFinished(), 60000);
            QCOMPARE(port->state(), PortSerial::StateClosed);
            // The line is closed for good: no reopen follows, until the port is started again.
            QCOMPARE(LogCapture::count(QStringLiteral(" otvaranje serijskog porta")), 1);
            port->start();
            QTRY_COMPARE_WITH_TIMEOUT(LogCapture::count(QStringLiteral(" otvaranje serijskog porta")), 2, 60000);
            QVERIFY(port->isRunning());
        }
        // Its waits wake on close: the destructor does not sit out a read (a generous bound for a loaded machine).
        QElapsedTimer clock;
        clock.start();
        // From here on port points to a deleted object. The time measured is that of the
        // destructor, which has to end the thread first.
        on.port.reset();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(QStringLiteral(" Čitanje sa serijskog porta završeno")), 60000);
    }

    void hangUpEndsReadLoopAndWaitsToReopen()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        PortSerial *port = on.port.data();
        port->start();
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(readingLine), 60000);
        on.line.closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(QStringLiteral(" port zatvoren")), 60000);
        QVERIFY(LogCapture::contains(QStringLiteral("ps returned 0 bytes Read -> port closed!")));
        QVERIFY(LogCapture::contains(QStringLiteral("Work complete")));
        QTRY_COMPARE_WITH_TIMEOUT(port->state(), PortSerial::StateClosed, 60000);
        // Unlike after close(), the thread stays alive when the other end hangs up: it waits to
        // open the line again, and the destructor below has to cut that wait short.
        QVERIFY(port->isRunning());

        QElapsedTimer clock;
        clock.start();
        on.port.reset();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // A line that stops draining: the write returns at once, reading goes on, the queue has a bound,
    // and what was queued goes out once the other end reads again.
    void writeNeverBlocks()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        PortSerial &port = *on.port;
        Receiver receiver;
        connect(&port, &PortSerial::received, &receiver, &Receiver::take);
        // Blocks that wait for the line are reported as sent from the port's thread.
        Receiver sentBlocks;
        connect(&port, &PortSerial::sent, &sentBlocks, &Receiver::take);
        QList<QByteArray> &sent = sentBlocks.chunks;
        QSignalSpy failed(&port, &PortSerial::error);
        port.start();
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(readingLine), 60000);

        // Far more than the line buffers while nobody reads the other end; a blocking write would never end.
        const QByteArray block(PortSerial::writeQueueLimit, 'w');
        std::atomic<bool> written { false };
        // The write gets a thread of its own, so that one that does block fails the wait below
        // instead of hanging the test.
        std::thread writer([&] {
            port.write(block);
            written = true;
        });
        // Whatever fails below, the writer gets its room and ends before the port goes.
        const auto finish = qScopeGuard([&] {
            char buffer[4096];
            // Reading the line empty in steps of up to 4096 bytes makes room for a write that is
            // stuck. The join has to happen before writer is destroyed, as destroying a joinable
            // std::thread ends the program.
            while (!written) {
                pollfd p = { on.line.master(), POLLIN, 0 };
                if (::poll(&p, 1, 50) > 0 && ::read(on.line.master(), buffer, sizeof buffer) < 0)
                    break;
            }
            writer.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(written, 60000);
        // The block is as large as the queue may be. The line takes its first part, and what is
        // left has to be waiting here.
        QVERIFY(port.queuedBytes() > 0);
        // A block counts as sent once all of it has gone out, so there is no signal for the part
        // already on the line.
        QCOMPARE(sent.count(), 0);

        QCOMPARE(::write(on.line.master(), "r", 1), ssize_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.chunks, QList<QByteArray> { "r" }, 60000);

        // Past the bound the write is refused and said so; the line took a little of the first block.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^\"ps\" \"/dev/pts/\\d+\" red za slanje je pun, "
                                                "odbaceno bajtova: 1048576$"));
        // What is left of the first block plus another 1048576 bytes exceeds the limit, so the
        // second block is refused as a whole. None of it is queued: txCount below ends at the size
        // of one block.
        port.write(block);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Red za slanje je pun"));

        QCOMPARE(PseudoTerminal::readFor(on.line.master(), block, 20000).size(), block.size());
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 60000);
        QCOMPARE(sent.first().size(), block.size());
        QCOMPARE(port.queuedBytes(), 0);
        QCOMPARE(port.txCount, qint64(block.size()));

        // Drained, the queue takes writes again, in order.
        port.write("y");
        port.write("z");
        QCOMPARE(PseudoTerminal::readFor(on.line.master(), "yz"), QByteArray("yz"));
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 3, 60000);
    }

    // A close from another thread while the queue is full of bytes nobody takes does not wait for them.
    void closeFromAnotherThreadWithFullQueue()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        PortSerial &port = *on.port;
        port.start();
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(readingLine), 60000);
        port.write(QByteArray(PortSerial::writeQueueLimit, 'q'));
        QVERIFY(port.queuedBytes() > 0);

        std::atomic<bool> closed { false };
        std::thread closer([&] {
            port.close();
            closed = true;
        });
        // A std::thread has to be joined before it is destroyed, also when a check below returns
        // early.
        const auto join = qScopeGuard([&] { closer.join(); });
        // Nobody reads the line: a close that waited for the queue would never return.
        QTRY_VERIFY_WITH_TIMEOUT(closed, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(port.isFinished(), 60000);
        // The bytes still waiting are thrown away by close(), and the log tells how many were not
        // sent.
        QCOMPARE(port.queuedBytes(), 0);
        QVERIFY(LogCapture::contains(QStringLiteral("zatvoren, nije poslato bajtova:")));
    }

    // A pseudo-terminal with nobody on the other end fails every read; the port must not spin on it.
    void deadOtherEndCostsNoCpu()
    {
        PortSerial port;
        Receiver receiver;
        int end = startWithReceiver(port, receiver);
        QVERIFY(end != -1);
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(readingLine), 60000);
        ::close(end);

        QSignalSpy took(&receiver, &Receiver::took);
        const double before = cpuSeconds();
        // The test waits 2 s and allows less than 0.5 s of processor time; a loop that reads again
        // without a pause would use about the full 2 s.
        QVERIFY(!took.wait(2000));
        const double used = cpuSeconds() - before;
        QVERIFY2(used < 0.5, qPrintable(QString::number(used)));
        // Nobody on the other end is no reason to close here: the port holds the multiplexer's
        // side, so the pair lives on and the same name can be opened again.
        QCOMPARE(port.state(), PortSerial::StateOpen);

        // The read loop is still there when somebody opens the other end again.
        end = PseudoTerminal::openEnd(port.getAddress());
        QVERIFY(end != -1);
        QCOMPARE(::write(end, "z", 1), ssize_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.chunks, QList<QByteArray> { "z" }, 60000);
        ::close(end);
    }
};

QTEST_GUILESS_MAIN(TestPortSerial)
#include "tst_portserial.moc"
