/*
 * Tests CPort over its kinds of connection: placeholder, serial line, TCP, UDP and a program run
 * as a terminal. Whatever the kind, received data leaves through StigaoPaket and sent data is
 * announced on PoslatPaket, so spies on these two signals carry most checks. A test sets the kind,
 * address and parameters first and then calls Otvori. The serial tests need no hardware: the port
 * opens a pseudo-terminal and the test holds the other end. Data from lines and sockets arrives
 * later, so those tests wait with long limits.
 */
#include "legacy/cport.h"
#include "logcapture.h"
#include "pseudoterminal.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <termios.h>
#include <unistd.h>

// Lets the data rows hold speed_t values for addColumn and QFETCH.
Q_DECLARE_METATYPE(speed_t)

namespace {

// Puts the chunks of a spy back together, for tests where the number of pieces the data arrives in
// does not matter.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray all;
    for (const QList<QVariant> &call : spy)
        all += call.at(0).toByteArray();
    return all;
}

// A UDP port number free on loopback right now.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    // Binding without a port number lets the system choose one. The probe closes on return, which
    // leaves the number to the port under test.
    probe.bind(QHostAddress(QHostAddress::LocalHost));
    return probe.localPort();
}

// Returns the port still closed, so that a test can change its settings before Otvori. The pointer
// also lets a test destroy the port at a chosen moment.
std::unique_ptr<CPort> pseudoTerminalPort()
{
    auto port = std::make_unique<CPort>();
    port->VrstaID = CPort::KindRS232;
    port->Adresa = QStringLiteral("/dev/ptmx");
    return port;
}

} // namespace

class tst_cport : public QObject
{
    Q_OBJECT

private slots:
    void newPortIsClosedPlaceholder();
    void pseudoTerminalHandsOutSingleBytes();
    void closedSlaveReopensWithoutSpinning();
    void serialSettings_data();
    void serialSettings();
    void serialLineIsSetUp_data();
    void serialLineIsSetUp();
    void serialSendWritesTheLine();
    void lineFlagsAnnounceChanges();
    void tcpUnconnectedRefuses();
    void tcpEchoesReceivedChunks();
    void udpDatagramIsOneChunk();
    void udpDropsOtherSenders();
    void terminal_data();
    void terminal();
    void placeholderHandsOutItsBuffer();
};

void tst_cport::newPortIsClosedPlaceholder()
{
    CPort port;
    QCOMPARE(port.VrstaID, int(CPort::KindNULL));
    // No descriptor exists before opening. The placeholder kind then opens without any device
    // behind it, which is what the driver and window tests rely on.
    QCOMPARE(port.descriptor(), -1);
    QCOMPARE(port.Adresa, CPort::defaultAddress);
    QCOMPARE(port.Port, 4204u);
    QVERIFY(!port.otvoren);
    // No serial line behind it: the modem lines read as all set.
    QCOMPARE(port.GetStatus(), 0xFFFFFFFFu);
    QCOMPARE(port.GetCTS(), 1);
    QCOMPARE(port.GetDSR(), 1);
    port.Otvori();
    QVERIFY(port.otvoren);
    port.Zatvori();
    QVERIFY(!port.otvoren);
}

void tst_cport::pseudoTerminalHandsOutSingleBytes()
{
    LogCapture log;
    auto port = pseudoTerminalPort();
    QSignalSpy received(port.get(), &CPort::StigaoPaket);
    port->Otvori();
    QVERIFY(port->otvoren);
    // Opening replaces Opis with the path of the slave end, the one the test has to open to talk
    // to the port.
    QVERIFY2(port->Opis.startsWith(QLatin1String("/dev/pts/")), qPrintable(port->Opis));
    QVERIFY(log.contains(QStringLiteral("/dev/ptmx = pseudo terminal: ") + port->Opis, QtCriticalMsg));
    // Reading is done by a thread of the port, so the test waits until it runs before writing.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("started thread port:")), 60000);

    const int slave = PseudoTerminal::openEnd(port->Opis);
    QVERIFY(slave >= 0);
    QCOMPARE(::write(slave, "XYZ", 3), ssize_t(3));
    // One write of three bytes comes out as three packets of one byte each, in order. A receiver
    // has to put longer messages together itself.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 3, 60000);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(received.at(i).at(0).toByteArray(), QByteArray(1, "XYZ"[i]));
    QVERIFY(!port->lastRX().isNull());
    ::close(slave);
}

