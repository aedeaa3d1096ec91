/*
 * Checks a controller for two doors in both directions. Each slot must send one short command, and
 * a ten-byte answer fills the output, input and lock type fields, with a signal for each field
 * that changed. Answers of another length are refused whole. The last test joins the lock to a
 * real serial port object and a fake device, where the port has to collect the complete answer
 * before the lock reads it.
 */
#include "fakedevice.h"
#include "fakedeviceline.h"
#include "logcapture.h"

#include "io/ports/serial/portserial.h"
#include "lineport.h"
#include "parking/twodoorlock.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

class TestTwoDoorLock : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QByteArray>("bytes");
        // After the "i" comes one place per door, 1 to open and 0 to close. X fills the place of
        // the door that the command does not address.
        QTest::newRow("open first") << "openFirst" << QByteArray("i1X");
        QTest::newRow("open second") << "openSecond" << QByteArray("iX1");
        QTest::newRow("close first") << "closeFirst" << QByteArray("i0X");
        QTest::newRow("close second") << "closeSecond" << QByteArray("iX0");
        QTest::newRow("read state") << "readState" << QByteArray("c");
        QTest::newRow("pulse first") << "pulseFirst" << QByteArray("h");
        QTest::newRow("pulse second") << "pulseSecond" << QByteArray("w");
    }

    void commands()
    {
        QFETCH(QString, slot);
        QFETCH(QByteArray, bytes);
        TwoDoorLock lock;
        FakeDevice line;
        connect(&lock, &TwoDoorLock::sent, &line, &FakeDevice::write);
        // The slot is called by its name from the data row, so a renamed slot fails here at run
        // time and not when compiling.
        QVERIFY(QMetaObject::invokeMethod(&lock, slot.toLatin1().constData()));
        QCOMPARE(line.writes(), QList<QByteArray> { bytes });
    }

    void stateAnswer()
    {
        TwoDoorLock lock;
        // Question marks, one per expected character, stand for a state not yet reported.
        QCOMPARE(lock.getOutput(), QStringLiteral("??"));
        QCOMPARE(lock.getInput(), QStringLiteral("????"));
        QCOMPARE(lock.getLockType(), QStringLiteral("?"));
        QVERIFY(qobject_cast<IODevice *>(&lock));
        QSignalSpy outputs(&lock, &TwoDoorLock::outputChanged);
        QSignalSpy inputs(&lock, &TwoDoorLock::inputChanged);
        QSignalSpy types(&lock, &TwoDoorLock::lockTypeChanged);
        QSignalSpy received(&lock, &TwoDoorLock::received);
        // The layout is fixed: x and two output characters, y and four input characters, z and one
        // type character, ten bytes in all.
        lock.read("x12y3456z7");
        QCOMPARE(lock.getOutput(), QStringLiteral("12"));
        QCOMPARE(lock.getInput(), QStringLiteral("3456"));
        QCOMPARE(lock.getLockType(), QStringLiteral("7"));
        QCOMPARE(outputs.count(), 1);
        QCOMPARE(inputs.count(), 1);
        QCOMPARE(types.count(), 1);
        // The same answer again changes no field, so the three counts still add up to 3.
        lock.read("x12y3456z7");
        QCOMPARE(outputs.count() + inputs.count() + types.count(), 3);
        // Only the field that changed is announced; a zero byte ends a field.
        lock.read(QByteArray("x1\0y3456z7", 10));
        // The explicit length of 10 keeps the bytes after the zero, so the packet still has a
        // valid size. The output goes from "12" to "1" and is announced, while input and type stay
        // the same.
        QCOMPARE(lock.getOutput(), QStringLiteral("1"));
        QCOMPARE(outputs.count(), 2);
        QCOMPARE(inputs.count(), 1);
        QCOMPARE(received.count(), 0);
    }

    void otherLengths_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::newRow("9 bytes") << QList<QByteArray> { "x12y3456z" };
        QTest::newRow("11 bytes") << QList<QByteArray> { "x12y3456z78" };
        QTest::newRow("empty") << QList<QByteArray> { QByteArray() };
        // Together the two pieces are a valid answer, but read() keeps nothing between calls, so
        // each five-byte piece is refused on its own.
        QTest::newRow("split in two") << QList<QByteArray> { "x12y3", "456z7" };
    }

    void otherLengths()
    {
        QFETCH(QList<QByteArray>, reads);
        TwoDoorLock lock;
        lock.setObjectName(QStringLiteral("vrata"));
        QSignalSpy outputs(&lock, &TwoDoorLock::outputChanged);
        LogCapture log;
        for (const QByteArray &bytes : reads)
            lock.read(bytes);
        // One warning per refused read: the split answer gives two, the other rows one.
        QCOMPARE(log.count(QStringLiteral("vrata primljen nepoznat paket"), QtWarningMsg), reads.size());
        QCOMPARE(outputs.count(), 0);
        QCOMPARE(lock.getOutput(), QStringLiteral("??"));
        QCOMPARE(lock.getInput(), QStringLiteral("????"));
        QCOMPARE(lock.getLockType(), QStringLiteral("?"));
    }

    // The controller on a serial line answers its "c"; the port hands the answer up as one read.
    void onASerialLine()
    {
        FakeDeviceLine line(9600, [](const QByteArray &bytes) {
            QList<FakeDeviceLine::Output> out;
            if (bytes.contains('c'))
                out.append({ 5, "x01y1010z2" });
            return out;
        });
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        aimPort(port, line.path(), 9600);
        // The lock refuses partial answers, so the port must gather a full one before passing it
        // on. Its buffer size is taken from the lock's own constant to keep the two in step.
        port.setRxBufferSize(TwoDoorLock::answerBytes);
        port.setRxBufferTimeout(500);
        port.start();
        // Wait for the port to open before asking for the state, so that the request is not made
        // on a port that is still starting.
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);
        TwoDoorLock lock;
        wireToPort(lock, port);
        lock.readState();
        QTRY_COMPARE_WITH_TIMEOUT(lock.getInput(), QStringLiteral("1010"), 60000);
        QCOMPARE(lock.getOutput(), QStringLiteral("01"));
        QCOMPARE(lock.getLockType(), QStringLiteral("2"));
        // The device heard the request once and nothing else, so the lock sends nothing in reply
        // to the answer.
        QCOMPARE(line.heard(), QByteArray("c"));
        port.close();
    }
};

QTEST_GUILESS_MAIN(TestTwoDoorLock)
#include "tst_twodoorlock.moc"
