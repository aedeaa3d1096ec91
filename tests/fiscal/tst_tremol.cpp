/*
 * Checks the Tremol driver from queued command to finished receipt. Driver calls put commands in a
 * queue; a tick sends the one at its head as a frame, and the reply either finishes it, has it
 * repeated or cancels what is queued. The lower-level tests write replies by hand through
 * DriverHarness, whose clock they step themselves; later ones connect the driver to FakeTremol,
 * which answers the frames. Replies must carry the sequence byte of the frame they answer, so the
 * tests either know it from the count or read it from the driver's nbl.
 */
#include "catalogue/taxmodel.h"
#include "devicebytes.h"
#include "driverharness.h"
#include "faketremol.h"
#include "fiscal/drivers/tremol.h"
#include "logcapture.h"
#include "printerline.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace TremolFrames;

namespace {

FPPayment paid(int type, double received, double change = 0)
{
    FPPayment payment;
    payment.type = type;
    payment.received = received;
    payment.change = change;
    return payment;
}

// The queued commands as code and data.
QList<QPair<char, QByteArray>> queued(const Tremol &driver)
{
    QList<QPair<char, QByteArray>> list;
    for (const FiscalPrinterCommand &command : driver.commands)
        list.append({ char(command.code), command.data });
    return list;
}

// The driver's frames go to the fake, its answers come back; silence moves the clock past the deadline.
using Loop = FakeLoop<DriverHarness<Tremol>, FakeTremol, 2500>;

} // namespace

