/*
 * Tests the Camel fiscal printer driver on a placeholder port, and in the last test against a
 * simulated printer on a pseudo-terminal. Commands wait in a ring; Prozivka sends the one at the
 * read index through the port, and the answer coming back decides whether the ring moves on, the
 * command is sent again or the receipt is cancelled. The tests watch the raw bytes on the port's
 * PoslatPaket and the driver's decoded texts on StigaoPaket. The Bench tests pin the shared Clock,
 * so time passes there only when a test moves it.
 */
#include "camelprinter.h"
#include "core/clock.h"
#include "devicebytes.h"
#include "legacy/camel.h"
#include "legacy/cport.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QDateTime start(QDate(2026, 6, 1), QTime(10, 0, 0));

// A driver on an open placeholder port: what it sends shows on the port's PoslatPaket, answers go in as the
// port's receptions.
struct Bench
{
    // The members are built before this body runs, so both spies are already listening when the
    // port is opened and given to the driver.
    Bench()
    {
        Clock::setNow(start);
        port.Opis = QStringLiteral("fp");
        port.Otvori();
        camel.setObjectName(QStringLiteral("Camel"));
        camel.setPort(&port);
    }
    void answer(const QByteArray &bytes)
    {
        // The placeholder port hands out rxb within ObradiPaket, so the driver's reaction can be
        // checked as soon as this returns, with no event loop.
        port.rxb = bytes;
        port.ObradiPaket();
    }
    // One poll a few milliseconds later.
    void poll()
    {
        // The clock moves before the poll because a second poll in the same millisecond sends
        // nothing, as onePollAMillisecond checks.
        m_ms += 10;
        Clock::setNow(start.addMSecs(m_ms));
        camel.Prozivka();
    }
    void later(int ms)
    {
        // Moves the time without polling, so that a test can choose the exact moment of the next
        // Prozivka.
        m_ms += ms;
        Clock::setNow(start.addMSecs(m_ms));
    }
    // The empty case is caught first because last() must not be called on an empty list; a test
    // then sees an empty array instead of a crash.
    QByteArray lastSent() const { return sent.isEmpty() ? QByteArray() : sent.last().at(0).toByteArray(); }

    CPort port;
    Camel camel;
    // The spies are declared after port and camel because their initialisers need both objects
    // built; on destruction they go first.
    QSignalSpy sent { &port, &CPort::PoslatPaket };
    QSignalSpy texts { &camel, &Camel::StigaoPaket };

private:
    // Milliseconds passed since start, added up by poll() and later() together.
    qint64 m_ms = 0;
};

} // namespace

class tst_camel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row. The Clock is shared by the whole program, so a
    // pinned time would otherwise carry over into the next test.
    void cleanup() { Clock::reset(); }
    void newDriverAsksDc1First();
    void commandsOnTheLine_data();
    void commandsOnTheLine();
    void statusAnswers_data();
    void statusAnswers();
    void badLrcIsNotAnswered();
    void nakResendsUntilTheSixth();
    void silentPrinterGetsEnq();
    void rejectedCommandCancels();
    void endOfReceipt_data();
    void endOfReceipt();
    void ringBounds();
    void closedPrinterIsOpenedFirst();
    void onePollAMillisecond();
    void lineTests();
    void passwordsStayOutOfTheLog();
    void serialPrinterPrintsAReceipt();
};

void tst_camel::newDriverAsksDc1First()
{
    Bench bench;
    QVERIFY(bench.camel.active());
    // Nothing was queued by the test: the one waiting command is the DC1 status request (11 hex)
    // that a new driver starts with.
    QCOMPARE(bench.camel.pending(), 1);
    bench.poll();
    QCOMPARE(bench.lastSent(), hex("11"));
    QCOMPARE(bench.camel.lastFrame(), hex("11"));
}

void tst_camel::commandsOnTheLine_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("line");
    // A framed command is 02, the text, 03 and a check byte, the XOR of what follows the 02. For
    // S3 that is 53 ^ 33 = 60, then 60 ^ 03 = 63.
    QTest::newRow("S3") << 0 << hex("0253330363");
    QTest::newRow("X report") << 1 << hex("0249E05803F2");
    QTest::newRow("DC1 status unframed") << 2 << hex("11");
    QTest::newRow("ENQ status unframed") << 3 << hex("05");
    QTest::newRow("Z report") << 4 << hex("0249E05A03F0");
    QTest::newRow("payment") << 5 << hex("023138030A");
    QTest::newRow("item") << 6 << QByteArray("\x02*0000100000001\x03\x19");
    // A command whose first byte is 80 hex goes out as it stands, without 02, 03 and check byte,
    // like the single control bytes 11 and 05.
    QTest::newRow("high first byte unframed") << 7 << hex("80414243");
    QTest::newRow("S1") << 8 << hex("0253310361");
}

