/*
 * Checks the framing layer Bisync in both directions through its signals: write() has to emit sent
 * with one wire frame, read() has to emit received with the unpacked data. A frame is 10 02, the
 * data, 10 03 and a CRC-16/MODBUS with its high byte first, taken over the data before escaping or
 * packing. Data rows pair wire bytes with the expected result, and one test joins two layers so
 * that one reads what the other writes. Expected log texts begin with the quoted object name, so
 * the layers that log have to be named first.
 */
#include "devicebytes.h"
#include "io/crccalc.h"
#include "io/protocols/bisync.h"

#include <QSignalSpy>
#include <QTest>

class TestBisync : public QObject
{
    Q_OBJECT

private slots:
    void writeFrames_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("frame");

        // The data 31 10 32 goes out as 31 10 10 32, yet the CRC 1a ac covers the three bytes
        // before doubling.
        QTest::newRow("DLE doubled, CRC over the single byte") << hex("311032") << hex("10023110103210031aac");
        // Without data the CRC stays at its start value FFFF.
        QTest::newRow("empty command") << QByteArray() << hex("10021003ffff");
        // CRC-16/MODBUS of "EA" is 0x10F3: its high byte 0x10 goes out unescaped.
        QTest::newRow("DLE in the CRC") << QByteArray("EA") << hex("10024541100310f3");
    }

    void writeFrames()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, frame);
        Bisync layer;
        QSignalSpy down(&layer, &Bisync::sent);
        layer.write(command);
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toByteArray(), frame);
    }

    void readFrames_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QList<QByteArray>>("data");
        QTest::addColumn<QStringList>("criticals");

        using L = QList<QByteArray>;
        // 00 05 stands for five zero bytes, so 41 00 05 42 unpacks to seven bytes.
        QTest::newRow("run-length packed answer")
            << hex("100241000542100335ca") << L { hex("41000000000042") } << QStringList {};
        QTest::newRow("empty answer") << hex("10021003ffff") << L { QByteArray() } << QStringList {};
        // Ahead of the frame 10 42 is reported as an escape, and none of the stray bytes reaches
        // the data that starts after 10 02.
        QTest::newRow("garbage before the start")
            << hex("41ff0010421002311010321003") + hex("1aac") << L { hex("311032") }
            << QStringList { "\"Bisync\" \"unknown escape command\" \"B\"" };
        QTest::newRow("CRC byte 0x10 is not an escape")
            << hex("10024541100310f3") << L { QByteArray("EA") } << QStringList {};
        // 00 03 expands to three zero bytes, FF 00 to nothing.
        QTest::newRow("zero runs") << hex("10024100034aff001003f899") << L { hex("410000004a") } << QStringList {};
        // The message shows the data and then the received CRC 1a ac with its bytes exchanged. The
        // damaged frame delivers nothing and must not disturb the next one.
        QTest::newRow("bad CRC then a good answer")
            << hex("10023111321003") + hex("1aac") + hex("10023110103210031aac") << L { hex("311032") }
            << QStringList { "\"Bisync\" CRC error \"311132ac1a\"" };
        // 10 15 occurs twice inside the frame, hence two messages. Neither pair enters the data or
        // the CRC.
        QTest::newRow("NAK keeps the frame")
            << hex("1002311015101032101510031aac") << L { hex("311032") }
            << QStringList { "\"Bisync\" FP nije razumio komandu (CRC)", "\"Bisync\" FP nije razumio komandu (CRC)" };
        // 10 07 is dropped as a pair, and the CRC f5 95 belongs to the remaining 31 32.
        QTest::newRow("unknown escape") << hex("1002311007321003") + hex("f595") << L { hex("3132") }
                                        << QStringList { "\"Bisync\" \"unknown escape command\" \"\\x07\"" };
    }

    void readFrames()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QList<QByteArray>, data);
        QFETCH(QStringList, criticals);

        // The first pass hands over the whole wire, the second one byte per read(). Escapes, run
        // counts and the CRC are then split between calls, so the layer has to keep its state from
        // one read() to the next.
        for (int byteAtATime = 0; byteAtATime < 2; ++byteAtATime) {
            Bisync layer;
            layer.setObjectName(QStringLiteral("Bisync"));
            QSignalSpy up(&layer, &Bisync::received);
            // An expected message is used up by one match and fails the test when it does not
            // come, so the list is registered anew for each pass.
            for (const QString &critical : criticals)
                QTest::ignoreMessage(QtCriticalMsg, critical.toUtf8().constData());
            if (byteAtATime) {
                for (const char byte : wire)
                    layer.read(QByteArray(1, byte));
            } else {
                layer.read(wire);
            }
            QCOMPARE(up.count(), data.size());
            for (int i = 0; i < data.size(); ++i)
                QCOMPARE(up.at(i).at(0).toByteArray(), data.at(i));
        }
    }

    void runCountsAboveSevenBits()
    {
        const QByteArray expanded = QByteArray(200, char(0xFF)) + "z";
        const quint16 crc = CRCCalc::CRC16ModBus(expanded);
        // The count C8 is 200, which a signed char would hold as -56. The CRC is appended high
        // byte first.
        QByteArray wire = hex("1002ffc87a1003");
        wire.append(char(crc >> 8)).append(char(crc & 0xFF));
        Bisync layer;
        QSignalSpy up(&layer, &Bisync::received);
        layer.read(wire);
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.at(0).at(0).toByteArray(), expanded);
    }

    void writtenFramesReadBack_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("text") << QByteArray("S,1,______,_,__;");
        QTest::newRow("DLE and control bytes") << hex("10100203151001");
        QTest::newRow("empty") << QByteArray();
    }

    void writtenFramesReadBack()
    {
        QFETCH(QByteArray, command);
        Bisync near;
        Bisync far;
        QSignalSpy up(&far, &Bisync::received);
        // Both layers live in this thread, so the connection is direct and the frame has been read
        // when write() returns.
        connect(&near, &Bisync::sent, &far, &Bisync::read);
        near.write(command);
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.at(0).at(0).toByteArray(), command);
    }

    void overlongFrameIsDroppedOnce()
    {
        Bisync layer;
        layer.setObjectName(QStringLiteral("Bisync"));
        QSignalSpy up(&layer, &Bisync::received);
        QTest::ignoreMessage(QtWarningMsg, "\"Bisync\" Prepun bafer, odbaceno 65536 bajtova do novog paketa");
        // The first read() exceeds the limit within one call. The second continues the same frame,
        // and its bytes up to and including the closing 10 03 must go without giving data.
        layer.read(hex("1002") + QByteArray(Bisync::maxFrameBytes + 100, 'a'));
        layer.read(QByteArray(100000, 'b') + hex("1003") + hex("1234"));
        QCOMPARE(up.count(), 0);
        // The next 10 02 ends the discarding, and a normal frame gets through again.
        layer.read(hex("10023110103210031aac"));
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.at(0).at(0).toByteArray(), hex("311032"));
    }
};

QTEST_GUILESS_MAIN(TestBisync)
#include "tst_bisync.moc"
