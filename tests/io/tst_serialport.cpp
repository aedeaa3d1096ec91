/*
 * Runs SerialPort against pseudo-terminals in place of hardware and follows its life: opening,
 * carrying bytes both ways, closing on an error and trying again from a timer. The tests look at
 * the wrapped QSerialPort and the retry timer directly. They also pin the log text through
 * ignoreMessage, which has to be registered before the step that logs and fails the test if the
 * message does not come. Timed checks run the event loop, which incoming bytes and retries depend
 * on. One test needs the socat program.
 */
#include "io/ports/serial/serialport.h"
#include "pseudoterminal.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray joined(const QSignalSpy &spy)
{
    // A single write may arrive as several received signals, so the pieces are joined before they
    // are compared.
    QByteArray all;
    for (const QList<QVariant> &arguments : spy)
        all += arguments.first().toByteArray();
    return all;
}

// A port named "sp" on the other end of a pseudo-terminal that the test holds.
struct PortOnLine
{
    PortOnLine()
    {
        // The expected log lines begin with this name in quotes.
        port.setObjectName(QStringLiteral("sp"));
        port.setAddress(line.otherEnd());
        serial = qobject_cast<QSerialPort *>(port.as(QStringLiteral("QSerialPort")));
        // Found as a child object of the port; whether it is active tells if a retry is pending.
        timer = port.findChild<QTimer *>();
    }