void tst_cport::closedSlaveReopensWithoutSpinning()
{
    LogCapture log;
    auto port = pseudoTerminalPort();
    port->Otvori();
    const int slave = PseudoTerminal::openEnd(port->Opis);
    QVERIFY(slave >= 0);
    ::close(slave);
    // When the last holder of the slave end closes it, the port's read returns no data; the port
    // logs this and closes.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("vratio 0 podataka, zatvaram port"), QtCriticalMsg), 60000);
    // Reopened on a new pseudo-terminal after its pause.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral(" = pseudo terminal: ")), 2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(port->otvoren, 60000);
    // A line nobody holds is not read in a loop: one end of data a pause.
    QTest::qWait(1500);
    // A loop without pauses would log far more than four ends of data in this time.
    QVERIFY2(log.count(QStringLiteral("vratio 0 podataka")) <= 4, qPrintable(log.text()));

    // Closed before the stopwatch starts, so the time measured is that of the destructor, which
    // has to end the reading thread.
    port->Zatvori();
    QElapsedTimer ending;
    ending.start();
    port.reset();
    qInfo() << "the port thread ended after" << ending.elapsed() << "ms";
    // Its pauses and reads wake on the destructor (a generous bound for a loaded machine).
    QVERIFY2(ending.elapsed() < 5000, qPrintable(QString::number(ending.elapsed())));
}

void tst_cport::serialSettings_data()
{
    QTest::addColumn<int>("parity");
    QTest::addColumn<qint64>("baud");
    QTest::addColumn<bool>("parityOn");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<speed_t>("speed");
    // The line starts at 38400: a rate outside the table keeps it.
    QTest::newRow("no parity, 9600") << 0 << qint64(9600) << false << false << speed_t(B9600);
    // For parity, 0 means none, 1 even, and both 2 and 3 odd.
    QTest::newRow("1 is even, 4800") << 1 << qint64(4800) << true << false << speed_t(B4800);
    QTest::newRow("3 is odd, 14400 keeps the speed") << 3 << qint64(14400) << true << true << speed_t(B38400);
    QTest::newRow("2 is odd, 57600 keeps the speed") << 2 << qint64(57600) << true << true << speed_t(B38400);
    QTest::newRow("115200") << 0 << qint64(115200) << false << false << speed_t(B115200);
}

void tst_cport::serialSettings()
{
    QFETCH(int, parity);
    QFETCH(qint64, baud);
    QFETCH(bool, parityOn);
    QFETCH(bool, odd);
    QFETCH(speed_t, speed);
    termios tio = {};
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    // The settings start out as the opposite of what is expected, so the checks prove that
    // lineSettings clears them and does not merely leave them alone.
    tio.c_cflag |= CS7 | CSTOPB | CRTSCTS | PARENB;
    tio.c_lflag |= ICANON | ECHO;
    CPort::lineSettings(&tio, baud, parity);
    QCOMPARE(bool(tio.c_cflag & PARENB), parityOn);
    QCOMPARE(bool(tio.c_cflag & PARODD), odd);
    // The size is compared under its whole mask because CS7 and CS8 share a bit; testing single
    // bits could not tell them apart.
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(tio.c_cflag & (CSTOPB | CRTSCTS)));
    QVERIFY(!(tio.c_lflag & (ICANON | ECHO)));
    // With VMIN at 1 a blocking read returns as soon as one byte is there.
    QCOMPARE(int(tio.c_cc[VMIN]), 1);
    QCOMPARE(::cfgetospeed(&tio), speed);
    QCOMPARE(::cfgetispeed(&tio), speed);
}

void tst_cport::serialLineIsSetUp_data()
{
    QTest::addColumn<qint64>("baud");
    QTest::addColumn<speed_t>("speed");
    // A new pseudo-terminal runs at 38400.
    QTest::newRow("4800") << qint64(4800) << speed_t(B4800);
    QTest::newRow("14400 keeps the speed") << qint64(14400) << speed_t(B38400);
}