void tst_camel::commandsOnTheLine()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, line);
    Bench bench;
    // Drops the DC1 request of a new driver; otherwise the single poll below would send that
    // instead of the command under test.
    bench.camel.PonistiRacun();
    // The operation column of the data rows is an index into this table, so the order here and the
    // numbers there must change together.
    const std::function<void(Camel &)> operations[] = {
        [](Camel &c) { c.askInfo3(); },
        [](Camel &c) { c.askX(); },
        [](Camel &c) { c.askStatus2(); },
        [](Camel &c) { c.askStatus1(); },
        [](Camel &c) { c.askZ(); },
        [](Camel &c) { c.PotvrdiPlacanje('8'); },
        [](Camel &c) { c.DodajArtikal(3, 2.5f); },
        [](Camel &c) {
            // DodajKomandu takes a pointer, so the bytes need a named array.
            QByteArray raw = hex("80414243");
            c.DodajKomandu(&raw);
        },
        [](Camel &c) { c.askInfo1(); },
    };
    operations[operation](bench.camel);
    bench.camel.PotvrdiRacun();
    bench.poll();
    // Compared as hex text so that a failure shows readable bytes.
    QCOMPARE(bench.lastSent().toHex(' '), line.toHex(' '));
}

void tst_camel::statusAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QList<bool>>("flags");
    // otvorenFiskalni, fiskalniMod, errOpstaGreska, errPapir, errFiskalnaGreska, errIznos, errKomanda
    QTest::newRow("fiscal receipt open, no error")
        << hex("0221400362") << true << QList<bool>({ true, true, false, false, false, false, false });
    // The second status byte carries the errors. 40 hex (0100 0000) reports none, while 5C (0101
    // 1100) and 71 (0111 0001) both have bit 4 set and come with errOpstaGreska. With an error the
    // ring stays on the same command.
    QTest::newRow("wrong command") << hex("02215C037E") << false
                                   << QList<bool>({ true, true, true, false, false, false, true });
    QTest::newRow("0x71: paper, fiscal error, parameter")
        << hex("0221710353") << false << QList<bool>({ true, true, true, true, true, true, false });
}

void tst_camel::statusAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, moved);
    QFETCH(QList<bool>, flags);
    Bench bench;
    bench.camel.PonistiRacun();
    bench.camel.askStatus1();
    // A second command is queued so that the receipt is still active after an answer that moves
    // the ring on.
    bench.camel.askInfo1();
    bench.camel.PotvrdiRacun();
    // Set beforehand to show that a status answer also clears flags left from earlier, not just
    // sets new ones.
    bench.camel.errPorez = true;
    bench.camel.errKorisnik = true;
    bench.poll();
    QCOMPARE(bench.lastSent(), hex("05"));
    const int read = bench.camel.readIndex();
    bench.answer(answer);
    // The driver acknowledges a good status answer with 06, but lastFrame still holds the request
    // 05, so this acknowledgement is not kept as the last frame.
    QCOMPARE(bench.lastSent(), hex("06"));
    QCOMPARE(bench.camel.lastFrame(), hex("05"));
    QCOMPARE(bench.texts.count(), 1);
    // The text is SS, the two status bytes and the closing 03; the leading 02 and the check byte
    // are cut off. 02 21 40 03 62 becomes SS 21 40 03.
    QCOMPARE(bench.texts.at(0).at(0).toByteArray(), "SS" + answer.mid(1, 3));
    const Camel &c = bench.camel;
    QCOMPARE(QList<bool>({ c.otvorenFiskalni, c.fiskalniMod, c.errOpstaGreska, c.errPapir, c.errFiskalnaGreska,
                           c.errIznos, c.errKomanda }),
             flags);
    QVERIFY(!c.otvorenNefiskalni && !c.bufferPun && !c.memorijaPuna && !c.memorijaPriKraju);
    // Cleared with the other byte-2 flags, or by the bit-4 group taking one flag.
    QVERIFY(!c.errPorez && !c.errKorisnik);
    QVERIFY(!c.errGreskaMemorije && !c.errMemorijaPuna);
    QCOMPARE(c.readIndex(), moved ? read + 1 : read);
    QVERIFY(c.active());
}