class TestTremol : public QObject
{
    Q_OBJECT

private slots:
    // With debug output on, the checks that passwords stay out of the log also cover debug lines.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    // A frame is 02, length, sequence, command, data, two checksum characters and 0a. Length is
    // 0x20 plus the number of bytes from itself to the end of the data, and the checksum is the
    // XOR of those bytes, sent as two halves with 0x30 added to both. For getUser(1): 24 ^ 21 ^ 6a
    // ^ 31 = 5e, sent as 35 3e.
    void framesAndSequence()
    {
        DriverHarness<Tremol> h;
        h.driver.test();
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("0223202032330a") });
        h.reply(ack(0x20));
        h.driver.getUser(1);
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("0224216a31353e0a") });
        QCOMPARE(Tremol::frame(0x23, '|', "Z"), hex("0224237c5a32310a"));
        QCOMPARE(Tremol::frame(0x24, '8', QByteArray()), hex("02232438333f0a"));
        // After 0x7f the sequence goes on at 0x21, not at the 0x20 used by the first frame.
        h.driver.nbl = 0x7F;
        h.driver.writeCommand(' ');
        QCOMPARE(int(h.driver.nbl), 0x21);
        // A repeat keeps the sequence byte.
        h.driver.writeCommand(' ', QByteArray(), false);
        QCOMPARE(nbl(h.takeSent().last()), quint8(0x21));
    }

    // Replies with sequence 0x1f are logged and ignored while the sent frame has 0x20, both as a
    // data packet and as an ACK. The command stays queued, so the right answer can still arrive.
    void replyOfAnEarlierFrameIsDropped()
    {
        DriverHarness<Tremol> h;
        h.driver.getReceiptNumber();
        h.tick();
        LogCapture log;
        h.reply(dataPacket(0x1F, 'q', "127"));
        QCOMPARE(h.driver.commands.size(), 1);
        QVERIFY(log.contains(QStringLiteral("Razlicit redni broj pitanja 32 i odgovora 31")));
        h.reply(ack(0x1F));
        QVERIFY(log.contains(QStringLiteral("Razlicit redni broj pitanja i odgovora ACK")));
        QCOMPARE(h.driver.commands.size(), 1);
        // Noise before the packet is ignored.
        h.reply("xx" + hex("022620713132373a3f0a"));
        QVERIFY(log.contains(QStringLiteral("CSUM greska, neispravan paket")));
        h.reply("xx" + dataPacket(0x20, 'q', "127"));
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(h.driver.lastReceiptId(), 128);
    }

    void receiptNumberPacket()
    {
        DriverHarness<Tremol> h;
        // nbl holds the last sequence byte used, so starting from 0x24 the request goes out with
        // 0x25 and the hand-written reply must carry 0x25 too.
        h.driver.nbl = 0x24;
        h.driver.getReceiptNumber();
        h.tick();
        QCOMPARE(nbl(h.takeSent().value(0)), quint8(0x25));
        h.reply(hex("0226257131323734360a"));
        QCOMPARE(h.driver.lastReceiptId(), 128);
    }

    void nakAndSilence_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("naks");
        QTest::addColumn<int>("writes");
        QTest::newRow("no repeat") << 0 << 1 << 1;
        QTest::newRow("one repeat") << 1 << 2 << 2;
    }
    // retries counts repeats after the first write: with 1, the first NAK brings a second
    // identical frame and the second NAK drops the command and reports the error. With 0 the first
    // NAK already does so.
    void nakAndSilence()
    {
        QFETCH(int, retries);
        QFETCH(int, naks);
        QFETCH(int, writes);
        DriverHarness<Tremol> h;
        h.driver.writeHexCommand(QStringLiteral("20"), QString());
        h.driver.commands.first().retries = quint16(retries);
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.tick();
        QList<QByteArray> frames = h.takeSent();
        for (int i = 0; i < naks; ++i) {
            h.reply(QByteArray(1, Tremol::Nak));
            h.tick();
            frames += h.takeSent();
        }
        QCOMPARE(frames.size(), writes);
        for (const QByteArray &frame : frames)
            QCOMPARE(frame, frames.first());
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
    }

    // A NAK limit applies besides retries. With ten repeats allowed, five NAKs bring five repeats,
    // six frames in all, and the sixth NAK empties the queue with another error text than running
    // out of retries gives.
    void sixthNakAndRetry()
    {
        DriverHarness<Tremol> h;
        h.driver.test();
        h.driver.commands.first().retries = 10;
        h.tick();
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        for (int i = 0; i < 5; ++i) {
            h.reply(QByteArray(1, Tremol::Nak));
            h.tick();
        }
        QCOMPARE(h.takeSent().size(), 6);
        QVERIFY(errors.isEmpty());
        h.reply(QByteArray(1, Tremol::Nak));
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Stampac ne razumije komandu "));

        // RETRY postpones the deadline by five seconds from its arrival.
        h.driver.test();
        h.tick();
        h.takeSent();
        h.clock.step(900);
        h.reply(QByteArray(1, Tremol::Retry));
        QCOMPARE(h.driver.replyDeadline, h.clock.now().addMSecs(5000));
        // One millisecond short of the deadline the command is still waiting; on the exact
        // millisecond it is given up, so reaching the deadline counts as passing it.
        h.clock.step(4999);
        h.tick();
        QCOMPARE(h.driver.commands.size(), 1);
        h.clock.step(1);
        h.tick();
        QVERIFY(h.driver.commands.isEmpty());
    }

    void ackErrors_data()
    {
        QTest::addColumn<int>("fpr");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("syntax") << 0 << 4 << QStringLiteral("CMD error: Syntax error") << true;
        // Out of paper is the one case here that keeps the queue; the others cancel all that is
        // queued, here the item and the status request.
        QTest::newRow("paper") << 1 << 2 << QStringLiteral("FPR error: Out of paper, printer failure") << false;
        QTest::newRow("password") << 9 << 1 << QStringLiteral("FPR error: Incorrect password") << true;
        QTest::newRow("unknown command code") << 0 << 9 << QStringLiteral("FPR error: ?") << true;
    }
    void ackErrors()
    {
        QFETCH(int, fpr);
        QFETCH(int, cmd);
        QFETCH(QString, error);
        QFETCH(bool, cancelled);
        DriverHarness<Tremol> h;
        h.driver.setItem(12, QStringLiteral("Sok"), 0, 1.5);
        h.driver.test();
        h.tick();
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        LogCapture log;
        h.reply(ack(0x20, fpr, cmd));
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.first().first().toString(), error);
        QCOMPARE(h.driver.commands.isEmpty(), cancelled);
        // The failed reply belongs to setItem, queued first, so the log names item 12 in all rows,
        // whether or not the queue survives.
        QVERIFY(log.contains(QStringLiteral("RUCNO programiranje artikla fp: 12 NIJE izvrseno")));
    }

    void ackDetails()
    {
        DriverHarness<Tremol> h;
        h.driver.test();
        h.driver.test();
        h.tick();
        // No frame with 0x21 was sent; the field is set by hand to match the sequence byte of the
        // literal reply below.
        h.driver.nbl = 0x21;
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        // The bytes are ACK, sequence 21, the digits "0" for the printer and "4" for the command,
        // then the checksum 21 ^ 30 ^ 34 = 25 as 32 35. The error empties the queue, including the
        // second request that was not sent.
        h.reply(hex("06213034323"
                    "50a"));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("CMD error: Syntax error"));
        QVERIFY(h.driver.commands.isEmpty());
        // A status request answered by a bare ACK.
        h.driver.test();
        h.tick();
        errors.clear();
        h.reply(ack(h.driver.nbl));
        QCOMPARE(errors.last().first().toString(), QStringLiteral("Ocekivan status 5 znakova, primljeno samo 0"));
        QVERIFY(h.driver.commands.isEmpty());
        // A success with a printer digit set only warns.
        LogCapture log;
        h.driver.openDrawer();
        h.tick();
        // The command digit decides: 0 is success, so printer digit 4 is written to the log and
        // the command still leaves the queue.
        h.reply(ack(h.driver.nbl, 4, 0));
        QVERIFY(log.contains(QStringLiteral("FPR error: Opened fiscal receipt")));
        QVERIFY(h.driver.commands.isEmpty());
    }

    void statusBits()
    {
        DriverHarness<Tremol> h;
        h.driver.test();
        h.tick();
        QSignalSpy changed(&h.driver, &FiscalPrinter::statusChanged);
        // Counting eight bits to a byte, 0x81 sets bit 0 and the top bit of the fourth byte is 3 *
        // 8 + 7 = 31. The loop goes over statusNames, so bits without a name are not checked.
        h.reply(dataPacket(0x20, ' ', hex("8180808080")));
        QCOMPARE(changed.count(), 1);
        for (auto it = h.driver.statusNames.constBegin(); it != h.driver.statusNames.constEnd(); ++it)
            QCOMPARE(h.driver.statusValues.value(it.key()).toBool(), it.key() == 0 || it.key() == 31);
        // An open fiscal receipt is voided first.
        h.driver.test();
        h.driver.openDrawer();
        h.tick();
        // 0x82 in the third byte sets bit 2 * 8 + 1 = 17. The void command goes in front of the
        // drawer command that was already waiting.
        h.reply(dataPacket(h.driver.nbl, ' ', hex("8080828080")));
        QCOMPARE(int(h.driver.commands.first().code), int(Tremol::CmdVoidReceipt));
    }

    void receiptCommands_data()
    {
        QTest::addColumn<int>("checkItemPrice");
        QTest::addColumn<QList<FPPayment>>("payments");
        QTest::addColumn<QStringList>("expected");
        const QString price
            = QStringLiteral("K00012;") + QString(20, QLatin1Char(' ')) + QStringLiteral(";0000002.50;@");
        // The item costs 2 * 2.50 - 0.50 = 4.50. The setting 2 puts the price command directly
        // before its sale line, 1 puts it ahead of the opening command, and 0 leaves it out.
        QTest::newRow("price before each line") << 2 << QList<FPPayment> { paid(0, 4.5) }
                                                << QStringList { QStringLiteral(" "),
                                                                 QStringLiteral("j3"),
                                                                 QStringLiteral("QP;4;5;00042"),
                                                                 QStringLiteral("03;7373;0;1;2"),
                                                                 price,
                                                                 QStringLiteral("2+00012*2.000:-0.50"),
                                                                 QStringLiteral("50;1;\";1"),
                                                                 QStringLiteral("q"),
                                                                 QStringLiteral("8") };
        // Cash with change is written as the amount received, 10.00. Exact cash, as in the rows
        // around this one, is sent as a quotation mark in place of the amount.
        QTest::newRow("prices before opening") << 1 << QList<FPPayment> { paid(0, 10, 5.5) }
                                               << QStringList { QStringLiteral(" "),
                                                                QStringLiteral("j3"),
                                                                QStringLiteral("QP;4;5;00042"),
                                                                price,
                                                                QStringLiteral("03;7373;0;1;2"),
                                                                QStringLiteral("2+00012*2.000:-0.50"),
                                                                QStringLiteral("50;1;0000010.00;1"),
                                                                QStringLiteral("q"),
                                                                QStringLiteral("8") };
        QTest::newRow("no prices, card and cash") << 0 << QList<FPPayment> { paid(3, 3), paid(0, 1.5) }
                                                  << QStringList { QStringLiteral(" "),
                                                                   QStringLiteral("j3"),
                                                                   QStringLiteral("QP;4;5;00042"),
                                                                   QStringLiteral("03;7373;0;1;2"),
                                                                   QStringLiteral("2+00012*2.000:-0.50"),
                                                                   QStringLiteral("51;1;0000003.00;1"),
                                                                   QStringLiteral("50;1;\";1"),
                                                                   QStringLiteral("q"),
                                                                   QStringLiteral("8") };
    }
    void receiptCommands()
    {
        QFETCH(int, checkItemPrice);
        QFETCH(QList<FPPayment>, payments);
        QFETCH(QStringList, expected);
        DriverHarness<Tremol> h;
        h.driver.setCheckItemPrice(checkItemPrice);
        FPReceipt receipt;
        receipt.id = 42;
        receipt.user.id = 3;
        receipt.sales = { sokSale(12, 2, 2.5, 0.5) };
        receipt.payments = payments;
        h.driver.loadReceipt(&receipt);
        QStringList list;
        for (const auto &command : queued(h.driver))
            list.append(QChar(command.first) + QString::fromUtf8(command.second));
        QCOMPARE(list, expected);
    }

    void commandData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        // Runs the call on a fresh driver and returns the data of the last command queued. Nothing
        // queued gives an empty array, which is what the deposit of 0 expects.
        const auto last = [](std::function<void(Tremol &)> call) {
            Tremol driver;
            call(driver);
            return driver.commands.isEmpty() ? QByteArray() : driver.commands.last().data;
        };
        QTest::newRow("deposit") << last([](Tremol &d) { d.deposit(20); }) << QByteArray("1;7373;0;0000020.00");
        QTest::newRow("withdrawal") << last([](Tremol &d) { d.deposit(-20); }) << QByteArray("1;7373;0;-000020.00");
        QTest::newRow("nothing") << last([](Tremol &d) { d.deposit(0); }) << QByteArray();
        QTest::newRow("no discount") << last([](Tremol &d) { d.registerSale(7, 1, 2); })
                                     << QByteArray("+00007*1.000:0.00");
        // 0.004 rounds to 0.00 and is written without a minus, the same as no discount; compare
        // :-0.50 in receiptCommands.
        QTest::newRow("reduction under half a cent")
            << last([](Tremol &d) { d.registerSale(7, 1, 2, 0.004); }) << QByteArray("+00007*1.000:0.00");
        QTest::newRow("operator 20") << last([](Tremol &d) { d.getUser(20); }) << QByteArray("20");
        // Numbers above 20 wrap into 1 to 20, as (id - 1) % 20 + 1 does: 40 gives 20 and 21 gives
        // 1.
        QTest::newRow("operator 40") << last([](Tremol &d) { d.getUser(40); }) << QByteArray("20");
        QTest::newRow("operator 21") << last([](Tremol &d) { d.getUser(21); }) << QByteArray("1");
        // The name is split into a field of 20 characters and one of 12, after the letters are
        // replaced. "Cokoladni napitak od" fills the first and " ljes", its leading space kept, is
        // padded in the second.
        QTest::newRow("long name") << last([](Tremol &d) {
            d.setItem(5, QStringLiteral("Čokoladni napitak od ljes"), 1, 2.5);
        }) << QByteArray("00005;Cokoladni napitak od;0000002.50;2;\x81;; ljes       ;");
        // Replacement can lengthen the name: "Đ" becomes "Dj" and "€" becomes "EUR", while letters
        // with no counterpart become "*". Padding to 20 comes after that.
        QTest::newRow("letters the printer lacks")
            << last([](Tremol &d) { d.setItem(6, QStringLiteral("Đus ø и €"), 1, 1); })
            << QByteArray("00006;Djus * * EUR        ;0000001.00;2;\x81;;            ;");
        QTest::newRow("journal print") << last([](Tremol &d) {
            d.printKlen(QDateTime(QDate(2026, 3, 1), QTime()), QDateTime(QDate(2026, 3, 2), QTime()));
        }) << QByteArray("J1;D;010326;020326");
        QTest::newRow("display name") << last([](Tremol &d) {
            FPSale line;
            line.name = QStringLiteral("Šljivovica domaća stara");
            line.quantity = 1;
            line.price = 12;
            d.displayFPSale(line);
        }) << QByteArray("Sljivovica domaca st");
        QTest::newRow("operator") << last([](Tremol &d) {
            d.setUser(2, QStringLiteral("Ana"), QStringLiteral("1234"));
        }) << QByteArray("2;Ana                 ;1234");
    }
    void commandData()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        QCOMPARE(data, expected);
    }

    void taxRates()
    {
        DriverHarness<Tremol> h;
        const QMap<int, double> before = TaxModel::instance()->fiscalMap;
        TaxModel::instance()->fiscalMap = { { 0, 21 }, { 1, 7 } };
        h.driver.setTaxRates();
        // Restored before the first check, because a failing QCOMPARE leaves the function and the
        // shared TaxModel would keep the test's rates.
        TaxModel::instance()->fiscalMap = before;
        // Eight rates are sent: the two from the map, 0.00 up to the sixth place and -1.00 in the
        // last two.
        QCOMPARE(h.driver.commands.first().data,
                 QByteArray("83PLW9;21.00%;7.00%;0.00%;0.00%;0.00%;0.00%;-1.00%;-1.00%"));
        QCOMPARE(int(h.driver.commands.last().code), int('b'));
        LogCapture log;
        h.tick();
        h.reply(ack(0x20));
        h.tick();
        h.reply(dataPacket(0x21, 'b', "21.00%;7.00%;0.00%"));
        QCOMPARE(h.driver.taxModel->taxList(), (QList<double> { 21, 7, 0 }));
        QVERIFY(!log.text().contains(QStringLiteral("83PLW9")));
    }

    void operatorCheck()
    {
        DriverHarness<Tremol> h;
        FPReceipt receipt;
        receipt.user.id = 1;
        receipt.user.name = QStringLiteral("Ana");
        receipt.sales = { sokSale(12, 1, 1) };
        receipt.payments = { paid(0, 1) };
        h.driver.printReceipt(&receipt);
        h.tick();
        h.reply(dataPacket(h.driver.nbl, ' ', hex("8080808080")));
        h.tick();
        QCOMPARE(code(h.takeSent().last()), 'j');
        LogCapture log;
        // The reply names operator 21 where 1 was asked for, so the driver puts a J command in
        // front to set the operator, and does not keep the password from the reply. The receipt
        // goes on with Q once J is acknowledged.
        h.reply(dataPacket(h.driver.nbl, 'j', "21;Ana;4444"));
        QVERIFY(log.contains(QStringLiteral("Operater se razlikuje, postavljam novog korisnika...")));
        QCOMPARE(char(h.driver.commands.first().code), 'J');
        QCOMPARE(h.driver.commands.first().data, QByteArray("1;Ana                 ;7373"));
        QVERIFY(h.driver.operatorPasswords.isEmpty());
        h.tick();
        h.reply(ack(h.driver.nbl));
        QCOMPARE(char(h.driver.commands.first().code), 'Q');
        QVERIFY(!log.text().contains(QStringLiteral("7373")));
        QVERIFY(!log.text().contains(QStringLiteral("4444")));
    }

    // A printer that goes silent after the closing command may have printed the receipt: it is asked about
    // before anything else prints. Silence before it only fails the receipt.
    void silentPrinter_data()
    {
        QTest::addColumn<char>("silentAt");
        QTest::addColumn<bool>("unresolved");
        QTest::newRow("at the payment") << '5' << false;
        QTest::newRow("at the close") << '8' << true;
    }
    // Feeds the fake by hand so that frames with the silentAt code can be swallowed: the fake does
    // not see them and no reply comes.
    void silentPrinter()
    {
        QFETCH(char, silentAt);
        QFETCH(bool, unresolved);
        Loop loop;
        FPReceipt receipt;
        receipt.id = 77;
        receipt.user.id = 1;
        receipt.user.name = QStringLiteral("Operater 1");
        receipt.sales = { sokSale(12, 1, 2) };
        receipt.payments = { paid(0, 2) };
        QSignalSpy lost(&receipt, &FPReceipt::failed);
        loop.h.driver.printReceipt(&receipt);
        for (int i = 0; i < 400 && lost.isEmpty(); ++i) {
            loop.h.tick();
            const QList<QByteArray> frames = loop.h.takeSent();
            if (frames.isEmpty()) {
                // Nothing to send means the driver is waiting, so the clock moves on until a
                // deadline passes.
                loop.h.clock.step(1500);
                continue;
            }
            for (const QByteArray &frame : frames) {
                if (code(frame) == silentAt)
                    continue;
                for (const auto &out : loop.fake.feed(frame))
                    loop.h.reply(out.bytes);
            }
        }
        QCOMPARE(lost.count(), 1);
        QCOMPARE(loop.h.driver.isUnresolved(77), unresolved);
    }

    // An empty receipt that is not printed does not take the number of the receipt before it.
    void emptyReceiptIsSkipped()
    {
        DriverHarness<Tremol> h;
        h.driver.setPrintEmpty(false);
        h.driver.setLastReceiptId(77);
        FPReceipt receipt;
        // The one sale has price 0, so the total is zero. The receipt completes without a frame
        // being sent, and its number stays -1 instead of becoming 77.
        receipt.sales = { sokSale(1, 1, 0) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        LogCapture log;
        h.driver.printReceipt(&receipt);
        h.tick();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), -1);
        QVERIFY(h.takeSent().isEmpty());
        QVERIFY(log.contains(QStringLiteral(", stampa preskocena")));
    }

    void journalText()
    {
        Loop loop;
        QSignalSpy journal(&loop.h.driver, &FiscalPrinter::receivedKlen);
        loop.h.driver.readKlen(QDateTime(QDate(2026, 3, 1), QTime()), QDateTime(QDate(2026, 3, 2), QTime()));
        loop.run();
        QCOMPARE(journal.count(), 1);
        // The fake's text repeats the command, which shows that reading uses J0 where printKlen
        // sends J1.
        QCOMPARE(journal.first().first().toString(), QStringLiteral("JOURNAL J0;D;010326;020326\n"));
    }

    void zReportClosesTheDay()
    {
        Loop loop;
        QSignalSpy closure(&loop.h.driver, &FiscalPrinter::zReportCompleted);
        QSignalSpy info(&loop.h.driver, &FiscalPrinter::xReportCompleted);
        loop.h.driver.zReport();
        loop.run();
        // Closing the day also reports the X totals once; 150 and 13 come from the fake's answers.
        QCOMPARE(info.count(), 1);
        QCOMPARE(closure.count(), 1);
        QCOMPARE(closure.first().at(0).toDouble(), 150.0);
        QCOMPARE(closure.first().at(1).toInt(), 13);
    }

    void receiptOverTheFake()
    {
        Loop loop;
        loop.fake.operators.insert(3, { "Ana", "5151" });
        FPReceipt receipt;
        receipt.id = 8;
        receipt.user.id = 3;
        receipt.user.name = QStringLiteral("Ana");
        receipt.sales = { sokSale(12, 2, 2.5), sokSale(13, 1, 5) };
        receipt.payments = { paid(0, 20, 10) };
        QSignalSpy done(&receipt, &FPReceipt::completed);
        LogCapture log;
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(done.count(), 1);
        QCOMPARE(receipt.fiscalId(), 301);
        // The total is kept in cents: 2 * 2.50 + 5.00 = 10.00 is 1000; the 20 received and the
        // change of 10 do not enter it.
        QCOMPARE(loop.fake.printed, (QList<QPair<int, qint64>> { { 301, 1000 } }));
        // The next receipt opens with the password the printer gave for its operator.
        FPReceipt next;
        next.id = 9;
        next.user = receipt.user;
        next.sales = { sokSale(12, 1, 2.5) };
        next.payments = { paid(0, 2.5) };
        loop.h.driver.printReceipt(&next);
        loop.run();
        QCOMPARE(next.fiscalId(), 302);
        QByteArray opened;
        for (const QByteArray &frame : qAsConst(loop.fake.requests))
            if (code(frame) == '0')
                opened = data(frame);
        QCOMPARE(opened, QByteArray("3;5151;0;1;2"));
        QVERIFY(!log.text().contains(QStringLiteral("7373")));
        QVERIFY(!log.text().contains(QStringLiteral("5151")));
    }
};

QTEST_MAIN(TestTremol)
#include "tst_tremol.moc"