void tst_cport::serialLineIsSetUp()
{
    QFETCH(qint64, baud);
    QFETCH(speed_t, speed);
    auto port = pseudoTerminalPort();
    port->Baud = baud;
    // Set to 7 and 2 to show that the line still comes up with 8 data bits and one stop bit.
    port->DataBits = 7;
    port->StopBits = 2;
    port->Otvori();
    QVERIFY(port->otvoren);
    const int slave = PseudoTerminal::openEnd(port->Opis);
    QVERIFY(slave >= 0);
    termios tio = {};
    // Read from the slave end: what the port set on its own end is visible there.
    QCOMPARE(::tcgetattr(slave, &tio), 0);
    ::close(slave);
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(tio.c_cflag & CSTOPB));
    QVERIFY(!(tio.c_lflag & ICANON));
    QCOMPARE(::cfgetospeed(&tio), speed);
}

void tst_cport::serialSendWritesTheLine()
{
    LogCapture log;
    auto port = pseudoTerminalPort();
    port->logTX = true;
    port->Otvori();
    const int slave = PseudoTerminal::openEnd(port->Opis);
    QVERIFY(slave >= 0);
    QSignalSpy sent(port.get(), &CPort::PoslatPaket);
    // The length is given because the bytes are binary. They reach the line unchanged, while the
    // log shows them as hex digits, 01AB.
    port->PosaljiPaket(QByteArray("\x01\xAB", 2));
    QCOMPARE(PseudoTerminal::readFor(slave, QByteArray("\x01\xAB", 2)), QByteArray("\x01\xAB", 2));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("\x01\xAB", 2));
    QVERIFY(log.contains(port->Opis + QStringLiteral(" > 01AB")));
    // An empty packet is stamped and announced, and writes nothing.
    port->PosaljiPaket(QByteArray());
    QCOMPARE(sent.count(), 2);
    QVERIFY(!log.contains(QStringLiteral("predato:")));
    ::close(slave);
}

void tst_cport::lineFlagsAnnounceChanges()
{
    auto port = pseudoTerminalPort();
    port->Otvori();
    QVERIFY(port->otvoren);
    QSignalSpy cts(port.get(), &CPort::OnCTS);
    QSignalSpy dsr(port.get(), &CPort::OnDSR);
    // A pseudo-terminal has no modem lines: they read as all set, and change once.
    QCOMPARE(port->GetStatus(), 0xFFFFFFFFu);
    QVERIFY(port->CTS && port->DSR && port->DCD);
    QCOMPARE(cts.count(), 1);
    QCOMPARE(cts.at(0).at(0).toBool(), true);
    QCOMPARE(port->GetCTS(), 1);
    QCOMPARE(port->GetDSR(), 1);
    QCOMPARE(cts.count(), 1);
    QCOMPARE(dsr.count(), 1);
}

void tst_cport::tcpUnconnectedRefuses()
{
    LogCapture log;
    CPort port;
    port.VrstaID = CPort::KindTCPIP;
    port.Opis = QStringLiteral("TCP-test");
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    // The port was not opened. The packet is refused with a warning, yet PoslatPaket and the send
    // time come all the same, so neither proves that the data left.
    port.PosaljiPaket(QByteArray("ab"));
    QVERIFY(log.contains(QStringLiteral("TCP-test nije otvoren"), QtWarningMsg));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("ab"));
    QVERIFY(!port.lastTX().isNull());
}

