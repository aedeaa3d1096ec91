/*
 * Checks the Epson TM-T81F fiscal driver: the frames it sends, how it takes the printer's answers,
 * and when it resends, waits or gives up. Driver calls queue commands; a tick of the harness sends
 * the command at the front, and its answer, an error or a time-out takes it off the queue. Tests
 * play the printer by hand with takeSent and reply and step the harness clock themselves, so
 * time-outs need no real waiting. The last test leaves the printer's part to a simulated one and
 * runs a whole receipt through it.
 */
#include "devicebytes.h"
#include "driverharness.h"
#include "epsonframes.h"
#include "fakeepson.h"
#include "fiscal/drivers/epsontmt81f.h"
#include "logcapture.h"
#include "printerline.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace EpsonFrames;

namespace {

// Builds a payment as the receipt holds it: received is what the customer handed over, change what
// was given back. In the tests type 0 is cash and type 3 a card.
FPPayment paid(int type, double received, double change = 0)
{
    FPPayment payment;
    payment.type = type;
    payment.received = received;
    payment.change = change;
    return payment;
}

// The data of every queued transaction command.
QList<QByteArray> transactions(const EpsonTMT81F &driver)
{
    // Sales and payments share the code 0x2E, so the list holds both, in queue order.
    QList<QByteArray> list;
    for (const FiscalPrinterCommand &command : driver.commands)
        if (command.code == 0x2E)
            list.append(command.data);
    return list;
}

// The driver's frames go to the fake, its answers come back; silence moves the clock past the deadline.
using Loop = FakeLoop<DriverHarness<EpsonTMT81F>, FakeEpson, 2500>;

} // namespace