void tst_camel::badLrcIsNotAnswered()
{
    Bench bench;
    bench.camel.PonistiRacun();
    bench.camel.askStatus1();
    bench.camel.PotvrdiRacun();
    bench.poll();
    LogCapture log;
    // The check byte should be 21 ^ 40 ^ 03 = 62 but is 00. The answer is logged and dropped: no
    // acknowledgement, no text, and the ring does not move.
    bench.answer(hex("0221400300"));
    QVERIFY(log.contains(QStringLiteral("LRC greska FP paketa"), QtCriticalMsg));
    QCOMPARE(bench.lastSent(), hex("05"));
    QCOMPARE(bench.texts.count(), 0);
    QCOMPARE(bench.camel.readIndex(), 0);
}

void tst_camel::nakResendsUntilTheSixth()
{
    Bench bench;
    bench.camel.PonistiRacun();
    bench.camel.askInfo1();
    bench.camel.PotvrdiRacun();
    // Connected after PotvrdiRacun, so that the one signal counted is the false sent by the
    // cancellation.
    QSignalSpy busy(&bench.camel, &Camel::StampacZauzet);
    LogCapture log;
    // A NAK (15 hex) leaves the read index where it is, so the next poll sends the same frame
    // again. Five are tolerated; the sixth, below, gives up, empties the ring and reports the
    // printer as no longer busy.
    for (int nak = 1; nak <= 5; ++nak) {
        bench.poll();
        QCOMPARE(bench.lastSent(), hex("0253310361"));
        bench.answer(hex("15"));
        QCOMPARE(bench.texts.last().at(0).toByteArray(), QByteArray("NAK"));
        QVERIFY(bench.camel.active());
        QCOMPARE(bench.camel.readIndex(), 0);
    }
    QCOMPARE(bench.sent.count(), 5);
    bench.poll();
    QCOMPARE(bench.sent.count(), 6);
    bench.answer(hex("15"));
    QVERIFY(log.contains(QStringLiteral("Stampac ne prima ispravne pakete "), QtCriticalMsg));
    QVERIFY(!bench.camel.active());
    QCOMPARE(bench.camel.pending(), 0);
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.at(0).at(0).toBool(), false);
}

void tst_camel::silentPrinterGetsEnq()
{
    Bench bench;
    bench.poll();
    QCOMPARE(bench.lastSent(), hex("11"));
    LogCapture log;
    // Prozivka is called directly to keep the times exact: 4000 ms after the send nothing happens,
    // and at 5500 ms, past the 5 second limit, the driver logs the silence and asks for the status
    // with 05.
    bench.later(4000);
    bench.camel.Prozivka();
    QCOMPARE(bench.sent.count(), 1);
    bench.later(1500);
    bench.camel.Prozivka();
    QVERIFY(log.contains(QStringLiteral("Stampac ne odgovara 5 sek"), QtCriticalMsg));
    QCOMPARE(bench.sent.count(), 2);
    QCOMPARE(bench.lastSent(), hex("05"));
    // The status answer moves the ring on.
    bench.answer(hex("0220400363"));
    QCOMPARE(bench.camel.readIndex(), 1);
}

void tst_camel::rejectedCommandCancels()
{
    Bench bench;
    bench.camel.PonistiRacun();
    bench.camel.askInfo1();
    bench.camel.askInfo2();
    bench.camel.PotvrdiRacun();
    bench.poll();
    LogCapture log;
    // A bare 05 in reply to a command means that it was rejected. The driver acknowledges with 06,
    // which this time does become lastFrame, and stays active until the status answer arrives. The
    // S2 command still waiting is then dropped with the rest.
    bench.answer(hex("05"));
    QVERIFY(log.contains(QStringLiteral("Greska u komandi: S1"), QtCriticalMsg));
    QCOMPARE(bench.texts.last().at(0).toByteArray(), QByteArray("?Pogresna  komanda: S1"));
    QCOMPARE(bench.lastSent(), hex("06"));
    QCOMPARE(bench.camel.lastFrame(), hex("06"));
    QVERIFY(bench.camel.active());
    // The status answer that follows ends the receipt.
    bench.answer(hex("0220400363"));
    QVERIFY(!bench.camel.active());
    QCOMPARE(bench.camel.pending(), 0);
}

void tst_camel::endOfReceipt_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("numbered") << 42;
    QTest::newRow("no number") << 0;
}