    // Declared before port, so it exists when the constructor asks for its other end, and it is
    // destroyed after port, which keeps the line there until the port is gone.
    PseudoTerminal line;
    SerialPort port;
    QSerialPort *serial = nullptr;
    QTimer *timer = nullptr;
};

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void wrapsQSerialPort()
    {
        SerialPort port;
        QVERIFY(port.qt_metacast("IODevice"));
        QVERIFY(port.qt_metacast(IODevice_iid));
        auto *serial = qobject_cast<QSerialPort *>(port.as(QStringLiteral("QSerialPort")));
        QVERIFY(serial);
        // The port owns the inner object as its parent, so a test must not delete it.
        QCOMPARE(serial->parent(), &port);
        QCOMPARE(port.address(), QString());
        QCOMPARE(port.baudRate(), int(serial->baudRate()));

        QSignalSpy addressChanged(&port, &SerialPort::addressChanged);
        QSignalSpy baudRateChanged(&port, &SerialPort::baudRateChanged);
        port.setAddress(QStringLiteral("/dev/ttyS7"));
        // Setting the same value again must raise no second signal; the counts below expect one
        // each.
        port.setAddress(QStringLiteral("/dev/ttyS7"));
        port.setBaudRate(19200);
        port.setBaudRate(19200);
        QCOMPARE(addressChanged.count(), 1);
        QCOMPARE(baudRateChanged.count(), 1);
        // QSerialPort reports the short name, without the /dev/ in front.
        QCOMPARE(serial->portName(), QStringLiteral("ttyS7"));
        QCOMPARE(serial->baudRate(QSerialPort::Input), 19200);
        QCOMPARE(serial->baudRate(QSerialPort::Output), 19200);
    }

    // Bytes both ways over a linked pair of pseudo-terminals.
    void socatPairCarriesBytesBothWays()
    {
        QProcess socat;
        // With -d given twice, socat logs the names of the two terminals it creates to standard
        // error, where the loop below picks them up.
        socat.start(QStringLiteral("socat"),
                    { QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                      QStringLiteral("pty,raw,echo=0") });
        QVERIFY(socat.waitForStarted(3000));
        // A failing check macro returns from the function at once, so a guard stops the process on
        // each way out.
        const auto stopSocat = qScopeGuard([&socat] {
            socat.kill();
            socat.waitForFinished(3000);
        });
        QStringList ends;
        QByteArray text;
        const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
        QElapsedTimer clock;
        clock.start();
        // By the time socat reports its transfer loop, both terminal names have been logged. If
        // that takes more than five seconds, the loop gives up and the count of ends decides.
        while (!text.contains("starting data transfer loop") && clock.elapsed() < 5000) {
            socat.waitForReadyRead(100);
            text += socat.readAllStandardError();
        }
        auto matches = ptyLine.globalMatch(QString::fromLatin1(text));
        while (matches.hasNext())
            ends.append(matches.next().captured(1));
        QCOMPARE(ends.size(), 2);

        SerialPort port;
        port.setObjectName(QStringLiteral("sp"));
        port.setAddress(ends[0]);
        port.setBaudRate(115200);
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("\"sp\" Otvoren serijski port  \"%1\" 115200").arg(ends[0])));
        port.start();

        // A plain file descriptor, with -1 for failure, which the test closes itself at the end.
        const int other = PseudoTerminal::openEnd(ends[1]);
        QVERIFY(other != -1);
        QSignalSpy up(&port, &SerialPort::received);
        QCOMPARE(::write(other, "ping", 4), ssize_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(joined(up), QByteArray("ping"), 60000);

        QSignalSpy down(&port, &SerialPort::sent);
        port.write("pong");
        // No event loop has run since the write, so sent has to be raised within write() itself.
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.first().first().toByteArray(), QByteArray("pong"));
        QCOMPARE(PseudoTerminal::readFor(other, "pong"), QByteArray("pong"));
        ::close(other);
    }

    // A missing device is retried every five seconds until it appears.
    void missingDeviceIsRetried()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ttyLater"));
        SerialPort port;
        port.setObjectName(QStringLiteral("sp"));
        port.setAddress(path);
        auto *timer = port.findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(!timer->isActive());

        // A failed attempt logs twice: a warning that names the error, and a critical line with
        // the path and the speed.
        QTest::ignoreMessage(QtWarningMsg, "\"sp\" Error occured  DeviceNotFoundError");
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(QStringLiteral("^\"sp\" Greska otvaranja serijskog porta  \"%1\" 9600 \".+\"$")
                                   .arg(QRegularExpression::escape(path))));
        port.start();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        QVERIFY(!timer->isSingleShot());
        QElapsedTimer clock;
        clock.start();

        // The device appears; the next attempt opens it and stops the retries.
        PseudoTerminal line;
        QVERIFY(line.isValid());
        // The link puts the pseudo-terminal at the path the port is already trying, so the address
        // needs no change.
        QVERIFY(QFile::link(line.otherEnd(), path));
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("\"sp\" Otvoren serijski port  \"%1\" 9600").arg(path)));
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
        // The retry is due after 5000 ms. The margin of 500 allows for a timer that fires a little
        // early and for a clock started just after it; anything shorter means the port did not
        // wait its interval.
        QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
        auto *serial = qobject_cast<QSerialPort *>(port.as(QStringLiteral("QSerialPort")));
        QVERIFY(serial->isOpen());

        QCOMPARE(::write(line.master(), "ok", 2), ssize_t(2));
        // Connected after the write but before the event loop runs again, so the bytes cannot have
        // been reported yet.
        QSignalSpy up(&port, &SerialPort::received);
        QTRY_COMPARE_WITH_TIMEOUT(joined(up), QByteArray("ok"), 60000);
    }

    // Opening an open line is an error: the line closes and is reopened by the timer.
    void openWhileOpen()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        on.port.open();
        QVERIFY(on.serial->isOpen());
        QVERIFY(!on.timer->isActive());

        // QSerialPort answers open() on an open device with OpenError. That one error is expected
        // to close the line, and the attempt then counts as failed, which starts the timer.
        QTest::ignoreMessage(QtWarningMsg, "\"sp\" Error occured  OpenError");
        QTest::ignoreMessage(QtWarningMsg, "\"sp\" closing port (error)");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^\"sp\" Greska otvaranja serijskog porta "));
        on.port.open();
        QVERIFY(!on.serial->isOpen());
        QVERIFY(on.timer->isActive());
    }

    // The device goes away under an open line.
    void vanishedDeviceIsRetried()
    {
        PortOnLine on;
        QVERIFY(on.line.isValid());
        on.port.open();
        QVERIFY(on.serial->isOpen());

        // The kind of error a vanished device gives can differ between systems, so the pattern
        // accepts any name ending in Error.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"sp\" Error occured  \\w+Error$"));
        QTest::ignoreMessage(QtWarningMsg, "\"sp\" closing port (error)");
        // The port learns of the loss through the event loop, hence the timed check instead of an
        // immediate one.
        on.line.closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(!on.serial->isOpen(), 60000);
        QVERIFY(on.timer->isActive());
    }

    // A user's close leaves a running retry alone; closing a closed line only says so.
    void closeKeepsRetrying()
    {
        SerialPort port;
        port.setObjectName(QStringLiteral("sp"));
        port.setAddress(QStringLiteral("/nonexistent/ttyS9"));
        auto *timer = port.findChild<QTimer *>();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^\"sp\" Greska otvaranja serijskog porta "));
        port.start();
        QVERIFY(timer->isActive());

        // The reason in brackets tells a close by hand from one after an error. The second warning
        // is added because the line was not open.
        QTest::ignoreMessage(QtWarningMsg, "\"sp\" closing port (user)");
        QTest::ignoreMessage(QtWarningMsg, "\"sp\" Port nije bio otvoren");
        port.close();
        // close() does not stop the timer, so further attempts to open the line still follow.
        QVERIFY(timer->isActive());

        // The closed line still echoes what is written to it.
        QSignalSpy down(&port, &SerialPort::sent);
        port.write("x");
        QCOMPARE(down.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