// The fixture keeps no driver of its own. Tests create theirs, so no queue, sequence number or
// clock step is carried from one to the next.
class TestEpsonTMT81F : public QObject
{
    Q_OBJECT

private slots:
    // Debug messages of the kasa categories must be switched on, so that texts logged at that
    // level can reach LogCapture.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void framesAndSequence()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.getStatus();
        h.tick();
        // The frame is AA 55 00, sequence number, command code, data length, data and a checksum
        // that brings the sum from the sequence number on to zero: 02 + 70 + 00 is 72 in hex, and
        // 100 - 72 is 8E.
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("aa55000270008e") });
        h.driver.sequence = 4;
        // The number is advanced before the frame is built, so 4 goes out as 5. The sum 05 + 33 +
        // 02 is 3A in hex, which gives the checksum C6.
        h.driver.writeCommand(0x33, QByteArray(2, '\0'));
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("aa55000533020000c6") });
        h.driver.sequence = 255;
        // After 255 the number wraps to 1; 0 is skipped.
        h.driver.brojacSledeci();
        QCOMPARE(int(h.driver.sequence), 1);
    }

    void resendAndGiveUp_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("writes");
        QTest::newRow("no resend") << 0 << 1;
        // The first write does not count as a resend, so five retries make six frames.
        QTest::newRow("five resends") << 5 << 6;
    }
    void resendAndGiveUp()
    {
        QFETCH(int, retries);
        QFETCH(int, writes);
        DriverHarness<EpsonTMT81F> h;
        FiscalPrinterCommand command;
        command.code = 0x70;
        command.timeout = 2000;
        command.retries = quint16(retries);
        h.driver.addCommand(command);
        LogCapture log;
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.tick();
        QList<QByteArray> frames = h.takeSent();
        // Each round lets one 2000 ms deadline pass. The limit of 20 rounds keeps the test from
        // hanging if the driver never gives up; six are enough for five resends.
        for (int i = 0; i < 20 && !h.driver.commands.isEmpty(); ++i) {
            // One millisecond short of the deadline nothing may be sent yet; the next step reaches
            // it exactly.
            h.clock.step(1999);
            h.tick();
            QCOMPARE(h.takeSent().size(), 0);
            h.clock.step(1);
            h.tick();
            frames += h.takeSent();
        }
        QCOMPARE(frames.size(), writes);
        // Every resend is the first frame byte for byte.
        for (const QByteArray &frame : frames)
            QCOMPARE(frame, frames.first());
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(!h.driver.waitingResponse());
        QVERIFY(errors.count() >= 1);
        // The first error is the one compared, as more may follow while the queue is being
        // cleared.
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
        QVERIFY(log.contains(QStringLiteral("Stampa prekinuta obrisano")));
    }

    void busyUsesNoResend()
    {
        DriverHarness<EpsonTMT81F> h;
        FiscalPrinterCommand command;
        command.code = 0x70;
        command.timeout = 2000;
        // With no retries allowed, a single time-out would drop the command. Its survival through
        // three busy answers shows that they use up no retry.
        command.retries = 0;
        h.driver.addCommand(command);
        h.tick();
        const QByteArray first = h.takeSent().value(0);
        LogCapture log;
        for (int i = 0; i < 3; ++i) {
            // 0x71 is the busy answer. The driver then waits 200 ms and sends the same frame
            // again, with the sequence number unchanged.
            h.reply(reply(0x71));
            h.clock.step(199);
            h.tick();
            QVERIFY(h.takeSent().isEmpty());
            h.clock.step(1);
            h.tick();
            QCOMPARE(h.takeSent(), QList<QByteArray> { first });
        }
        QVERIFY(log.contains(QStringLiteral("zauzet...")));
        QVERIFY(!log.contains(QStringLiteral("ne odgovara")));
        // The real answer, carrying the command's own code, ends it.
        h.reply(reply(0x70));
        QVERIFY(h.driver.commands.isEmpty());
    }

    void reportWaitsWithoutLimit()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.zReport();
        // A Z report is two commands: 0x23 fetches the totals, then 0x33 with the data FFFF prints
        // the report. The order matters, because the amount and number reported at the end come
        // from the first answer.
        QCOMPARE(h.driver.commands.size(), 2);
        QCOMPARE(int(h.driver.commands.at(0).code), 0x23);
        QCOMPARE(int(h.driver.commands.at(1).code), 0x33);
        QCOMPARE(h.driver.commands.at(1).data, hex("ffff"));
        QSignalSpy info(&h.driver, &FiscalPrinter::xReportCompleted);
        QSignalSpy closure(&h.driver, &FiscalPrinter::zReportCompleted);
        h.tick();
        h.takeSent();
        // The amounts are in hundredths: 10000 + 2550 + 50 is 12600, so the signal carries 126.00.
        h.reply(reply(0x23, reportInfo({ 10000, 2550, 0, 0, 0, 50 }, 41)));
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.first().first().toDouble(), 126.0);
        h.tick();
        QCOMPARE(code(h.takeSent().value(0)), quint8(0x33));
        LogCapture log;
        // Fifty seconds without an answer cause neither a resend nor a time-out. A long report is
        // waited for, since sending the command again could print a second one.
        for (int i = 0; i < 5; ++i) {
            h.clock.step(10000);
            h.tick();
        }
        QVERIFY(h.takeSent().isEmpty());
        QCOMPARE(h.driver.commands.size(), 1);
        QVERIFY(log.contains(QStringLiteral("Cekam odgovor za X/Z izvjestaj...")));
        h.reply(reply(0x33, hex("ffff")));
        QCOMPARE(closure.count(), 1);
        QCOMPARE(closure.first().at(0).toDouble(), 126.0);
        // The info answer gave 41, and the closure carries the number after it, 42.
        QCOMPARE(closure.first().at(1).toInt(), 42);
        QVERIFY(h.driver.commands.isEmpty());
    }

    void xReportPrintsNoClosure()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.xReport();
        QSignalSpy closure(&h.driver, &FiscalPrinter::zReportCompleted);
        LogCapture log;
        h.tick();
        h.reply(reply(0x23, reportInfo({ 100 }, 3)));
        h.tick();
        h.reply(reply(0x33, hex("ffff")));
        // Both kinds of report use the same two codes, so the driver has to remember which one was
        // asked for; an X report must not announce a closure.
        QCOMPARE(closure.count(), 0);
        // Number 3 plus one and 100 hundredths, written as 4 and 1.00.
        QVERIFY(log.contains(QStringLiteral("Presjek stanja:  4 1.00")));
        // A report reply with nothing in flight is logged and changes nothing.
        h.reply(reply(0x33, hex("ffff"), 9));
        QCOMPARE(closure.count(), 0);
    }

    void receivePath()
    {
        DriverHarness<EpsonTMT81F> h;
        // Two commands are queued, so that one is left to show whether a later chunk was wrongly
        // taken as an answer.
        h.driver.getStatus();
        h.driver.getStatus();
        h.tick();
        h.takeSent();
        QSignalSpy journal(&h.driver, &FiscalPrinter::receivedKlen);
        QSignalSpy frames(&h.driver, &EpsonTMT81F::received);
        // Journal text and the start of a frame, the rest later.
        const QByteArray answer = reply(0x70);
        // The single 0xAA at the end may be the start of a frame, so it is held in rxFrame and not
        // handed on with the journal text.
        h.reply("RACUN 1\r\n" + answer.left(1));
        QCOMPARE(journal.count(), 1);
        QCOMPARE(journal.first().first().toString(), QStringLiteral("RACUN 1\r\n"));
        QCOMPARE(h.driver.rxFrame, answer.left(1));
        // A pause of 5000 ms inside a frame is still accepted; the 6000 ms further down are not.
        h.clock.step(5000);
        h.reply(answer.mid(1));
        QCOMPARE(frames.count(), 1);
        QCOMPARE(h.driver.commands.size(), 1);
        // An 0xAA that no 0x55 follows is journal text.
        h.reply(QByteArray("\xAA"
                           "x",
                           2));
        QCOMPARE(journal.count(), 2);
        QVERIFY(h.driver.rxFrame.isEmpty());
        // Six seconds inside a frame drop its first part.
        LogCapture log;
        h.tick();
        // The sequence number 2 keeps this frame from being a byte-for-byte repeat of the first
        // answer, which the driver would drop for that reason and not for the pause.
        const QByteArray second = reply(0x70, QByteArray(), 2);
        h.reply(second.left(4));
        h.clock.step(6000);
        h.reply(second.mid(4));
        QVERIFY(log.contains(QStringLiteral("preduga pauza u paketu, odbacujem podatke ")));
        // The first four bytes are gone, so the rest is no frame and the command stays queued.
        QCOMPARE(h.driver.commands.size(), 1);
        // An empty chunk changes nothing.
        const QDateTime at = h.driver.receivedAt;
        h.clock.step(1000);
        h.reply(QByteArray());
        // The time of the last data must not move, or an empty read would stretch the allowed
        // pause inside a frame.
        QCOMPARE(h.driver.receivedAt, at);
    }

    void rejectedFrames_data()
    {
        QTest::addColumn<int>("ignore");
        QTest::addColumn<int>("takenAt");
        // The number tells which bad frame in a row is accepted in spite of its checksum; 0 turns
        // this off.
        QTest::newRow("never") << 0 << 0;
        QTest::newRow("every one") << 1 << 1;
        QTest::newRow("third") << 3 << 3;
    }
    void rejectedFrames()
    {
        QFETCH(int, ignore);
        QFETCH(int, takenAt);
        DriverHarness<EpsonTMT81F> h;
        QSignalSpy changed(&h.driver, &EpsonTMT81F::ignoreChecksumChanged);
        h.driver.setIgnoreChecksum(ignore);
        h.driver.setIgnoreChecksum(ignore);
        // Setting the value twice gives one signal, and none at all for 0, which is the value it
        // starts with.
        QCOMPARE(changed.count(), ignore ? 1 : 0);
        for (int i = 0; i < 4; ++i)
            h.driver.getStatus();
        h.tick();
        LogCapture log;
        QByteArray bad = reply(0x70);
        // Adding one to the last byte spoils the checksum and leaves the rest of the frame right.
        bad[bad.size() - 1] = char(bad.at(bad.size() - 1) + 1);
        int taken = 0;
        for (int i = 1; i <= 3; ++i) {
            const int before = h.driver.commands.size();
            h.reply(bad);
            // An accepted frame takes a command off the queue, so a shorter queue is the sign that
            // it was taken.
            if (h.driver.commands.size() < before) {
                taken = i;
                break;
            }
        }
        QCOMPARE(taken, takenAt);
        if (takenAt) {
            QVERIFY(log.contains(QStringLiteral("ignorisana CRC greska paketa  ")));
            // Accepting a bad frame starts the count over; with the value 3 it takes three more to
            // accept another.
            QCOMPARE(h.driver.badFrames, 0);
        } else {
            QCOMPARE(log.count(QStringLiteral("CRC greska paketa ")), 3);
        }
        // A right sum under a wrong third byte is rejected too.
        QByteArray header = reply(0x70);
        // Changed after the frame was built, so its checksum still fits. Checksums are set to be
        // checked again before it is fed in.
        header[2] = 1;
        h.driver.setIgnoreChecksum(0);
        const int before = h.driver.commands.size();
        h.reply(header);
        QCOMPARE(h.driver.commands.size(), before);
    }

    void repeatedReplyAndLoopback()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.getStatus();
        h.driver.getStatus();
        h.driver.getStatus();
        h.tick();
        const QByteArray echo = h.takeSent().value(0);
        LogCapture log;
        // The driver's own frame coming back carries the right code and ends the command like an
        // answer, but it is logged.
        h.reply(echo);
        QVERIFY(log.contains(QStringLiteral("Loopback ")));
        QCOMPARE(h.driver.commands.size(), 2);
        h.tick();
        // The same bytes arrive again while the second command is in flight. They must not count
        // as its answer, so the queue keeps both commands.
        h.reply(echo);
        QVERIFY(log.contains(QStringLiteral("ponovljen odgovor")));
        QCOMPARE(h.driver.commands.size(), 2);
    }

    void printerErrors_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("waits");
        // With no payload the error code is taken as 0, which has no text of its own.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Nepoznata greska kod: 0") << false;
        // Missing paper and a missing display can be put right by the user, so the command is kept
        // and tried again; the other errors listed here drop it.
        QTest::newRow("paper") << hex("02") << QStringLiteral("Nema papira") << true;
        QTest::newRow("display") << hex("05") << QStringLiteral("Displej nije prikljucen") << true;
        QTest::newRow("sd card") << hex("2a") << QStringLiteral("Nedostaje SD kartica") << false;
        QTest::newRow("unknown") << hex("63") << QStringLiteral("Nepoznata greska kod: 99") << false;
    }
    void printerErrors()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        QFETCH(bool, waits);
        DriverHarness<EpsonTMT81F> h;
        h.driver.getStatus();
        h.tick();
        const QByteArray first = h.takeSent().value(0);
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        // 0x6F answers in place of the command's own code; the payload byte is the error number,
        // so 63 hex is shown as 99.
        h.reply(reply(0x6F, payload));
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.first().first().toString(), text);
        QCOMPARE(h.driver.commands.isEmpty(), !waits);
        if (waits) {
            // A kept command is sent again 5000 ms after the error, as the same frame.
            h.clock.step(4999);
            h.tick();
            QVERIFY(h.takeSent().isEmpty());
            h.clock.step(1);
            h.tick();
            QCOMPARE(h.takeSent(), QList<QByteArray> { first });
        }
    }

    void commandData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        // Runs one driver call on a fresh driver and returns the data of the last command it
        // queued, or nothing if none was queued.
        const auto queued = [](std::function<void(EpsonTMT81F &)> call) {
            EpsonTMT81F driver;
            call(driver);
            return driver.commands.isEmpty() ? QByteArray() : driver.commands.last().data;
        };
        // The percentage is sent in hundredths as a negative 32-bit number, -1000 for both
        // directions. The leading byte tells them apart: 05 lowers the price, 06 raises it.
        QTest::newRow("percent off") << queued([](EpsonTMT81F &d) { d.popustPosto(10); }) << hex("05fffffc18");
        QTest::newRow("percent up") << queued([](EpsonTMT81F &d) { d.popustPosto(-10); }) << hex("06fffffc18");
        // Amounts differ from percentages here: the value stays positive, 250 for 2.50, and the
        // leading byte 04 or 03 gives the direction.
        QTest::newRow("amount off") << queued([](EpsonTMT81F &d) { d.popustIznos(2.5); }) << hex("04000000fa");
        QTest::newRow("amount up") << queued([](EpsonTMT81F &d) { d.popustIznos(-2.5); }) << hex("03000000fa");
        // The dates are packed as decimal digits, day, month, year and a zero byte: 01 12 18 00
        // for 1 December 2018.
        QTest::newRow("sum by date") << queued([](EpsonTMT81F &d) {
            d.sumReportByDate(QDateTime(QDate(2018, 12, 1), QTime()), QDateTime(QDate(2018, 12, 31), QTime()));
        }) << hex("0112180031121800");
        // The quantity is in thousandths, 1.5 being 1500 or 5DC hex. With a price of 0 the price
        // field is left out altogether.
        QTest::newRow("sale without price")
            << queued([](EpsonTMT81F &d) { d.registerSale(7, 1.5, 0); }) << hex("0200000007000005dc");
        // Quantity 1 is 1000 (3E8 hex) and the price 2.35 is 235 (EB hex), at the end of the
        // record.
        QTest::newRow("sale") << queued([](EpsonTMT81F &d) { d.registerSale(7, 1, 2.35); })
                              << hex("0200000007000003e80000000000eb");
        QTest::newRow("cash 20.00") << queued([](EpsonTMT81F &d) { d.registerPayment(20, 0); }) << hex("0900000007d0");
        // A withdrawal is a negative deposit: -100 hundredths in five bytes of two's complement.
        QTest::newRow("negative deposit") << queued([](EpsonTMT81F &d) { d.deposit(-1); }) << hex("01ffffffff9c");
        QTest::newRow("delete all") << queued([](EpsonTMT81F &d) { d.deleteAllItems(); }) << hex("00000002");
        // The line is 40 characters: the name padded to 35 and the price right-aligned in the last
        // 5.
        QTest::newRow("display") << queued([](EpsonTMT81F &d) {
            FPSale line;
            line.name = QStringLiteral("Sok");
            line.price = 1.5;
            d.displayFPSale(line);
        }) << QByteArray("Sok").leftJustified(35, ' ') + QByteArray(" 1.50");
        QTest::newRow("summer time") << queued([](EpsonTMT81F &d) { d.setDST(true); }) << hex("ffff");
        // The name field holds 16 bytes, so the last two letters are cut off. The operator number
        // 258 follows as 01 02, high byte first.
        QTest::newRow("login") << queued(
            [](EpsonTMT81F &d) { d.setOperater(258, QStringLiteral("Blagajnaprodavnica")); })
                               << QByteArray("\x00\x03"
                                             "Blagajnaprodavni"
                                             "\x01\x02",
                                             20);
    }
    void commandData()
    {
        QFETCH(QByteArray, data);
        // Hex text makes a mismatch readable in the test output.
        QFETCH(QByteArray, expected);
        QCOMPARE(data.toHex(), expected.toHex());
    }

    void dateTimeAndNames()
    {
        DriverHarness<EpsonTMT81F> h;
        Clock::setNow(QDateTime(QDate(2018, 12, 23), QTime(18, 35)));
        h.driver.setDateTime();
        // Day, month and year come first; at the end the minutes, 35, stand before the hour, 18.
        QCOMPARE(h.driver.commands.last().data.toHex(), hex("231218013518").toHex());
        // Letters with a diacritic become plain ones and the euro sign becomes EUR, so a text may
        // grow longer than it was.
        QCOMPARE(h.driver.translate(QStringLiteral("Čokolada šećer €")), QStringLiteral("Cokolada secer EUR"));
        FPItem item;
        item.id = 3;
        item.price = 1.2;
        item.taxGroup = 0;
        item.name = QStringLiteral("Đus");
        h.driver.setItem(item);
        // The article command is read from the front of the queue, although the command that sets
        // the clock was queued before it.
        const QByteArray data = h.driver.commands.first().data;
        QCOMPARE(data.size(), 53);
        // The letter Đ turns into the two letters Dj. The name starts at byte 9, and the 53 bytes
        // leave 40 for it before the last four.
        QCOMPARE(data.mid(9, 4), QByteArray("Djus"));
        QCOMPARE(data.right(4).toHex(), hex("000003e8").toHex());
        h.driver.loginOperater(1, QStringLiteral("Blagajna Jutarnja Smjena Dva"));
        // A name over 16 characters is shortened by cutting its middle words to initials, which
        // keeps the last word readable.
        QCOMPARE(h.driver.loginRecord.mid(2, 16), QByteArray("Blagajna J.S.Dva"));
    }

    void articleNotInTheCatalogue()
    {
        DriverHarness<EpsonTMT81F> h;
        LogCapture log;
        h.driver.getItemGlobal(987654);
        QVERIFY(log.contains(QStringLiteral("Artikal nije pronadjen")));
        // An unknown article is logged and nothing is sent, so the printer is not asked about a
        // number that means nothing here.
        QVERIFY(h.driver.commands.isEmpty());
    }

    void taxRatesNeedThePib()
    {
        DriverHarness<EpsonTMT81F> h;
        LogCapture log;
        // The tax rate command contains the pib, so without one the driver only asks the printer
        // for it with 0x15. The caller has to call again once the answer is in.
        h.driver.setTaxRates();
        QVERIFY(log.contains(QStringLiteral("pib nije bio ucitan, pokusajte opet")));
        QCOMPARE(h.driver.commands.size(), 1);
        QCOMPARE(int(h.driver.commands.first().code), 0x15);
        h.tick();
        // The zero bytes that fill the field up to 13 are not part of the number that is kept.
        h.reply(reply(0x15, QByteArray("02012345") + QByteArray(5, '\0')));
        QCOMPARE(h.driver.pib, QStringLiteral("02012345"));
        h.driver.setTaxRates();
        QCOMPARE(h.driver.commands.size(), 2);
        QCOMPARE(h.driver.commands.at(0).data.size(), 33);
        // Going out, the eight digits are right-aligned in 13 characters with spaces in front.
        QCOMPARE(h.driver.commands.at(0).data.right(13), QByteArray("     02012345"));
        // After the rates are set they are read back, so the table shows what the printer holds.
        QCOMPARE(int(h.driver.commands.at(1).code), 0x19);
        h.tick();
        h.reply(reply(0x36, hex("ffff")));
        h.tick();
        // Each rate takes two bytes in hundredths of a percent: 09C4 is 2500 or 25, and 0352 is
        // 850 or 8.5.
        h.reply(reply(0x19, hex("09c40352") + QByteArray(14, '\0')));
        QCOMPARE(h.driver.taxModel->taxList(), (QList<double> { 25, 8.5, 0, 0, 0, 0 }));
        // Another length leaves the table as it is.
        h.driver.getTaxRates();
        h.tick();
        h.reply(reply(0x19, hex("0000"), 3));
        QVERIFY(log.contains(QStringLiteral("pogresni podaci za poreske stope")));
        QCOMPARE(h.driver.taxModel->taxList(), (QList<double> { 25, 8.5, 0, 0, 0, 0 }));
    }

    void payments_data()
    {
        QTest::addColumn<QList<FPPayment>>("payments");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<QString>("warning");
        // The data is the payment type plus 9, then five bytes of hundredths: 20.00 is 2000 or 7D0
        // hex. The full amount received is sent, not the 10 that are due.
        QTest::newRow("cash with change")
            << QList<FPPayment> { paid(0, 20, 10) } << QList<QByteArray> { hex("0900000007d0") } << QString();
        // A payment that settles the receipt exactly is sent with the amount 0.
        QTest::newRow("exact cash") << QList<FPPayment> { paid(0, 10) } << QList<QByteArray> { hex("090000000000") }
                                    << QString();
        // The card pays 6.00 (258 hex), which leaves 4.00. The cash goes out as the 10.00
        // received.
        QTest::newRow("card then cash") << QList<FPPayment> { paid(3, 6), paid(0, 10, 6) }
                                        << QList<QByteArray> { hex("0c0000000258"), hex("0900000003e8") } << QString();
        // More than is due cannot be taken from a card. The payment is cut down to the total of
        // 10, so it is exact and goes out as 0, with a warning.
        QTest::newRow("card above total")
            << QList<FPPayment> { paid(3, 15) } << QList<QByteArray> { hex("0c0000000000") }
            << QStringLiteral("Placanje 15 prihvaceno u iznosu od 10");
        // The order counts: the cash of 10 already covers the total of 10, so the card payment
        // after it is refused with a warning.
        QTest::newRow("paid already") << QList<FPPayment> { paid(0, 10, 6), paid(3, 6) }
                                      << QList<QByteArray> { hex("0900000003e8") }
                                      << QStringLiteral("Racun je vec placen, odbijeno placanje 6");
        // Payments of one type are added up first: 4 + 6 is the exact total, so one command with
        // the amount 0 is sent.
        QTest::newRow("two cash") << QList<FPPayment> { paid(0, 4), paid(0, 6) }
                                  << QList<QByteArray> { hex("090000000000") } << QString();
    }
    void payments()
    {
        QFETCH(QList<FPPayment>, payments);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(QString, warning);
        DriverHarness<EpsonTMT81F> h;
        FPReceipt receipt;
        // The second line has no article, quantity or price. The driver treats it as a comment,
        // logs that it cannot be printed and queues no transaction for it.
        receipt.sales = { sokSale(5, 1, 10), sokSale(0, 0, 0) };
        receipt.payments = payments;
        LogCapture log;
        h.driver.loadReceipt(&receipt);
        QList<QByteArray> list = transactions(h.driver);
        // Once the sale is taken off the list, what remains has to be the payments alone.
        QCOMPARE(list.takeFirst().toHex(), hex("0200000005000003e80000000003e8").toHex());
        QCOMPARE(list, sent);
        QCOMPARE(int(h.driver.commands.last().code), 0x2C);
        QVERIFY(log.contains(QStringLiteral("Nije omoguceno stampanje komentara u fiskalnom racunu")));
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning), qPrintable(log.text()));
    }

    void receiptCompletion_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("error");
        QTest::newRow("closed") << receiptStatus(0, true, 0x2E, 1000, 812) << true << false << QString();
        // A receipt that is not closed counts as failed even though the error number is 0.
        QTest::newRow("not closed") << receiptStatus(0, false, 0x2E, 1000, 812) << false << true << QString();
        QTest::newRow("not paid") << receiptStatus(11, false, 0x2D, 1000, 812) << false << true
                                  << QStringLiteral("Račun nije plaćen");
        QTest::newRow("unknown error") << receiptStatus(20, false, 0x2D, 1000, 812) << false << true
                                       << QStringLiteral("Nepoznata greska20");
        // Too short to hold the receipt number: logged, the receipt waits for its time-out.
        QTest::newRow("short") << receiptStatus(0, true, 0x2E, 1000, 812).left(40) << false << false << QString();
    }
    void receiptCompletion()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, completed);
        QFETCH(bool, failed);
        QFETCH(QString, error);
        DriverHarness<EpsonTMT81F> h;
        FPReceipt receipt;
        receipt.sales = { sokSale(5, 1, 10) };
        receipt.payments = { paid(0, 10) };
        QSignalSpy done(&receipt, &FPReceipt::completed);
        QSignalSpy lost(&receipt, &FPReceipt::failed);
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.driver.printReceipt(&receipt);
        h.tick();
        // Everything up to the status request is answered.
        for (int i = 0; i < 10 && int(h.driver.commands.first().code) != 0x2C; ++i) {
            const QByteArray frame = h.takeSent().value(0);
            QVERIFY(!frame.isEmpty());
            // A transaction is confirmed with 0001, the other commands here with FFFF. The answer
            // repeats the sequence number of the frame it belongs to.
            h.reply(reply(code(frame), code(frame) == 0x2E ? hex("0001") : hex("ffff"), seq(frame)));
            h.tick();
        }
        h.takeSent();
        h.reply(reply(0x2C, payload));
        QCOMPARE(done.count(), completed ? 1 : 0);
        QCOMPARE(lost.count(), failed ? 1 : 0);
        if (completed)
            QCOMPARE(receipt.fiscalId(), 812);
        if (!error.isEmpty()) {
            QVERIFY(errors.count() >= 1);
            QCOMPARE(errors.first().first().toString(), error);
        }
        // The queue is empty in each case, so the next receipt does not find leftovers of this
        // one.
        QVERIFY(h.driver.commands.isEmpty());
    }

    // A printer that goes silent once the payment went out may have printed the receipt: it is asked about
    // before anything else prints. Silence before the payment only fails the receipt.
    void silentPrinter_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<bool>("unresolved");
        // The number says how many commands get an answer before the printer goes silent.
        QTest::newRow("before the payment") << 1 << false;
        QTest::newRow("after the payment") << 3 << true;
    }
    void silentPrinter()
    {
        QFETCH(int, answered);
        QFETCH(bool, unresolved);
        DriverHarness<EpsonTMT81F> h;
        FPReceipt receipt;
        receipt.id = 31;
        receipt.sales = { sokSale(5, 1, 10) };
        receipt.payments = { paid(0, 10) };
        QSignalSpy lost(&receipt, &FPReceipt::failed);
        h.driver.printReceipt(&receipt);
        h.tick();
        for (int i = 0; i < answered; ++i) {
            const QByteArray frame = h.takeSent().value(0);
            h.reply(reply(code(frame), code(frame) == 0x2E ? hex("0001") : hex("ffff"), seq(frame)));
            h.tick();
        }
        // Lets the resends and deadlines run out, and stops as soon as the receipt has failed. The
        // 200 rounds are just an upper limit.
        for (int i = 0; i < 200 && lost.isEmpty(); ++i) {
            h.clock.step(2000);
            h.tick();
        }
        QCOMPARE(lost.count(), 1);
        // The receipt fails in both cases; what differs is whether the driver remembers it by its
        // id as one that may have been printed.
        QCOMPARE(h.driver.isUnresolved(31), unresolved);
    }

    void failedTransactionCancels()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.registerSale(5, 1, 1);
        h.driver.getReceiptInfo();
        h.tick();
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        // The answer starts with 0000 in place of the confirming 0001, and the error number 0007
        // follows. The status request queued behind the sale has to go as well, because it would
        // ask about a receipt that was broken off.
        h.reply(reply(0x2E, hex("00000007")));
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(errors.first().first().toString(),
                 QStringLiteral(" Komanda: 0x2E NIJE IZVRSENA, kod greske = 0x0007"));
    }

    void operatorLogin()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.loginOperater(2, QStringLiteral("Ana"));
        const QByteArray wanted = h.driver.loginRecord;
        // Asks the printer who is logged in before the receipt is opened.
        h.driver.getOperater();
        h.driver.openReceipt();
        h.tick();
        h.takeSent();
        // The printer names another operator, so the driver has to log in the wanted one. The zero
        // bytes make the explicit length of 20 necessary.
        h.reply(reply(0x1A,
                      QByteArray("\x00\x03"
                                 "Marko           "
                                 "\x00\x05",
                                 20)));
        h.tick();
        const QByteArray login = h.takeSent().value(0);
        // The login is put ahead of the waiting 0x2D, or the receipt would be opened under the
        // wrong operator.
        QCOMPARE(code(login), quint8(0x2A));
        QCOMPARE(data(login), wanted);
        h.reply(reply(0x2A, hex("ffff"), 3));
        // The same record on the printer: nothing more is logged in.
        h.driver.getOperater();
        h.tick();
        QCOMPARE(code(h.takeSent().value(0)), quint8(0x2D));
        h.reply(reply(0x2D, hex("ffff"), 4));
        h.tick();
        h.takeSent();
        h.reply(reply(0x1A, wanted, 5));
        QVERIFY(h.driver.commands.isEmpty());
    }

    void articles()
    {
        DriverHarness<EpsonTMT81F> h;
        h.driver.getItem(9);
        h.tick();
        h.takeSent();
        // The record is 61 bytes: four numbers of four bytes, the tax group, a name of 40
        // characters and one more number. Price 250 is logged as 2.50 and group 2 as the letter B.
        QByteArray record = number(9, 4) + number(0, 4) + number(0, 4) + number(250, 4) + QByteArray(1, 2)
            + QByteArray("Sok").leftJustified(40, ' ') + number(0, 4);
        LogCapture log;
        h.reply(reply(0x22, record));
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY2(log.contains(QStringLiteral("Ucitan artikal fiscal_id  9 / 0 Sok B 2.50")), qPrintable(log.text()));
        // A short payload is an article the printer does not have; the fake id of the reply is not used.
        h.driver.getItem(10);
        h.tick();
        h.reply(reply(0x22, hex("0000"), 3));
        // The command is finished all the same; a missing article must not block the queue.
        QVERIFY(h.driver.commands.isEmpty());
    }

    void receiptOverTheFake()
    {
        Loop loop;
        FPReceipt receipt;
        receipt.id = 44;
        receipt.user.id = 2;
        receipt.user.name = QStringLiteral("Ana");
        receipt.sales = { sokSale(5, 2, 2.5), sokSale(6, 1, 5) };
        receipt.payments = { paid(0, 20, 10) };
        QSignalSpy done(&receipt, &FPReceipt::completed);
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(done.count(), 1);
        QCOMPARE(receipt.fiscalId(), 501);
        // Two at 2.50 and one at 5.00 make 10.00, so the simulated printer has one receipt, 501,
        // over 1000 hundredths. A single entry also shows that nothing was printed twice.
        QCOMPARE(loop.fake.printed, (QList<QPair<int, qint64>> { { 501, 1000 } }));
    }
};

QTEST_MAIN(TestEpsonTMT81F)
#include "tst_epsontmt81f.moc"