void tst_camel::endOfReceipt()
{
    QFETCH(int, number);
    Bench bench;
    bench.camel.PonistiRacun();
    bench.camel.PotvrdiPlacanje('8');
    bench.camel.askStatus1();
    bench.camel.brojRacuna = ulong(number);
    bench.camel.PotvrdiRacun();
    QSignalSpy printed(&bench.camel, &Camel::StampaRacuna);
    LogCapture log;
    bench.poll();
    // The receipt is reported on the ACK of the payment, before the status request behind it has
    // been sent. With number 0 the log line still appears but StampaRacuna does not; brojRacuna is
    // back at 0 afterwards.
    bench.answer(hex("06"));
    QVERIFY(log.contains(QStringLiteral("Racun %1").arg(number), QtCriticalMsg));
    QCOMPARE(bench.texts.last().at(0).toByteArray(), QByteArray("ACK"));
    QCOMPARE(printed.count(), number ? 1 : 0);
    if (number) {
        QCOMPARE(printed.at(0).at(0).toULongLong(), 42ull);
        QCOMPARE(printed.at(0).at(1).toBool(), true);
    }
    QCOMPARE(bench.camel.brojRacuna, 0ul);
    QCOMPARE(bench.camel.readIndex(), 1);
}

void tst_camel::ringBounds()
{
    Bench bench;
    bench.camel.PonistiRacun();
    LogCapture log;
    // The ring has 128 slots but takes 127 commands. With all 128 in use the write index would
    // equal the read index, which is how an empty ring looks.
    for (int i = 0; i < 127; ++i) {
        QByteArray command = "c" + QByteArray::number(i);
        QVERIFY(bench.camel.DodajKomandu(&command));
    }
    QCOMPARE(bench.camel.pending(), 127);
    QByteArray extra("x");
    QVERIFY(!bench.camel.DodajKomandu(&extra));
    QVERIFY(log.contains(QStringLiteral("komanda odbijena"), QtCriticalMsg));
    QCOMPARE(bench.camel.pending(), 127);
    QCOMPARE(bench.camel.writeIndex(), (bench.camel.readIndex() + 127) % 128);
    // After slot 127 the next command goes to slot 0.
    for (int i = 0; i < 10; ++i)
        bench.camel.IdiNaSledecuKomandu();
    const int write = bench.camel.writeIndex();
    for (int i = 0; i < 3; ++i) {
        QByteArray command = "w" + QByteArray::number(i);
        QVERIFY(bench.camel.DodajKomandu(&command));
    }
    QCOMPARE(bench.camel.writeIndex(), (write + 3) % 128);
    QCOMPARE(bench.camel.command(write + 2), QByteArray("w2"));
}

void tst_camel::closedPrinterIsOpenedFirst()
{
    Bench bench;
    bench.camel.setOperatorPassword(QStringLiteral("12345"));
    bench.camel.setCashierPassword(QStringLiteral("54321"));
    bench.camel.askInfo1();
    bench.poll();
    QCOMPARE(bench.lastSent(), hex("11"));
    // Status byte 00 means a closed printer. The driver puts the opening and the cashier's login
    // in front of the DC1 request, so the read index goes back from 0 to 126 and four commands
    // wait instead of two. DC1 is then asked again, and 01 lets the ring go on to S1.
    bench.answer(hex("02000303"));
    QVERIFY(!bench.camel.fpOtvoren);
    QCOMPARE(bench.texts.last().at(0).toByteArray(), "S0" + hex("0003"));
    QCOMPARE(bench.camel.readIndex(), 126);
    QCOMPARE(bench.camel.pending(), 4);
    QCOMPARE(bench.camel.command(126), QByteArray("o0112345"));
    QCOMPARE(bench.camel.command(127), QByteArray("554321"));
    QCOMPARE(bench.camel.command(0), hex("11"));
    QCOMPARE(bench.camel.command(1), QByteArray("S1"));
    bench.poll();
    QCOMPARE(bench.lastSent(), Camel::frame("o0112345"));
    bench.answer(hex("06"));
    bench.poll();
    QCOMPARE(bench.lastSent(), Camel::frame("554321"));

    // An open printer moves the ring on.
    bench.answer(hex("06"));
    bench.poll();
    bench.answer(hex("02010302"));
    QVERIFY(bench.camel.fpOtvoren);
    QCOMPARE(bench.camel.readIndex(), 1);
}

void tst_camel::onePollAMillisecond()
{
    Bench bench;
    // Both calls bypass poll(), which would move the clock between them.
    bench.camel.Prozivka();
    bench.camel.Prozivka();
    QCOMPARE(bench.sent.count(), 1);
}