void tst_cport::tcpEchoesReceivedChunks()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CPort port;
    port.VrstaID = CPort::KindTCPIP;
    port.Opis = QStringLiteral("TCP-echo");
    port.Adresa = QStringLiteral("127.0.0.1");
    port.Port = server.serverPort();
    // With the echo on, the port sends received data straight back, so one message from the peer
    // exercises both directions.
    port.SetEhoRX(true);
    port.Otvori();
    QVERIFY(server.waitForNewConnection(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    // The connection is finished in the event loop, so otvoren is waited for and not checked right
    // after Otvori.
    QTRY_VERIFY_WITH_TIMEOUT(port.otvoren, 60000);

    QSignalSpy received(&port, &CPort::StigaoPaket);
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    peer->write("hello");
    peer->flush();
    QByteArray back;
    // The condition is evaluated again and again, and each round adds what has arrived since, as
    // TCP may split the five bytes.
    QTRY_VERIFY_WITH_TIMEOUT((back += peer->readAll()) == "hello", 60000);
    QCOMPARE(joined(received), QByteArray("hello"));
    QCOMPARE(joined(sent), QByteArray("hello"));

    // When the peer hangs up, the port has to notice and close by itself.
    peer->close();
    QTRY_VERIFY_WITH_TIMEOUT(!port.otvoren, 60000);
}

void tst_cport::udpDatagramIsOneChunk()
{
    CPort port;
    port.VrstaID = CPort::KindUDP;
    port.Opis = QStringLiteral("UDP-test");
    port.Adresa = QStringLiteral("127.0.0.1");
    port.Port = freeUdpPort();
    port.Otvori();
    QVERIFY(port.otvoren);
    QSignalSpy received(&port, &CPort::StigaoPaket);

    QUdpSocket sender;
    const QByteArray datagram(512, 'd');
    QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port.Port)), qint64(512));
    // Unlike the serial line, UDP keeps the message whole: 512 bytes come as one packet.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 60000);
    QCOMPARE(received.at(0).at(0).toByteArray(), datagram);

    // Sent to Adresa at Port: here the port itself.
    port.PosaljiPaket(QByteArray("self"));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 60000);
    QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("self"));
}

void tst_cport::udpDropsOtherSenders()
{
    LogCapture log;
    CPort port;
    port.VrstaID = CPort::KindUDP;
    port.Opis = QStringLiteral("UDP-peer");
    // The port accepts datagrams from this address alone, and the sender below is bound to a
    // different loopback address.
    port.Adresa = QStringLiteral("127.0.0.2");
    port.Port = freeUdpPort();
    port.Otvori();
    QVERIFY(port.otvoren);
    QSignalSpy received(&port, &CPort::StigaoPaket);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost)));
    sender.writeDatagram(QByteArray("intruder"), QHostAddress::LocalHost, quint16(port.Port));
    // Waiting for the warning first proves that the datagram was handled; checking the count at
    // once would also pass if it had not arrived yet.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("UDP-peer odbacen paket od 127.0.0.1"), QtWarningMsg), 60000);
    QCOMPARE(received.count(), 0);
}

void tst_cport::terminal_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("output");
    // printf turns \000 into a NUL byte, which the port takes out of the output.
    QTest::newRow("NUL bytes removed") << QStringLiteral("p\\000q") << QByteArray("pq");
    QTest::newRow("no shell") << QStringLiteral("$(id)") << QByteArray("$(id)");
    // The arguments are split at each single blank, giving <%s>, an empty one and x. printf
    // repeats its format for both values: <> and then <x>.
    QTest::newRow("two blanks: an empty argument") << QStringLiteral("<%s>  x") << QByteArray("<><x>");
}

void tst_cport::terminal()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, output);
    CPort port;
    port.VrstaID = CPort::KindTerminal;
    // For this kind Opis is the program and Adresa its arguments.
    port.Opis = QStringLiteral("/bin/printf");
    port.Adresa = arguments;
    QSignalSpy received(&port, &CPort::StigaoPaket);
    port.Otvori();
    // Checked without waiting: Otvori returns after the program has ended and its output was
    // handed out, and by then the port is closed again.
    QCOMPARE(joined(received), output);
    QVERIFY(!port.otvoren);
}

void tst_cport::placeholderHandsOutItsBuffer()
{
    CPort port;
    QSignalSpy received(&port, &CPort::StigaoPaket);
    // The one receiver is the spy connected above.
    QCOMPARE(port.brojPrijemnika(), 1);
    // With rxb still empty a packet is announced all the same, an empty one, so receivers have to
    // accept that.
    port.ObradiPaket();
    port.rxb = QByteArray("abc");
    port.ObradiPaket();
    QCOMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray());
    QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("abc"));
    QVERIFY(port.rxb.isEmpty());
    QVERIFY(!port.lastRX().isNull());

    QByteArray again("re");
    // Announces the given bytes again as if received, without going through rxb.
    port.ReEmitujPaket(&again);
    QCOMPARE(received.count(), 3);
    QCOMPARE(received.at(2).at(0).toByteArray(), QByteArray("re"));
}

QTEST_MAIN(tst_cport)
#include "tst_cport.moc"
