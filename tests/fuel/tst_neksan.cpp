#include "fakedeviceline.h"
#include "fuel/neksan.h"
#include "io/ports/serial/portserial.h"
#include "kmux.h"
#include "logcapture.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using kmux::packet;
using kmux::paired;

namespace {

QByteArray sentBytes(const QSignalSpy &spy)
{
    QByteArray all;
    for (const QList<QVariant> &call : spy)
        all.append(call.at(0).toByteArray());
    return all;
}

// The pairs a dispenser gets for a packet: filler, STX, filler, each byte after STX with a filler, the checksum.
QByteArray transmission(int ta, const QByteArray &packetBytes)
{
    QByteArray bytes;
    bytes.append(char(0xFF));
    bytes.append(char(0x02));
    bytes.append(char(0xFF));
    uchar sum = 0;
    for (int i = 1; i < packetBytes.size(); ++i) {
        bytes.append(packetBytes.at(i));
        bytes.append(char(0xFF));
        sum = uchar(sum + uchar(packetBytes.at(i)));
    }
    bytes.append(char(sum));
    return paired(ta, bytes);
}

QByteArray withoutChecksum(const QByteArray &bytes)
{
    return bytes.left(bytes.size() - 1);
}

} // namespace

// The KMUX controller driver: pairs and digits, packets and their checks, the answers to each report, the
// queued price set and the block, the ENQ count, the echoes of its own characters and packets, sales and trace.
class TestNeksan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void digits()
    {
        const QByteArray expected = QByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F");
        for (int digit = 0; digit < 16; ++digit) {
            QCOMPARE(Neksan::digitByte(digit), uchar(expected.at(digit)));
            QCOMPARE(Neksan::digitOf(uchar(expected.at(digit))), digit);
        }
        QCOMPARE(Neksan::digitOf(0x02), -1);
        QCOMPARE(Neksan::digitOf(0xFF), -1);
        QCOMPARE(Neksan::digitOf(0xF1), -1);
    }

    // The reports of a dispenser, each acknowledged with the dispenser's address twice, and its message.
    void reports_data()
    {
        QTest::addColumn<int>("ta");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("queued");
        QTest::newRow("pump on") << 1 << QByteArray::fromHex("02F0D20FF01EE103C3")
                                 << QStringLiteral(" Ukljucena Pumpa na TA- 1  Ruka- 1") << 0;
        QTest::newRow("nozzle lifted, TA 2")
            << 2 << QByteArray::fromHex("02F0D20FF03CE103E1") << QStringLiteral(" Podignut Pistolj- 1  na TA- 2") << 54;
        QTest::newRow("nozzle lifted, TA 3")
            << 3 << QByteArray::fromHex("02F0D20FF03CD203D2") << QStringLiteral(" Podignut Pistolj- 2  na TA- 3") << 59;
        QTest::newRow("nozzle 9 lifted") << 6 << packet("02F0C9") << QStringLiteral(" Podignut Pistolj- 9  na TA- 6")
                                         << 59;
        QTest::newRow("prices accepted") << 4 << packet("02F06") << QStringLiteral(" Postavljene Cijene na TA- 4") << 0;
        QTest::newRow("blocked") << 5 << packet("02F04") << QStringLiteral(" Blokiran TA- 5") << 0;
    }
    void reports()
    {
        QFETCH(int, ta);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(int, queued);
        Neksan driver;
        QSignalSpy sent(&driver, &Neksan::sent);
        LogCapture log;
        driver.read(paired(ta, bytes));
        const char address = Neksan::addressOf(ta);
        const char acknowledge[] = { address, 0x06, address, 0x06 };
        QCOMPARE(sentBytes(sent), QByteArray(acknowledge, sizeof acknowledge));
        QVERIFY2(log.contains(QStringLiteral("\"KMUX\" ") + message, QtDebugMsg), qPrintable(log.text()));
        QCOMPARE(driver.queuedPacket(ta).size(), queued);
        QCOMPARE(driver.current(), 0);
    }

    // The price set of a lifted nozzle goes out on the next DC1 of that dispenser, and again on later ones.
    void pricesOnLine()
    {
        Neksan driver;
        driver.read(paired(2, QByteArray::fromHex("02F0D20FF03CE103E1")));
        const QByteArray queued = driver.queuedPacket(2);
        QCOMPARE(queued.size(), 54);
        QVERIFY(queued.startsWith(QByteArray::fromHex("02C3E10F")));
        QSignalSpy sent(&driver, &Neksan::sent);
        driver.read(paired(2, QByteArray(1, char(0x11))));
        const QByteArray out = sentBytes(sent);
        QVERIFY(out.startsWith(QByteArray::fromHex("31FF310231FF31C3")));
        QCOMPARE(out, transmission(2, queued));
        driver.read(paired(2, QByteArray(1, char(0x11))));
        QCOMPARE(sentBytes(sent), out + out);
        // Another dispenser's DC1 sends nothing of it.
        driver.read(paired(1, QByteArray(1, char(0x11))));
        QCOMPARE(sent.count(), 2);
    }

    // The two price sets, digit for digit, and the block packet for a blocked nozzle.
    void queuedPackets()
    {
        Neksan driver;
        driver.sendPrices(1);
        QCOMPARE(driver.queuedPacket(1),
                 withoutChecksum(packet("31F" + QByteArray(10, '0') + "29004900" + QByteArray(8, '0') + "79"
                                        + QByteArray(4, '0') + "791204" + QByteArray(4, '0') + "2290010")));
        driver.sendPrices(4);
        QCOMPARE(driver.queuedPacket(4),
                 withoutChecksum(packet("31F" + QByteArray(10, '0') + "2900490059" + QByteArray(6, '0') + "79"
                                        + QByteArray(4, '0') + "791234" + QByteArray(4, '0') + "259004029001")));
        driver.setBlocked(3, 2, true);
        driver.read(paired(3, packet("02F0C2")));
        QCOMPARE(driver.queuedPacket(3), withoutChecksum(packet("34F00")));
        // Another nozzle of the same dispenser gets the prices.
        driver.read(paired(3, packet("02F0C1")));
        QCOMPARE(driver.queuedPacket(3).size(), 59);
    }

    // Packets that are not acknowledged: a wrong checksum silently, a corrupt one with its warning.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("warning");
        QByteArray wrongSum = packet("02F0E1");
        wrongSum[wrongSum.size() - 1] = char(wrongSum.at(wrongSum.size() - 1) + 1);
        QByteArray notDigit = QByteArray::fromHex("02F0D20FF01E31");
        notDigit.append(char(0x03));
        uchar sum = 0;
        for (int i = 1; i < notDigit.size(); ++i)
            sum = uchar(sum + uchar(notDigit.at(i)));
        notDigit.append(char(sum));
        QTest::newRow("wrong checksum") << wrongSum << QString();
        QTest::newRow("a byte that is no digit")
            << notDigit << QStringLiteral(" Paket je korumpiran, ne potvrdjujem takav prijem");
        QTest::newRow("200 digits") << packet(QByteArray(200, '7'))
                                    << QStringLiteral(" Paket je korumpiran, ne potvrdjujem takav prijem");
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, warning);
        Neksan driver;
        QSignalSpy sent(&driver, &Neksan::sent);
        LogCapture log;
        driver.read(paired(1, bytes));
        QVERIFY(sent.isEmpty());
        if (warning.isEmpty())
            QCOMPARE(log.count(QString(), QtWarningMsg), 0);
        else
            QCOMPARE(log.count(QStringLiteral("\"KMUX\" ") + warning, QtWarningMsg), 1);
        // The next good packet is read as usual.
        driver.read(paired(1, packet("02F06")));
        QCOMPARE(sent.count(), 1);
    }

    // Every sixteenth ENQ is answered with DC1.
    void enquiries()
    {
        Neksan driver;
        QSignalSpy sent(&driver, &Neksan::sent);
        driver.read(paired(1, QByteArray(15, char(0x05))));
        QVERIFY(sent.isEmpty());
        QCOMPARE(driver.enqCount(1), 15);
        driver.read(paired(1, QByteArray(17, char(0x05))));
        QCOMPARE(sentBytes(sent),
                 QByteArray("0\x11"
                            "0\x11"
                            "0\x11"
                            "0\x11"));
        QCOMPARE(driver.enqCount(1), 0);
        QCOMPARE(sent.count(), 2);
    }

    // A character the driver sent comes back twice: the first copy is its echo, the second the dispenser's.
    void echoes()
    {
        Neksan driver;
        driver.ack(1);
        LogCapture log;
        driver.read(paired(1, QByteArray(2, char(0x06))));
        QCOMPARE(log.count(QStringLiteral("\"KMUX\"  Dajem Potvrdu ECHO"), QtDebugMsg), 1);
        // The DC1 echo is not taken for a request of the queued packet.
        driver.sendPrices(1);
        driver.giveLine(1);
        QSignalSpy sent(&driver, &Neksan::sent);
        driver.read(paired(1, QByteArray(1, char(0x11))));
        QCOMPARE(log.count(QStringLiteral("\"KMUX\"  Dajem rijec ECHO"), QtDebugMsg), 1);
        QVERIFY(sent.isEmpty());
        driver.read(paired(1, QByteArray(1, char(0x11))));
        QCOMPARE(sent.count(), 1);
        // The driver's own packet, with its fillers, back on the line: no acknowledge.
        const QByteArray own = sent.at(0).at(0).toByteArray();
        sent.clear();
        driver.read(own);
        QVERIFY(log.contains(QStringLiteral("\"KMUX\"  Dajem CIJENE ECHO"), QtDebugMsg));
        driver.block(1);
        driver.sendData(1);
        const QByteArray blocked = sent.at(0).at(0).toByteArray();
        driver.read(blocked);
        QVERIFY(log.contains(QStringLiteral("\"KMUX\"  Blokiram TA ECHO"), QtDebugMsg));
        QCOMPARE(sent.count(), 1);
        driver.read(paired(1, QByteArray::fromHex("020303")));
        QVERIFY(log.contains(QStringLiteral("\"KMUX\"  KMUX se resetovao"), QtDebugMsg));
        QCOMPARE(sent.count(), 1);
    }

    // A sale is acknowledged and dumps the trace once; the same counter again is a repeat; an odd byte 18 is
    // a sale that dispensed nothing.
    void sales()
    {
        Neksan driver;
        QSignalSpy sent(&driver, &Neksan::sent);
        LogCapture log;
        const QByteArray sale = paired(1,
                                       packet("03F0"
                                              "43210"
                                              "158100"
                                              "7"
                                              "1"
                                              "0"));
        driver.read(paired(1, QByteArray(3, char(0x05))));
        driver.read(sale);
        QCOMPARE(sentBytes(sent),
                 QByteArray("0\x06"
                            "0\x06"));
        QCOMPARE(driver.lastSale(1), uchar(7));
        QCOMPARE(log.count(QStringLiteral("PrikaziPodatke"), QtDebugMsg), 1);
        QVERIFY2(log.contains(QStringLiteral(" TA-1 Ruka-1, Litara 12.34, Evra 18.51"), QtDebugMsg),
                 qPrintable(log.text()));
        // The dump starts the trace again.
        QCOMPARE(driver.traceIndex(1), 0);
        driver.read(sale);
        QCOMPARE(log.count(QStringLiteral("\"KMUX\"  Ponovljeno Tocenje"), QtDebugMsg), 1);
        QCOMPARE(log.count(QStringLiteral("PrikaziPodatke"), QtDebugMsg), 1);
        QCOMPARE(sent.count(), 2);
        driver.read(paired(1,
                           packet("03F0"
                                  "00000"
                                  "000000"
                                  "8"
                                  "1"
                                  "1")));
        QCOMPARE(log.count(QStringLiteral("Nije izvrseno tocenje"), QtDebugMsg), 1);
        QCOMPARE(driver.lastSale(1), Neksan::noSale);
    }

    // However the line cuts the bytes, every one is handled in order.
    void chunks_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("whole") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("three bytes") << 3;
        QTest::newRow("odd cut") << 7;
    }
    void chunks()
    {
        QFETCH(int, size);
        const QByteArray stream = paired(2, QByteArray::fromHex("02F0D20FF03CE103E1")) + paired(2, "\x11")
            + paired(5, packet("02F0E3"))
            + paired(1,
                     packet("03F0"
                            "43210"
                            "158100"
                            "3"
                            "1"
                            "0"));
        Neksan whole;
        QSignalSpy expected(&whole, &Neksan::sent);
        whole.read(stream);
        Neksan cut;
        QSignalSpy got(&cut, &Neksan::sent);
        if (size == 0) {
            cut.read(stream);
        } else {
            for (int at = 0; at < stream.size(); at += size)
                cut.read(stream.mid(at, size));
        }
        QCOMPARE(sentBytes(got), sentBytes(expected));
        QCOMPARE(expected.count(), 4);
    }

    // Address characters outside "0" to "5" are skipped; the next byte is read as an address again.
    void addresses()
    {
        Neksan driver;
        QSignalSpy sent(&driver, &Neksan::sent);
        driver.read(QByteArray("\x36\x2F") + paired(1, packet("02F06")));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sentBytes(sent),
                 QByteArray("0\x06"
                            "0\x06"));
        // Slots called with a dispenser outside 1 to 6 do nothing.
        driver.ack(0);
        driver.ack(7);
        driver.sendData(9);
        QCOMPARE(sent.count(), 1);
    }

    // The trace stays inside its ring.
    void traceWraps()
    {
        Neksan driver;
        for (int i = 0; i < Neksan::traceSize + 10; ++i)
            driver.nextEvent(1, 0x41);
        QCOMPARE(driver.traceIndex(1), 10);
    }

    // Through a port at 9600 baud against a KMUX that echoes the driver: a whole nozzle-lifted cycle.
    void overPseudoTerminal()
    {
        kmux::Dispenser dispenser;
        dispenser.cycles = 2;
        FakeDeviceLine line(9600, [&dispenser](const QByteArray &bytes) { return dispenser.feed(bytes); });
        line.setEcho(true);
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        port.setObjectName(QStringLiteral("kmux-port"));
        port.setAddress(line.path());
        port.setBaudRate(9600);
        Neksan driver;
        connect(&port, &PortSerial::received, &driver, &Neksan::read);
        connect(&driver, &Neksan::sent, &port, &PortSerial::write);
        LogCapture log;
        port.start();
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);
        driver.giveLine(1);
        QTRY_COMPARE_WITH_TIMEOUT(line.with([&dispenser] { return dispenser.done; }), 2, 60000);
        QCOMPARE(log.count(QStringLiteral(" Postavljene Cijene na TA- 1"), QtDebugMsg), 2);
        QCOMPARE(log.count(QStringLiteral(" Dajem CIJENE ECHO"), QtDebugMsg), 2);
        QCOMPARE(log.count(QStringLiteral("PrikaziPodatke"), QtDebugMsg), 2);
        QCOMPARE(log.count(QStringLiteral("Paket je korumpiran")), 0);
        port.close();
        line.stop();
    }
};

QTEST_GUILESS_MAIN(TestNeksan)
#include "tst_neksan.moc"