void tst_camel::lineTests()
{
    // A bare driver is needed here, since Bench gives its driver a port.
    Camel camel;
    QSignalSpy texts(&camel, &Camel::StigaoPaket);
    QVERIFY(!camel.TestPort());
    QCOMPARE(texts.last().at(0).toByteArray(), QByteArray("?Stampac nema port!"));
    // No port at a poll: nothing sent and the receipt cancelled.
    camel.Prozivka();
    QVERIFY(!camel.active());

    // A line without modem lines reads them as up.
    CPort port;
    camel.setPort(&port);
    QVERIFY(camel.TestPort());
    QVERIFY(camel.povezan && camel.spreman);
}

void tst_camel::passwordsStayOutOfTheLog()
{
    // The capture starts before the driver exists, so its construction is covered too.
    LogCapture log;
    Bench bench;
    bench.camel.PonistiRacun();
    bench.camel.setOperatorPassword(QStringLiteral("98765"));
    // The password given here is not used: the frame below carries the one from
    // setOperatorPassword, and the log says so. The line still gets the real password; the mask
    // applies to the log.
    bench.camel.OtvoriStampac(3, QStringLiteral("11111"));
    bench.camel.PotvrdiRacun();
    bench.poll();
    QCOMPARE(bench.lastSent(), Camel::frame("o0198765"));
    bench.answer(hex("05"));
    QVERIFY(log.contains(QStringLiteral("Ne korisnti se parametar ids, pass 3")));
    QVERIFY(log.contains(QStringLiteral("Greska u komandi: o01*****")));
    QVERIFY(!log.text().contains(QStringLiteral("98765")));
    QVERIFY(!log.text().contains(QStringLiteral("11111")));
    // masked() takes framed and bare commands. It hides the five password characters and keeps the
    // command code before them, the cashier's name after them and the frame bytes.
    QCOMPARE(Camel::masked(Camel::frame("o0198765")),
             QByteArray("\x02o01*****\x03") + Camel::frame("o0198765").right(1));
    QCOMPARE(Camel::masked("554321"), QByteArray("5*****"));
    QCOMPARE(Camel::masked("PC0154321Kasir"), QByteArray("PC01*****Kasir"));
    QCOMPARE(Camel::masked("S1"), QByteArray("S1"));
}

void tst_camel::serialPrinterPrintsAReceipt()
{
    CPort port;
    port.VrstaID = CPort::KindRS232;
    // Opening this device creates a new pseudo-terminal, and the port puts the path of its other
    // end into Opis, where the simulated printer is attached below.
    port.Adresa = QStringLiteral("/dev/ptmx");
    port.Otvori();
    QVERIFY(port.otvoren);
    // The printer sits on the slave side of the port's pseudo-terminal.
    CamelPrinter printer;
    FakeDeviceLine line(
        9600, [&printer](const QByteArray &heard) { return printer.feed(heard); }, port.Opis);
    QVERIFY(line.isValid());
    line.start();
    Camel camel;
    camel.setObjectName(QStringLiteral("Camel"));
    camel.setPort(&port);
    camel.setOperatorPassword(QStringLiteral("00001"));
    camel.setCashierPassword(QStringLiteral("00002"));
    camel.OtvoriStampac(1, QString());
    camel.PrijaviKasira(QString());
    camel.DodajArtikal(1, 1.0f);
    camel.PotvrdiPlacanje('8');
    camel.askStatus1();
    // The clock is not pinned here, so the 1 ms timer can drive the driver through the whole queue
    // in real time.
    camel.brojRacuna = 7;
    QSignalSpy printed(&camel, &Camel::StampaRacuna);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &camel, &Camel::Prozivka);
    poll.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(!camel.active(), 60000);
    // The report comes twice for a whole receipt, first with true and the number 7, then with
    // false.
    QCOMPARE(printed.count(), 2);
    QCOMPARE(printed.at(0).at(0).toULongLong(), 7ull);
    QCOMPARE(printed.at(0).at(1).toBool(), true);
    QCOMPARE(printed.at(1).at(1).toBool(), false);
    const QList<QByteArray> commands = line.with([&printer] { return printer.commands; });
    // The status requests 11 and 05 are sent as well but do not appear in the printer's list.
    QCOMPARE(commands, QList<QByteArray>({ "o0100001", "500002", "*0000100000001", "18" }));
    QVERIFY(camel.fiskalniMod);
}

QTEST_MAIN(tst_camel)
#include "tst_camel.moc"
