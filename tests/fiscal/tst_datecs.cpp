/*
 * Tests the Datecs drivers down to the bytes on the line, without a port and without real waiting.
 * A call on the driver queues commands, tick() sends the head of the queue, takeSent() hands over
 * the frames and reply() feeds bytes back, while time moves only when the harness clock is
 * stepped. Some tests write the printer's replies by hand, others let a fake printer answer
 * through Loop, and a few only look at the queue of a bare driver. A reply has to follow the tick
 * that sent its command, because it is matched by sequence number. That number starts at 0x20 in a
 * new driver and is the base of most expected values.
 */
#include "catalogue/item.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "datecsframes.h"
#include "driverharness.h"
#include "fakedatecs.h"
#include "fiscal/drivers/datecs.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace DatecsFrames;

namespace {

// A total is quantity times price, so sale(17, 2, 1.5) adds 3.00, which the fake records as 300
// hundredths.
FPSale sale(int item, double quantity, double price, double discountPrice = 0, double discountPercent = 0,
            const QString &name = QStringLiteral("Sok"))
{
    FPSale line;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.discountPrice = discountPrice;
    line.discountPercent = discountPercent;
    line.name = name;
    return line;
}

// Type 0 is cash and goes out with the letter P; type 3 goes out with D. An amount of 0 leaves the
// number out and so pays whatever is still due.
FPPayment payment(int type, double received)
{
    FPPayment paid;
    paid.type = type;
    paid.received = received;
    return paid;
}

// The driver's frames go to the fake, its answers come back; silence moves the clock past the deadline.
// Runs the exchange until nothing more is written, or the rounds are used up.
using Loop = FakeLoop<DriverHarness<FP700>, FakeDatecs, Datecs::replyTimeout>;

// Reduces frames to their command codes, for tests where the order or presence of commands matters
// and the data does not.
QList<uchar> codes(const QList<QByteArray> &frames)
{
    QList<uchar> list;
    for (const QByteArray &frame : frames)
        list.append(code(frame));
    return list;
}

} // namespace

// Tests that look at sequence numbers make a fresh driver, so no number or queued command carries
// over from the test before.
class TestDatecs : public QObject
{
    Q_OBJECT

private slots:
    // Debug lines of the printer's category are switched on here so that a LogCapture can see them
    // too.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.printer.debug=true")); }

    void framing_data()
    {
        QTest::addColumn<int>("seq");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // The second byte is the length: four bytes from itself to the 05, plus 0x20, gives 0x24.
        // The checksum adds the same bytes, 0x24 + 0x20 + 0x50 + 0x05 = 0x99, and is sent as four
        // digits 0, 0, 9, 9, each with 0x30 added.
        QTest::newRow("test at 0x20") << 0x20 << 0x50 << QByteArray() << QByteArray::fromHex("01242050053030393903");
        // One data byte raises the length to 0x25, and the sum is 0xC0. The digit C goes out as
        // 0x3C, not as the letter. The space in the text does no harm, since fromHex skips what is
        // not a hex digit.
        QTest::newRow("Z report at 0x21")
            << 0x21 << 0x45 << QByteArray("0") << QByteArray::fromHex("0125214530053030 3C3003");
        // The word has seven bytes in UTF-8 but five on the line, so the length and checksum must
        // be taken after the translation.
        QTest::newRow("code page") << 0x20 << 0x36 << QByteArray("Šećer")
                                   << request(0x20, 0x36, QByteArray::fromHex("8A65E66572"));
    }
    void framing()
    {
        QFETCH(int, seq);
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        DriverHarness<Datecs> h;
        h.driver.sequence = quint8(seq);
        // Writing directly goes past the queue, so no tick is needed and the sequence set above is
        // the one used.
        h.driver.writeCommand(char(code), data);
        QCOMPARE(h.takeSent(), QList<QByteArray> { frame });
        QVERIFY(h.driver.waitingResponse());
        // Sending starts the wait: the deadline is 5000 ms after the harness clock's present time.
        QCOMPARE(h.driver.replyDeadline, h.clock.now().addMSecs(5000));
    }

    // Translates there and back, so a letter missing from either direction shows as a changed
    // word.
    void codePageBothWays()
    {
        const QByteArray word("Šećer čĆĐđŽž€Č");
        QCOMPARE(Datecs::translateFromPrinter(Datecs::translateToPrinter(word)), word);
        QCOMPARE(Datecs::translateToPrinter("Šećer"), QByteArray::fromHex("8A65E66572"));
    }

    // Reply frames as they arrive: accepted ones end the head command.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning");
        const QByteArray good = reply(0x20, 0x50);
        // Rewrites the four checksum bytes before the closing byte: the low half stays and the
        // high half becomes 4, so 0x39 turns into 0x49. The frame is still accepted, because the
        // driver reads the low halves only.
        QByteArray high = good;
        for (int i = high.size() - 5; i < high.size() - 1; ++i)
            high[i] = char((high.at(i) & 0x0F) | 0x40);
        QByteArray bad = good;
        // Flips the lowest bit of the last checksum digit, which puts the checksum off by one.
        bad[bad.size() - 2] = char(bad.at(bad.size() - 2) ^ 1);
        QByteArray wrongLen = good;
        // The length claims one byte more than the frame has.
        wrongLen[1] = char(wrongLen.at(1) + 1);
        QTest::newRow("plain") << good << true << QString();
        QTest::newRow("high nibbles 0x40") << high << true << QString();
        QTest::newRow("noise around") << QByteArray("xx") + good + "yy" << true << QString();
        QTest::newRow("checksum") << bad << false << "CSUM greska paketa";
        QTest::newRow("LEN does not fit") << wrongLen << false << "CSUM greska paketa";
        QTest::newRow("too short") << QByteArray::fromHex("0120205003") << false << "CSUM greska paketa";
        // The first 0x01 opens a frame that does not end within 256 bytes. It is given up with one
        // warning, and the good frame behind it must still be found.
        QTest::newRow("over 256") << QByteArray(1, 0x01) + QByteArray(300, 'a') + good << true << "CSUM greska paketa";
        // The message has the numbers in decimal: 0x33 is 51 and 0x20 is 32.
        QTest::newRow("other SEQ") << reply(0x33, 0x50) << false << "FP poslao odgovor br. 51 na komandu br. 32";
    }
    // An accepted reply removes the command and moves the sequence on to 0x21. A refused one
    // changes neither, so the command can be sent again under the same number. An empty warning
    // column means that the log is not looked at.
    void replies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);
        DriverHarness<Datecs> h;
        h.driver.test();
        h.tick();
        QCOMPARE(h.takeSent().size(), 1);
        // The capture starts after the sending, so the count covers just the handling of the
        // reply.
        LogCapture log;
        h.reply(bytes);
        QCOMPARE(h.driver.commands.isEmpty(), accepted);
        QCOMPARE(h.driver.sequence, quint8(accepted ? 0x21 : 0x20));
        if (!warning.isEmpty())
            QVERIFY2(log.count(warning, QtWarningMsg) == 1, qPrintable(log.text()));
    }

    void replySplitOrJoined()
    {
        DriverHarness<Datecs> h;
        h.driver.test();
        h.driver.xReportInfo();
        h.tick();
        const QByteArray first = reply(0x20, 0x50);
        // One byte at a time: the driver has to keep the unfinished frame between calls and end
        // the command at the last byte. The test leaves the queue and the report stays.
        for (const char c : first)
            h.reply(QByteArray(1, c));
        QCOMPARE(h.driver.commands.size(), 1);
        h.tick();
        // Nothing was taken before, so both frames are here, the second with the next number.
        QCOMPARE(h.takeSent(), QList<QByteArray>({ request(0x20, 0x50), request(0x21, 0x41) }));
        QSignalSpy totals(&h.driver, &FiscalPrinter::xReportCompleted);
        // Two frames arrive in one piece. The first ends the report. The second, 0x22, has no
        // command waiting for it and must change nothing.
        h.reply(reply(0x21, 0x41, "100,1000,0,0,0,0,0,0,0") + reply(0x22, 0x50));
        QCOMPARE(totals.count(), 1);
        // The field 1000 is in hundredths, hence 10.00.
        QCOMPARE(totals.first().first().toDouble(), 10.0); // nine fields: the first is dropped
        QVERIFY(h.driver.commands.isEmpty());
    }

    void sequenceWraps()
    {
        DriverHarness<Datecs> h;
        // The numbers run from 0x20 to 0x7E, which is 95 values: the last round uses 0x20 + 94 =
        // 0x7E, and the next number is 0x20 again.
        for (int i = 0; i < 95; ++i) {
            h.driver.openDrawer();
            h.tick();
            const QByteArray frame = h.takeSent().value(0);
            QCOMPARE(int(seq(frame)), 0x20 + i);
            h.reply(reply(seq(frame), 0x6A));
        }
        QCOMPARE(h.driver.sequence, quint8(0x20));
    }

    void silenceResendsWithTheSameSequence()
    {
        DriverHarness<Datecs> h;
        QSignalSpy repeated(&h.driver, &FiscalPrinter::lastErrorRepeted);
        h.driver.test();
        h.tick();
        const QByteArray frame = h.takeSent().value(0);
        // One millisecond short of the 5000 ms deadline nothing may be sent again.
        h.clock.step(4999);
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
        // Each round completes the 5000 ms with one last millisecond, expects the identical frame,
        // then goes to 4999 ms of the new wait. The same bytes matter: the unchanged sequence
        // number lets a printer see a repeat instead of a new command.
        for (int i = 0; i < 3; ++i) {
            h.clock.step(1);
            h.tick();
            QCOMPARE(h.takeSent(), QList<QByteArray> { frame });
            QCOMPARE(h.driver.lastError(), QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
            h.clock.step(4999);
        }
        // Three time-outs give the same error text. The first sets it and the other two repeat it,
        // so the signal comes twice.
        QCOMPARE(repeated.count(), 2);
    }

    void synHoldsTheDeadline()
    {
        DriverHarness<Datecs> h;
        h.driver.test();
        h.tick();
        h.takeSent();
        // Each 0x16 byte tells that the printer is still busy and sets the deadline to 1000 ms
        // from now. Twenty rounds of 900 ms make 18 seconds, far past the usual 5, with no frame
        // sent again and no error.
        for (int i = 0; i < 20; ++i) {
            h.clock.step(900);
            h.reply(QByteArray(1, 0x16));
            QCOMPARE(h.driver.replyDeadline, h.clock.now().addMSecs(1000));
            h.tick();
            QVERIFY(h.takeSent().isEmpty());
        }
        QVERIFY(h.driver.lastError().isEmpty());
        // When the 0x16 bytes stop, the short wait runs out and the command is sent again.
        h.clock.step(1000);
        h.tick();
        QCOMPARE(h.takeSent().size(), 1);
    }

    // A 0x15 byte makes the driver send the same frame again at the next tick. Five in a row are
    // borne, the sixth gives the receipt up.
    void naks()
    {
        DriverHarness<Datecs> h;
        FPReceipt receipt;
        receipt.sales.append(sale(1, 1, 1));
        receipt.payments.append(payment(0, 1));
        h.driver.printReceipt(&receipt);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        h.tick();
        const QByteArray frame = h.takeSent().value(0);
        for (int i = 0; i < 5; ++i) {
            h.reply(QByteArray(1, 0x15));
            h.tick();
            QCOMPARE(h.takeSent(), QList<QByteArray> { frame });
        }
        // A frame resets the count: five more are allowed.
        h.reply(reply(0x21, 0x50));
        // The frame just fed has number 0x21 while 0x20 is awaited, so it does not end the
        // command, yet it clears the count of refusals.
        for (int i = 0; i < 5; ++i) {
            h.reply(QByteArray(1, 0x15));
            h.tick();
            QCOMPARE(h.takeSent().size(), 1);
        }
        LogCapture log;
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        // The sixth refusal in a row empties the whole queue, not just the head, and reports the
        // receipt as failed once. Sending the remaining commands without the refused one would
        // print a wrong receipt.
        h.reply(QByteArray(1, 0x15));
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(failed.count(), 1);
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Stampac ne razumije komandu "));
        QVERIFY(log.text().contains("Stampa prekinuta obrisano"));
    }

    // The printer may have carried out a frame whose reply never came: a new command takes a new number.
    void newCommandNeverReusesASequence()
    {
        DriverHarness<Datecs> h;
        h.driver.test();
        h.tick();
        QCOMPARE(int(seq(h.takeSent().value(0))), 0x20);
        // Drops the test after it was sent but before any reply. Its number 0x20 counts as used,
        // so the drawer command gets 0x21.
        h.driver.cancelAll();
        h.driver.openDrawer();
        h.tick();
        QCOMPARE(int(seq(h.takeSent().value(0))), 0x21);
        // A resend after the deadline keeps it.
        h.clock.step(5000);
        h.tick();
        QCOMPARE(int(seq(h.takeSent().value(0))), 0x21);
    }

    // The length is a single byte holding the data size plus 4 plus 0x20. For 250 bytes that is
    // 286, more than the 255 a byte can hold, so such a command cannot be framed.
    void tooLongDataIsNeverFramed()
    {
        DriverHarness<Datecs> h;
        // The command is put into the queue by hand, which gives it a size of the test's choosing.
        h.driver.command.code = 0x36;
        h.driver.command.data = QByteArray(250, 'a');
        h.driver.commands.append(h.driver.command);
        h.driver.openDrawer();
        LogCapture log;
        h.tick();
        const QList<QByteArray> frames = h.takeSent();
        // The first tick removes the command with a critical log line and sends nothing. The
        // drawer command behind it stays and goes out at the next tick, so one bad command does
        // not block the queue.
        QCOMPARE(codes(frames), QList<uchar>());
        QCOMPARE(h.driver.commands.size(), 1);
        QCOMPARE(log.count(QStringLiteral("komanda uklonjena"), QtCriticalMsg), 1);
        h.tick();
        QCOMPARE(codes(h.takeSent()), QList<uchar> { 0x6A });
    }

    // An accepted reply removes the head of the queue. A test placed before a command that is
    // already waiting would be removed in its place, so the test goes to the second position.
    void testWhileAwaitingGoesBehindTheHead()
    {
        DriverHarness<Datecs> h;
        h.driver.openDrawer();
        h.tick();
        h.takeSent();
        h.driver.test();
        QCOMPARE(h.driver.commands.at(0).code, quint32(0x6A));
        QCOMPARE(h.driver.commands.at(1).code, quint32(0x50));
        // A later command and a second test must not push the test back: once the drawer is
        // answered, the test is next.
        h.driver.clearDisplay();
        h.driver.test();
        h.reply(reply(0x20, 0x6A));
        QCOMPARE(h.driver.commands.first().code, quint32(0x50));
    }

    // The rows are made by calling a driver and taking the command it queued. Data is text: prices
    // have two decimals, quantities three.
    void commandData_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        Datecs d;
        // Takes the last command off the queue, so it must be called right after the call under
        // test and before the next one.
        auto last = [&d]() { return d.commands.takeLast(); };
        auto row = [&](const char *name) {
            const FiscalPrinterCommand c = last();
            return std::make_pair(name, c);
        };
        // Two lists filled in step: the expected text at an index belongs to the row at the same
        // index. A row added to one list only would shift all that follow.
        QList<std::pair<const char *, FiscalPrinterCommand>> rows;
        QList<QByteArray> expected;
        // A negative quantity puts a minus before the article number as well as before the
        // quantity.
        d.registerSale(5, -1, 2.00);
        rows.append(row("negative quantity"));
        expected.append("-5#2.00*-1.000");
        d.registerSale(17, 2, 1.5);
        rows.append(row("plain sale"));
        expected.append("17#1.50*2.000");
        // Both a discount of 0.50 and one of 10 percent are given. The percent is sent after a
        // comma and the amount is dropped.
        d.registerSale(3, 1, 5, 0.5, 10);
        rows.append(row("percent wins"));
        expected.append("3#5.00*1.000,-10.00");
        // With the percent at 0 the amount is sent, after a semicolon. Discounts are given as
        // positive numbers and sent with a minus.
        d.registerSale(3, 1, 5, 0.5, 0);
        rows.append(row("amount alone"));
        expected.append("3#5.00*1.000;-0.50");
        // The first argument is the amount, the second the type.
        d.registerPayment(5, 0);
        rows.append(row("cash"));
        expected.append("\tP5.00");
        // For an amount of 0 the letter stands alone, without a number.
        d.registerPayment(0, 3);
        rows.append(row("card rest"));
        expected.append("\tD");
        // A type the driver does not know goes out without a letter, as a bare amount.
        d.registerPayment(1, 9);
        rows.append(row("unknown type"));
        expected.append("\t1.00");
        // A deposit of 0 has empty data rather than "0.00".
        d.deposit(0);
        rows.append(row("deposit 0"));
        expected.append("");
        d.deposit(-20);
        rows.append(row("deposit out"));
        expected.append("-20.00");
        // A height counts in steps of eight, so 16 gives 128. The limits are 24 and 240: 1 is
        // raised to the first and 99 is lowered to the second.
        d.setBarcodeHeight(1);
        rows.append(row("barcode 1"));
        expected.append("B24");
        d.setBarcodeHeight(16);
        rows.append(row("barcode 16"));
        expected.append("B128");
        d.setBarcodeHeight(99);
        rows.append(row("barcode 99"));
        expected.append("B240");
        // Tax group 2 becomes the letter C, counted from A for 0. The price 0 goes out as 1.00.
        d.setItem(FPItem { 12, 0, 2, QStringLiteral("Hljeb") });
        rows.append(row("article, price 0"));
        expected.append("PC12,1.00,1.000,Hljeb");
        d.sumReportByNumber(3, 9);
        rows.append(row("report by number"));
        expected.append("3,9");
        d.writeUserInfo(2, QStringLiteral("Ana"));
        rows.append(row("operator"));
        expected.append("2,7373,Ana");
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows.at(i).first) << int(rows.at(i).second.code) << rows.at(i).second.data << expected.at(i);
    }
    void commandData()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        QCOMPARE(data, expected);
    }

    // Footer lines have the numbers 6 and 7. One line of text fills 6, and 7 is sent empty so that
    // an older second line does not stay in the printer.
    void footerAndBarcodePlacement()
    {
        Datecs d;
        d.sendFooter(QStringLiteral("Hvala"));
        QCOMPARE(d.commands.size(), 2);
        QCOMPARE(d.commands.at(0).data, QByteArray("6Hvala"));
        QCOMPARE(d.commands.at(1).data, QByteArray("7"));
        d.commands.clear();
        // Without a receipt being closed in the queue a bar code has no place and nothing is
        // added.
        d.barCode(QStringLiteral("7"), '3');
        QVERIFY(d.commands.isEmpty());
        d.openReceipt();
        d.closeReceipt();
        // With an opening and a close queued the bar code goes between them, to index 1. The
        // content 7 is filled up with zeros to 007.
        d.barCode(QStringLiteral("7"), '3');
        QCOMPARE(d.commands.at(1).code, quint32(0x54));
        QCOMPARE(d.commands.at(1).data, QByteArray("3,007"));
        d.commands.clear();
        // Seven lines are more than the header takes. The whole header is refused, not cut to fit.
        d.sendHeader(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
        QVERIFY(d.commands.isEmpty());
    }

    // The printer has operators 1 to 8, and any other user number is brought into that range. The
    // payment text is the same in all rows.
    void loadingAReceipt_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QList<QByteArray>>("payments");
        QTest::newRow("operator 3") << 3 << QList<QByteArray> { "\tP5.00" };
        QTest::newRow("operator 0 is 8") << 0 << QList<QByteArray> { "\tP5.00" };
        QTest::newRow("operator 9 is 1") << 9 << QList<QByteArray> { "\tP5.00" };
        QTest::newRow("operator 12 is 4") << 12 << QList<QByteArray> { "\tP5.00" };
    }
    void loadingAReceipt()
    {
        QFETCH(int, user);
        QFETCH(QList<QByteArray>, payments);
        FP1000 d;
        // Type 2 asks for the receipt's code as a bar code, which adds the 0x54 command after the
        // opening.
        d.setPrintBarCode(2);
        FPReceipt receipt;
        receipt.user.id = user;
        receipt.code = QStringLiteral("1234567890123");
        receipt.sales.append(sale(17, 2, 1.5));
        receipt.payments.append(payment(0, 5));
        d.loadReceipt(&receipt);
        // Numbers outside the range wrap around: 0 gives 7 % 8 + 1 = 8, 9 gives 16 % 8 + 1 = 1,
        // and 12 gives 19 % 8 + 1 = 4.
        const int op = user >= 1 && user <= 8 ? user : ((user + 7) % 8) + 1;
        QList<QPair<int, QByteArray>> got;
        for (const auto &c : d.commands)
            got.append({ int(c.code), c.data });
        // The order is part of the check: test, operator read, opening, bar code, sale, payment,
        // close. The operator is read before the opening so that a wrong name can be corrected
        // first. Of the thirteen digits of the code, twelve are sent.
        const QList<QPair<int, QByteArray>> want = {
            { 0x50, "" },
            { 0x70, QByteArray::number(op) },
            { 0x30, QByteArray::number(op) + ",7373,1" },
            { 0x54, "2,123456789012" },
            { 0x34, "17#1.50*2.000" },
            { 0x35, payments.first() },
            { 0x38, "" },
        };
        QCOMPARE(got, want);
    }

    void paymentsPerTypeCashLast()
    {
        Datecs d;
        FPReceipt receipt;
        receipt.sales.append(sale(1, 1, 15));
        // The two cash payments of 2 and 3 are joined into one of 5.00 and sent after the 10.00 of
        // type 3, although cash comes first in the list.
        receipt.payments = { payment(0, 2), payment(3, 10), payment(0, 3) };
        d.loadReceipt(&receipt);
        QList<QByteArray> paid;
        for (const auto &c : d.commands)
            if (c.code == 0x35)
                paid.append(c.data);
        QCOMPARE(paid, QList<QByteArray>({ "\tD10.00", "\tP5.00" }));
    }

    void emptyReceiptIsSkipped()
    {
        DriverHarness<Datecs> h;
        h.driver.setPrintEmpty(false);
        FPReceipt receipt;
        // One sale at price 0 makes the total 0. With empty receipts switched off the receipt ends
        // as completed at the tick, without a single frame.
        receipt.sales.append(sale(1, 1, 0));
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        LogCapture log;
        h.driver.printReceipt(&receipt);
        h.tick();
        QCOMPARE(completed.count(), 1);
        QVERIFY(h.takeSent().isEmpty());
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(log.text().contains(", stampa preskocena"));
    }

    // A receipt skipped for its empty total was not printed: it does not take the previous receipt's number.
    void skippedReceiptTakesNoEarlierNumber()
    {
        DriverHarness<Datecs> h;
        h.driver.setPrintEmpty(false);
        h.driver.setLastReceiptId(77);
        FPReceipt receipt;
        receipt.sales.append(sale(1, 1, 0));
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        h.driver.printReceipt(&receipt);
        h.tick();
        QCOMPARE(completed.count(), 1);
        // The number stays at -1, which stands for unknown, and the driver keeps 77 as its last
        // receipt.
        QCOMPARE(receipt.fiscalId(), -1);
        QCOMPARE(h.driver.lastReceiptId(), 77);
    }

    // The errors column lists the texts of the error signal in order; an empty text is the error
    // being cleared. The removed column tells whether the answered command leaves the queue.
    void status_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("general error only")
            << QByteArray::fromHex("200000000000") << true << QStringList { "Opšta greška", "" };
        // Missing paper goes before "not permitted": the command stays to be sent again, and the
        // error names the paper as the cause.
        QTest::newRow("no paper and not permitted")
            << QByteArray::fromHex("000201000000") << false << QStringList { "", "Nema papira" };
        // Without another cause, "not permitted" cancels the whole queue, since repeating the
        // command would be refused again.
        QTest::newRow("not permitted") << QByteArray::fromHex("000200000000") << false
                                       << QStringList { "", "Poslata komanda nije dozvoljena", "" };
        QTest::newRow("cover open") << QByteArray::fromHex("002000000000") << false
                                    << QStringList { "", "Otvoren poklopac" };
    }
    void status()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, removed);
        QFETCH(QStringList, errors);
        DriverHarness<Datecs> h;
        // An old error is set first, so that its clearing shows up as a change with an empty text.
        h.driver.setLastError(QStringLiteral("staro"));
        // Two commands tell the outcomes apart: 2 left means the head was kept, 1 that it was
        // removed, 0 that all were cancelled.
        h.driver.openDrawer();
        h.driver.openDrawer();
        h.tick();
        QSignalSpy changes(&h.driver, &FiscalPrinter::lastErrorChanged);
        LogCapture log;
        h.reply(reply(0x20, 0x6A, QByteArray(), status));
        QStringList got;
        for (const auto &change : changes)
            got.append(change.first().toString());
        QCOMPARE(got, errors);
        const bool cancelled = errors.contains("Poslata komanda nije dozvoljena");
        QCOMPARE(h.driver.commands.size(), cancelled ? 0 : (removed ? 1 : 2));
        if (status == QByteArray::fromHex("200000000000"))
            QVERIFY(!log.text().contains("Pogrešna"));
    }

    // Feeds a status given as hex text. Bytes of 80 have just their top bit set, and that bit must
    // not switch any status on, so a single name comes out. The queued drawer command stays.
    void testStatusOnlyNoPaper()
    {
        DriverHarness<Datecs> h;
        h.driver.openDrawer();
        h.driver.testStatus("808081008080");
        QStringList on;
        for (auto it = h.driver.statusValues.constBegin(); it != h.driver.statusValues.constEnd(); ++it)
            if (it.value().toBool())
                on.append(h.driver.statusNames.value(it.key()));
        QCOMPARE(on, QStringList { "Nema papira" });
        QCOMPARE(h.driver.lastError(), QStringLiteral("Nema papira"));
        QCOMPARE(h.driver.commands.size(), 1);
    }

    // The number of the fiscal receipt is the second field. Where it is missing or 0 the receipt
    // still counts as printed, with the number -1 and one warning in the log.
    void closeReply_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("fiscalId");
        QTest::newRow("12,345") << QByteArray("12,345") << 345;
        // No number of its own, and none from its opening: fiscalised, number unknown.
        QTest::newRow("12") << QByteArray("12") << -1;
        QTest::newRow("12,0") << QByteArray("12,0") << -1;
    }
    void closeReply()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, fiscalId);
        DriverHarness<Datecs> h;
        FPReceipt receipt;
        // The receipt is made current by hand, because the close is queued here without
        // printReceipt().
        h.driver.currentReceipt = &receipt;
        h.driver.closeReceipt();
        h.tick();
        LogCapture log;
        h.reply(reply(0x20, 0x38, data));
        QCOMPARE(receipt.fiscalId(), fiscalId);
        QCOMPARE(log.count(QStringLiteral("Pogresan broj fiskalnog dokumenta "), QtWarningMsg), fiscalId < 0 ? 1 : 0);
    }

    // Some states in a reply call for a repair first. The repair commands go to the front and the
    // test stays behind them, so it is sent again once they are done.
    void recovery()
    {
        DriverHarness<Datecs> h;
        h.driver.test();
        h.tick();
        h.reply(reply(0x20, 0x50, QByteArray(), DatecsFrames::status({ 2 })));
        QCOMPARE(h.driver.commands.first().code, quint32(0x3D));
        QCOMPARE(h.driver.commands.size(), 2);
        h.driver.commands.clear();
        h.driver.test();
        h.tick();
        // The number is 0x21 although the first test was not finished: its reply was accepted, so
        // 0x20 is used up.
        h.reply(reply(0x21, 0x50, QByteArray(), DatecsFrames::status({ 19, 21 })));
        QCOMPARE(codes({}), QList<uchar>());
        QList<quint32> order;
        for (const auto &c : h.driver.commands)
            order.append(c.code);
        // Two states in one reply give two repairs, in this order, before the test.
        QCOMPARE(order, QList<quint32>({ 0x27, 0x67, 0x50 }));
    }

    // Through the fake: a receipt left open is voided first, a forgotten ticket closed; the new one prints once.
    void receiptThroughTheFake_data()
    {
        QTest::addColumn<bool>("openReceipt");
        QTest::addColumn<bool>("openTicket");
        QTest::addColumn<bool>("clockSet");
        QTest::newRow("idle") << false << false << true;
        QTest::newRow("receipt left open") << true << false << true;
        QTest::newRow("ticket left open") << false << true << true;
        QTest::newRow("clock not set") << false << false << false;
    }
    void receiptThroughTheFake()
    {
        QFETCH(bool, openReceipt);
        QFETCH(bool, openTicket);
        QFETCH(bool, clockSet);
        Loop loop;
        loop.fake.receiptOpen = openReceipt;
        // The 700 hundredths of the left-over receipt must not turn up in the new one, which is
        // checked to be 300.
        loop.fake.receiptTotal = openReceipt ? 700 : 0;
        loop.fake.ticketOpen = openTicket;
        loop.fake.clockSet = clockSet;
        // A different name in the printer makes the driver write the user's name, which is read
        // back below through the code page.
        loop.fake.operators[3] = "staro ime";
        FPReceipt receipt;
        receipt.id = 41;
        receipt.user.id = 3;
        receipt.user.name = QStringLiteral("Ana Anić");
        // The second line has no article, quantity or price, just text. It adds nothing: the total
        // stays 2 x 1.50.
        receipt.sales = { sale(17, 2, 1.5), sale(0, 0, 0, 0, 0, QStringLiteral("Hvala")) };
        receipt.payments = { payment(0, 5) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        LogCapture log;
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(receipt.fiscalId(), 345);
        // One entry, number 345 with 300 hundredths: the receipt was printed once, whatever state
        // the printer was found in.
        QCOMPARE(loop.fake.printed, (QList<QPair<int, qint64>> { { 345, 300 } }));
        QCOMPARE(Datecs::translateFromPrinter(loop.fake.operators.value(3)), QByteArray("Ana Anić"));
        QVERIFY(!loop.fake.receiptOpen);
        QVERIFY(!loop.fake.ticketOpen);
        QVERIFY(loop.fake.clockSet);
        // The operator's code goes out in the commands, so the log must show stars in its place.
        QVERIFY2(!log.text().contains("7373"), qPrintable(log.text()));
        QVERIFY(log.text().contains("****"));
    }

    // The fake answers the day's reports, its articles and its journal as the printer does: the day's total of
    // every receipt at X, tax totals and Z, the Z starting a new day, articles read back as programmed and a
    // journal read that ends.
    void fakeAnswersAsThePrinter()
    {
        Loop loop;
        QSignalSpy x(&loop.h.driver, &FiscalPrinter::xReportCompleted);
        QSignalSpy z(&loop.h.driver, &FiscalPrinter::zReportCompleted);
        QSignalSpy journal(&loop.h.driver, &FiscalPrinter::receivedKlen);
        FPItem juice;
        juice.id = 18;
        // The comma belongs to the name although commas also divide the fields of a reply. Reading
        // back has to keep it whole.
        juice.name = QStringLiteral("Sok, jabuka");
        juice.price = 2.40;
        juice.taxGroup = 1;
        loop.h.driver.setItem(juice);
        loop.run();
        LogCapture log;
        loop.h.driver.getItem(18);
        loop.run();
        QVERIFY2(log.contains(QStringLiteral("FPItem: 18 Sok, jabuka 2.4 B")), qPrintable(log.text()));
        // The receipts come to 2 x 1.50 = 3.00 and 3 x 2.40 = 7.20, together 10.20. Article 18 was
        // programmed in tax group 1, so the 7.20 is what group B shows.
        const QList<QList<FPSale>> receipts = { { sale(17, 2, 1.5) }, { sale(18, 3, 2.40) } };
        for (int i = 0; i < receipts.size(); ++i) {
            FPReceipt receipt;
            receipt.id = uint(41 + i);
            receipt.user.id = 1;
            receipt.sales = receipts.at(i);
            // An amount of 0 pays the rest, so the totals need not be repeated here.
            receipt.payments = { payment(0, 0) };
            loop.h.driver.printReceipt(&receipt);
            loop.run();
            QCOMPARE(receipt.fiscalId(), 345 + i);
        }
        loop.h.driver.xReportInfo();
        loop.h.driver.xReport();
        loop.run();
        // Both the silent totals read and the printed X report send the signal, each with the same
        // total. Neither starts a new day.
        QCOMPARE(x.count(), 2);
        QCOMPARE(x.at(0).first().toDouble(), 10.20);
        QCOMPARE(x.at(1).first().toDouble(), 10.20);
        QVERIFY(log.contains(QStringLiteral("Tax Value B 7.20")));
        loop.h.driver.zReport();
        loop.run();
        QCOMPARE(z.count(), 1);
        QCOMPARE(z.first().at(0).toDouble(), 10.20);
        QCOMPARE(z.first().at(1).toInt(), 1);
        // After the Z report the day starts again at 0.
        loop.h.driver.xReport();
        loop.run();
        QCOMPARE(x.last().first().toDouble(), 0.0);
        // The real time is used here, not the harness clock. An hour to each side takes in all
        // that was printed during the test.
        const QDateTime now = QDateTime::currentDateTime();
        loop.h.driver.readKlen(now.addSecs(-3600), now.addSecs(3600));
        loop.run();
        // The read asks for line after line, so an empty queue shows that it came to an end.
        QVERIFY(loop.h.driver.commands.isEmpty());
        QStringList lines;
        for (const QList<QVariant> &line : qAsConst(journal))
            lines.append(line.first().toString());
        QCOMPARE(lines.first(), QStringLiteral("FISKALNI RACUN BR. 345\n"));
        QVERIFY(lines.contains(QStringLiteral("UKUPNO 7.20\n")));
        QCOMPARE(lines.last(), QStringLiteral("Z IZVJESTAJ BR. 1 UKUPNO 10.20\n"));
        QVERIFY(log.contains(QStringLiteral("nema vise klen podataka!!!"), QtWarningMsg));
    }

    // Faults on the way to the printer never print a receipt twice.
    void faults_data()
    {
        // The first column is how many exchanges are answered normally before the fault, the last
        // how often the fault comes in a row.
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("silence at the close") << 6 << int(FakeDatecs::Silence) << 2;
        QTest::newRow("lost close reply") << 6 << int(FakeDatecs::Lost) << 3;
        QTest::newRow("lost sale reply") << 3 << int(FakeDatecs::Lost) << 1;
        // Five refusals are the most a command survives, so the receipt must still be printed.
        QTest::newRow("NAK at the sale") << 3 << int(FakeDatecs::Nak) << 5;
        QTest::newRow("SYN at the payment") << 4 << int(FakeDatecs::Syn) << 1;
    }
    void faults()
    {
        QFETCH(int, at);
        QFETCH(int, kind);
        QFETCH(int, count);
        Loop loop;
        // An empty step is a normal answer. With 3 of them the test, the operator and the opening
        // pass, and the fault meets the sale.
        for (int i = 0; i < at; ++i)
            loop.fake.script.append(FakeDatecs::Step());
        for (int i = 0; i < count; ++i)
            loop.fake.script.append(FakeDatecs::Step { FakeDatecs::Kind(kind), 0, kind == FakeDatecs::Syn ? 3 : 0 });
        FPReceipt receipt;
        receipt.user.id = 1;
        receipt.sales = { sale(17, 2, 1.5) };
        receipt.payments = { payment(0, 5) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), 345);
        // A lost reply makes the driver send the command again with its old number, so the fake
        // can repeat its answer without printing twice. One receipt of 300 hundredths must be
        // left.
        QCOMPARE(loop.fake.printed.size(), 1);
        QCOMPARE(loop.fake.printed.first().second, qint64(300));
    }

    // Only a real error reaches the error signal (the state icon blinks on it), not the clearing after a
    // good reply.
    void goodRepliesAreNoError()
    {
        DriverHarness<Datecs> h;
        QSignalSpy error(&h.driver, &FiscalPrinter::error);
        // Three commands are queued so that there is one for each reply: two good ones, then one
        // with a status that is an error.
        h.driver.openDrawer();
        h.driver.openDrawer();
        h.driver.openDrawer();
        h.tick();
        h.reply(reply(0x20, 0x6A));
        h.tick();
        h.reply(reply(0x21, 0x6A));
        QCOMPARE(error.count(), 0);
        QVERIFY(h.driver.lastError().isEmpty());
        h.tick();
        h.reply(reply(0x22, 0x6A, QByteArray(), DatecsFrames::status({ 16 })));
        // Two clearings came before, yet the count is 1, from the missing paper alone.
        QCOMPARE(error.count(), 1);
        QCOMPARE(h.driver.lastError(), QStringLiteral("Nema papira"));
    }

    // The number the printer gave the receipt at its opening, when the close reply carries none.
    void closeWithoutNumberTakesTheOpeningOne()
    {
        DriverHarness<Datecs> h;
        FPReceipt receipt;
        h.driver.currentReceipt = &receipt;
        h.driver.openReceipt();
        h.driver.closeReceipt();
        h.tick();
        // The second field, 57, is kept as the number of the receipt being opened. The close reply
        // below has no second field, so this number is used for the receipt and for the driver's
        // last one.
        h.reply(reply(0x20, 0x30, "12,57"));
        h.tick();
        h.reply(reply(0x21, 0x38, "12"));
        QCOMPARE(receipt.fiscalId(), 57);
        QCOMPARE(h.driver.lastReceiptId(), 57);
    }

    // A receipt whose close went out without an answer is not called failed and printed again: the printer's
    // status says whether it was closed (its number is the one it was opened with) or is still open (then
    // it is cancelled), before the next receipt prints.
    void unansweredCloseIsResolved_data()
    {
        // An expected number of 0 means that the receipt was not printed. Its number is then free,
        // so the next receipt gets 345 instead of 346.
        QTest::addColumn<bool>("closeArrives");
        QTest::addColumn<bool>("printerRestarts");
        QTest::addColumn<int>("fiscalId");
        QTest::addColumn<int>("nextId");
        QTest::newRow("printed, answer lost") << true << false << 345 << 346;
        QTest::newRow("close never arrived") << false << false << 0 << 345;
        QTest::newRow("printed, printer restarted before answering") << true << true << 345 << 346;
    }
    void unansweredCloseIsResolved()
    {
        QFETCH(bool, closeArrives);
        QFETCH(bool, printerRestarts);
        QFETCH(int, fiscalId);
        QFETCH(int, nextId);
        Loop loop;
        // Test, operator, opening, sale, payment; then the close.
        for (int i = 0; i < 5; ++i)
            loop.fake.script.append(FakeDatecs::Step());
        // With Lost the printer closes the receipt and its answer goes missing. With Silence the
        // close has no effect. The driver sees no reply in either case.
        loop.fake.script.append(FakeDatecs::Step { closeArrives ? FakeDatecs::Lost : FakeDatecs::Silence, 0, 0 });
        FPReceipt first;
        first.id = 7;
        first.user.id = 1;
        first.sales = { sale(17, 2, 1.5) };
        first.payments = { payment(0, 5) };
        FPReceipt second;
        second.id = 8;
        second.user.id = 1;
        second.sales = { sale(17, 1, 2) };
        second.payments = { payment(0, 2) };
        QSignalSpy firstFailed(&first, &FPReceipt::failed);
        QSignalSpy firstCompleted(&first, &FPReceipt::completed);
        QSignalSpy secondCompleted(&second, &FPReceipt::completed);
        QSignalSpy resolved(&loop.h.driver, &FiscalPrinter::receiptResolved);
        // Notes how many receipts were printed at the very moment of the signal. Counting after
        // the loop would not show whether the second one had waited.
        int printedBeforeResolved = -1;
        connect(&loop.h.driver, &FiscalPrinter::receiptResolved, this,
                [&]() { printedBeforeResolved = loop.fake.printed.size(); });
        loop.h.driver.printReceipt(&first);
        bool timedOut = false;
        // The exchange is run by hand instead of with Loop::run(), because something has to happen
        // in the middle of it. The limit of 400 rounds ends the test if the driver never comes to
        // rest.
        for (int i = 0; i < 400; ++i) {
            loop.h.tick();
            const QList<QByteArray> frames = loop.h.takeSent();
            if (frames.isEmpty()) {
                // Rest means that no command, waiting receipt, current receipt or unresolved
                // receipt is left.
                if (loop.h.driver.commands.isEmpty() && loop.h.driver.receiptQueue.isEmpty()
                    && !loop.h.driver.currentReceipt && loop.h.driver.unresolvedReceipts().isEmpty())
                    break;
                // The first silent round after the fake has heard the close is the moment of
                // uncertainty. The flag lets this happen once.
                if (!timedOut && codes(loop.fake.requests).contains(0x38)) {
                    timedOut = true;
                    if (printerRestarts) {
                        // The printer forgot its last frame: the close sent again is refused.
                        loop.fake.lastSeq = -1;
                        // With both its last number and its last reply forgotten, the fake can't
                        // recognise the repeated close as a repeat. The close stays in the
                        // driver's queue and is sent again after the deadline.
                        loop.fake.lastReply.clear();
                    } else {
                        // The receipt's time-out.
                        loop.h.driver.cancelAll();
                    }
                    // The second receipt is handed over while the outcome of the first is still
                    // unknown, so the driver has to settle the first before it prints this one.
                    loop.h.driver.printReceipt(&second);
                    continue;
                }
                // Nothing was sent, so the clock goes past the deadline and the next tick can act
                // on it.
                loop.h.clock.step(Datecs::replyTimeout);
                continue;
            }
            for (const QByteArray &frame : frames)
                for (const auto &out : loop.fake.feed(frame))
                    loop.h.reply(out.bytes);
        }
        QVERIFY(timedOut);
        QCOMPARE(firstCompleted.count(), 0);
        // The receipt does end as failed, once, but with the unresolved mark, which tells its
        // owner that the outcome follows in receiptResolved and that it must not be printed again
        // meanwhile.
        QCOMPARE(firstFailed.count(), 1);
        QVERIFY(first.unresolved);
        QCOMPARE(resolved.count(), 1);
        QCOMPARE(resolved.at(0).at(0).toUInt(), 7u);
        QCOMPARE(resolved.at(0).at(1).toInt(), fiscalId);
        // Settled before the next receipt printed.
        QCOMPARE(printedBeforeResolved, closeArrives ? 1 : 0);
        QCOMPARE(secondCompleted.count(), 1);
        QCOMPARE(second.fiscalId(), nextId);
        QCOMPARE(loop.fake.printed.size(), closeArrives ? 2 : 1);
        QVERIFY(!loop.fake.receiptOpen);
        // An open receipt was cancelled, not closed.
        QCOMPARE(codes(loop.fake.requests).contains(0x39), !closeArrives);
    }

    // The program stopped while a close was on its way: the state file names the receipt and the number it
    // was opened with, and the next start asks the printer before anything else prints.
    void closingSurvivesARestart_data()
    {
        // As above, 345 is the number of a printed receipt and 0 means that it was not printed.
        QTest::addColumn<bool>("closeArrives");
        QTest::addColumn<int>("fiscalId");
        QTest::newRow("printed") << true << 345;
        QTest::newRow("close never arrived") << false << 0;
    }
    void closingSurvivesARestart()
    {
        QFETCH(bool, closeArrives);
        QFETCH(int, fiscalId);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fp-racuni"));
        // Stands outside the block because the printer outlives the program: it is copied from the
        // first loop and into the second, with its open receipt and its numbers.
        FakeDatecs printer;
        {
            Loop first;
            first.h.driver.setReceiptStateFile(path);
            for (int i = 0; i < 5; ++i)
                first.fake.script.append(FakeDatecs::Step());
            first.fake.script.append(FakeDatecs::Step { closeArrives ? FakeDatecs::Lost : FakeDatecs::Silence, 0, 0 });
            FPReceipt receipt;
            receipt.id = 7;
            receipt.user.id = 1;
            receipt.sales = { sale(17, 2, 1.5) };
            receipt.payments = { payment(0, 5) };
            first.h.driver.printReceipt(&receipt);
            // Runs until the close has been heard. The clock is not moved, so the driver doesn't
            // reach its deadline and is left still waiting.
            for (int i = 0; i < 100 && !codes(first.fake.requests).contains(0x38); ++i) {
                first.h.tick();
                for (const QByteArray &frame : first.h.takeSent())
                    for (const auto &out : first.fake.feed(frame))
                        first.h.reply(out.bytes);
            }
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // An unresolved receipt is one line with its id and the number it was opened with.
            QCOMPARE(kept.readAll(), QByteArray("7,345\n"));
            // Stopped here: the receipt never ends in this program.
            printer = first.fake;
            // The driver lets go of the receipt without completing or failing it, as a stopped
            // program would. The receipt is also destroyed before the driver, which must not keep
            // a pointer to it.
            first.h.driver.receiptQueue.clear();
            first.h.driver.currentReceipt = nullptr;
        }
        Loop second;
        second.fake = printer;
        // The copy still has the script of the first run. Clearing it makes the printer answer
        // normally.
        second.fake.script.clear();
        QSignalSpy resolved(&second.h.driver, &FiscalPrinter::receiptResolved);
        // Naming the file reads it at once, so the receipt is known as unresolved before the first
        // exchange.
        second.h.driver.setReceiptStateFile(path);
        QCOMPARE(second.h.driver.unresolvedReceipts(), QList<uint> { 7 });
        second.run();
        QCOMPARE(resolved.count(), 1);
        QCOMPARE(resolved.at(0).at(0).toUInt(), 7u);
        QCOMPARE(resolved.at(0).at(1).toInt(), fiscalId);
        QCOMPARE(second.h.driver.resolvedOutcomes(), (QMap<uint, int> { { 7u, fiscalId } }));
        QCOMPARE(second.fake.printed.size(), closeArrives ? 1 : 0);
        QVERIFY(!second.fake.receiptOpen);
        // Kept until whoever stores the number says so.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // A resolved line has the id, a 0 in the place of the opening number and then the outcome,
        // so "7,0,345" for a printed receipt and "7,0,0" for one that was not.
        QCOMPARE(kept.readAll(), QByteArray("7,0,") + QByteArray::number(fiscalId) + "\n");
        kept.close();
        // Acknowledging the last entry leaves nothing to keep, and the file is removed.
        second.h.driver.acknowledgeOutcome(7);
        QVERIFY(!kept.exists());
    }

    // Outcomes nobody acknowledges (a printer filled by an import, not by the sales engine) do not gather for
    // ever in the record: the newest hundred are kept.
    void unacknowledgedOutcomesAreBounded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fp-racuni"));
        Datecs printer;
        printer.setReceiptStateFile(path);
        for (uint id = 1; id <= 150; ++id) {
            FPReceipt receipt;
            receipt.id = id;
            // No frames are exchanged. The current receipt and its number are set by hand, then
            // the closing is noted and completed, which leaves one outcome per round.
            printer.currentReceipt = &receipt;
            printer.setLastReceiptId(int(1000 + id));
            printer.noteClosing();
            printer.completeReceipt(true);
            QCOMPARE(receipt.fiscalId(), int(1000 + id));
        }
        const QMap<uint, int> kept = printer.resolvedOutcomes();
        QCOMPARE(kept.size(), FiscalPrinter::maxKeptOutcomes);
        // Of the ids 1 to 150 the newest hundred stay, 51 to 150. The last has the number 1000 +
        // 150 = 1150.
        QCOMPARE(kept.firstKey(), 51u);
        QCOMPARE(kept.value(150u), 1150);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is held to the same limit as the list in memory, at one line per outcome.
        QCOMPARE(file.readAll().count('\n'), FiscalPrinter::maxKeptOutcomes);
    }

    // Without a file of its own (an old configuration sets it empty) the printer keeps the record in the file
    // named from its path and its database, and reads it at its start.
    void emptySettingKeepsTheRecord()
    {
        // The database name is a static value shared by all tests, so it is kept here and put back
        // after the change below.
        const QString database = Baza::dbName;
        FP700 printer;
        // The file name is made from the path under which the printer is registered, so this has
        // to come before asking for it. "/fp-kept" gives "fp-racuni-fp-kept-" and a further part.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-kept"), &printer);
        printer.setReceiptStateFile(QString());
        const QString path = printer.defaultReceiptStateFile();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir::currentPath());
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("fp-racuni-fp-kept-")), qPrintable(path));
        FP700 other;
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-other"), &other);
        QVERIFY(other.defaultReceiptStateFile() != path);
        Baza::dbName = database + QStringLiteral("-other");
        // The same printer with another database gets another file, so receipt ids of two
        // databases do not meet in one record.
        QVERIFY(printer.defaultReceiptStateFile() != path);
        Baza::dbName = database;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written as if an earlier run had stopped while closing receipt 7.
            file.write("7,345\n");
        }
        printer.start();
        // The printer works in its own thread after start(). The timer appears once that thread
        // has set itself up, so the test waits for it before reading anything.
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        QCOMPARE(printer.receiptStateFile(), path);
        QCOMPARE(printer.unresolvedReceipts(), QList<uint> { 7 });
        // Moved to a file of its own: the record goes with it whole, and the old file with it.
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("fp-racuni"));
        // The call runs in the printer's thread, and the blocking connection holds the test until
        // it is done, so the files can be checked right after. From the same thread such a call
        // would wait for itself for ever.
        QMetaObject::invokeMethod(
            &printer, [&printer, &own]() { printer.setReceiptStateFile(own); }, Qt::BlockingQueuedConnection);
        QVERIFY(!QFile::exists(path));
        QFile ownFile(own);
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        QCOMPARE(ownFile.readAll(), QByteArray("7,345\n"));
        // Emptied again while it runs: back to the default, never no record at all.
        QMetaObject::invokeMethod(
            &printer, [&printer]() { printer.setReceiptStateFile(QString()); }, Qt::BlockingQueuedConnection);
        QCOMPARE(printer.receiptStateFile(), path);
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(own));
        // The thread has to end before the file is removed and before the printer is destroyed at
        // the end of the test.
        QVERIFY(printer.stop());
        QVERIFY(QFile::remove(path));
    }

    // A new driver starts at 0x20 while the printer's last frame was 0x20: the old reply is not taken for
    // the new command, and the receipt prints once with its own number.
    void restartWithTheLastSequence()
    {
        Loop loop;
        // The fake repeats its last reply when a frame comes with its last number. The driver's
        // first command has that same number, so it gets a close reply for receipt 344. The number
        // fits, but the code 0x38 is not that of the test, so the reply must not be accepted.
        loop.fake.lastSeq = 0x20;
        loop.fake.lastReply = reply(0x20, 0x38, "1,344");
        FPReceipt receipt;
        receipt.user.id = 1;
        receipt.sales = { sale(17, 2, 1.5) };
        receipt.payments = { payment(0, 5) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), 345);
        QCOMPARE(loop.fake.printed.size(), 1);
    }

    // A name the printer cannot keep is written once per receipt, not forever.
    void operatorNameWrittenOnce()
    {
        DriverHarness<Datecs> h;
        // The name is set by hand, and the read is queued before the opening, as for a real
        // receipt.
        h.driver.operatorName = QStringLiteral("Jörg");
        h.driver.readUserInfo(2);
        h.driver.openReceipt();
        h.tick();
        // The printer could not keep the letter and returns a question mark. The names differ, so
        // a write is put at the front of the queue.
        h.reply(reply(0x20, 0x70, "2;J?rg"));
        QCOMPARE(h.driver.commands.first().code, quint32(0x66));
        h.tick();
        h.reply(reply(0x21, 0x66, "P"));
        h.tick();
        LogCapture log;
        // The name still differs after the write. Writing again would go on for ever, so the
        // driver warns once and leaves the opening as the next command.
        h.reply(reply(0x22, 0x70, "2;J?rg"));
        QCOMPARE(h.driver.commands.size(), 1);
        QCOMPARE(h.driver.commands.first().code, quint32(0x30));
        QCOMPARE(log.count(QStringLiteral("Ime operatera se ne slaze"), QtWarningMsg), 1);
    }

    // The X and Z replies carry the report's number as field 1 and the day's total in hundredths as field 2;
    // the Z report's pair is the one the fiscal day is closed with.
    void reportReplies_data()
    {
        QTest::addColumn<bool>("z");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("xReports");
        QTest::addColumn<int>("zReports");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("number");
        // The total 123456 is in hundredths and gives 1234.56.
        QTest::newRow("Z 17,123456") << true << QByteArray("17,123456") << 0 << 1 << 1234.56 << 17;
        QTest::newRow("X 17,1020") << false << QByteArray("17,1020") << 1 << 0 << 10.20 << 17;
        QTest::newRow("X of an empty day") << false << QByteArray("3,0") << 1 << 0 << 0.0 << 3;
        // With the total missing no signal is sent at all: a fiscal day must not be closed on a
        // made-up amount. The command still leaves the queue.
        QTest::newRow("Z with one field") << true << QByteArray("17") << 0 << 0 << 0.0 << 0;
    }
    void reportReplies()
    {
        QFETCH(bool, z);
        QFETCH(QByteArray, data);
        QFETCH(int, xReports);
        QFETCH(int, zReports);
        QFETCH(int, number);
        DriverHarness<Datecs> h;
        QSignalSpy x(&h.driver, &FiscalPrinter::xReportCompleted);
        QSignalSpy closed(&h.driver, &FiscalPrinter::zReportCompleted);
        LogCapture log;
        // Both reports are answered under the code 0x45 with the same fields, so the reply alone
        // does not tell which it is. The driver has to go by the command it sent.
        if (z)
            h.driver.zReport();
        else
            h.driver.xReport();
        h.tick();
        h.reply(reply(0x20, 0x45, data));
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(x.count(), xReports);
        QCOMPARE(closed.count(), zReports);
        if (xReports == 1) {
            QTEST(x.first().at(0).toDouble(), "total");
            QVERIFY2(log.contains(QStringLiteral("Presjek stanja  %1  Ukupno").arg(number)), qPrintable(log.text()));
        }
        if (zReports == 1) {
            QTEST(closed.first().at(0).toDouble(), "total");
            QCOMPARE(closed.first().at(1).toInt(), number);
        }
        if (xReports + zReports == 0)
            QVERIFY(log.contains(QStringLiteral("X/Z izvjestaj - pogresan odgovor"), QtCriticalMsg));
    }

    // Replies whose fields are counted from 1: the decoded values reach the log line of each.
    void fieldsFromOne_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("logged");
        // The reply does not carry the article number; the 12 in the log line is from the request.
        // The name is the last field and may contain commas.
        QTest::newRow("article read") << QStringLiteral("getItem") << QByteArray("P,0,B,2.50,0,Sok, jabuka")
                                      << QStringLiteral("FPItem: 12 Sok, jabuka 2.5 B");
        QTest::newRow("article read, group H")
            << QStringLiteral("getItem") << QByteArray("P,0,H,0.99,0,Voda") << QStringLiteral("FPItem: 12 Voda 0.99 H");
        // The amounts are in hundredths: 5020 is the 50.20 now in the drawer, 2000 the 20.00 put
        // in.
        QTest::newRow("cash in") << QStringLiteral("deposit 20") << QByteArray("P,5020,2000,0")
                                 << QStringLiteral("Ulaz  gotovine  20  ukupno  50.2");
        // Here the last field is filled, the money taken out, and the log shows it with a minus.
        QTest::newRow("cash out") << QStringLiteral("deposit -20") << QByteArray("P,3020,0,2000")
                                  << QStringLiteral("Izlaz gotovine  -20  preostalo  30.2");
        // The first field is the receipt's number, the second the fiscal one.
        QTest::newRow("receipt opened") << QStringLiteral("openReceipt") << QByteArray("12,57")
                                        << QStringLiteral("Otvoren blok \"12\" , fiskalni blok \"57\"");
    }
    void fieldsFromOne()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, data);
        QFETCH(QString, logged);
        DriverHarness<Datecs> h;
        // The first word of the call picks the method. For a deposit the second word is the
        // amount, so "deposit -20" takes 20 out.
        if (call == QLatin1String("getItem"))
            h.driver.getItem(12);
        else if (call == QLatin1String("openReceipt"))
            h.driver.openReceipt();
        else
            h.driver.deposit(call.section(QLatin1Char(' '), 1).toDouble());
        h.tick();
        // The code is read from the queued command, so one test body can answer all of these
        // calls.
        const uchar code = uchar(h.driver.commands.first().code);
        LogCapture log;
        h.reply(reply(0x20, code, data));
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    // An article read back as the printer sends it matches the catalogue item it was programmed from, so it is
    // not programmed again.
    void articleReadVerifies()
    {
        // The article's tax group is found through the tax table: tax_id 2 leads to group 1, which
        // the printer writes as B. Without this tax the group could not match the reply.
        ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
        auto *tax = new Tax();
        tax->loadJsonObject({ { "id", 2 }, { "percent", 7 }, { "tax_group", 1 } });
        TaxModel::one->setMap({ { 2, tax } });
        Item item;
        item.loadJsonObject(
            { { "id", 3 }, { "name", "Sok, jabuka" }, { "fiscal_id", 12 }, { "price", 2.50 }, { "tax_id", 2 } });
        DriverHarness<FP700> h;
        QSignalSpy verified(&h.driver, &FiscalPrinter::itemVerified);
        QSignalSpy failed(&h.driver, &FiscalPrinter::itemFailed);
        h.driver.verifyItem(&item);
        h.tick();
        // The article is asked for by its fiscal_id 12, not by its id 3. The printer's lists below
        // are keyed by 12 as well.
        QCOMPARE(h.driver.commands.first().data, QByteArray("R12"));
        h.reply(reply(0x20, 0x6B, "P,0,B,2.50,0,Sok, jabuka"));
        QCOMPARE(verified.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(h.driver.itemsToProgram.isEmpty());
        QCOMPARE(h.driver.verifiedItems.value(12).name, QStringLiteral("Sok, jabuka"));
        QCOMPARE(h.driver.verifiedItems.value(12).price, 2.50);
        QCOMPARE(h.driver.verifiedItems.value(12).taxGroup, 1);
        h.tick();
        // The read request was not taken from the harness before, so it may be the one frame here.
        // A second frame would be the article being programmed.
        QVERIFY(h.takeSent().size() <= 1);
        QVERIFY(h.driver.commands.isEmpty());
        ServiceOwner::resetTables();
    }

    void logo()
    {
        QTemporaryDir folder;
        // A line of the logo is 108 hex digits, so 432 dots at four to a digit. The picture is
        // three dots wider, and these are cut off.
        QImage image(435, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The leftmost dot is the highest bit of the first digit, so this one gives the 8 in "80".
        image.setPixel(0, 0, qRgb(0, 0, 0));
        image.setPixel(9, 1, qRgb(200, 200, 200)); // 11·200+16·200+5·200 = 6400: dark
        image.setPixel(10, 1, qRgb(201, 201, 201)); // 6432: light
        const QString path = folder.filePath(QStringLiteral("logo.png"));
        QVERIFY(image.save(path));
        Datecs d;
        d.setLogoFile(path);
        QCOMPARE(d.commands.size(), 2);
        QCOMPARE(d.commands.at(0).code, quint32(0x73));
        const QByteArray zeros(106, '0');
        QCOMPARE(d.commands.at(0).data, "0,80" + zeros);
        // Dot 9 is the second one in the third digit, which gives 4. Dot 10 would have made it 6,
        // so the 4 also shows that the lighter grey was left white.
        QCOMPARE(d.commands.at(1).data, "1,0040" + QByteArray(104, '0'));
        d.commands.clear();
        // A file that can't be read queues nothing, so the printer does not receive part of a
        // logo.
        d.setLogoFile(folder.filePath(QStringLiteral("missing.bmp")));
        QVERIFY(d.commands.isEmpty());
        QCOMPARE(d.lastError(), QStringLiteral("Nije učitan logo"));
        // Without the default file the printer asks through the prompt layer and shows no dialog of its own.
        ScriptedPrompt prompt;
        prompt.cancel();
        QSignalSpy wanted(&d, &Datecs::logoFileWanted);
        const QString here = QDir::currentPath();
        // The default file is looked for in the current directory. The temporary folder does not
        // have it, so the question must come. The old directory is set again at once, as it is
        // shared by the whole process.
        QDir::setCurrent(folder.path());
        d.setLogo();
        QDir::setCurrent(here);
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(prompt.asked(), 1);
        QVERIFY(d.commands.isEmpty());
    }

    // Without ./fp-logo.bmp the file chosen in the "Učitaj logo" question is the logo sent.
    void logoFileIsAsked_data()
    {
        QTest::addColumn<QString>("answer"); // file name in the folder, empty: the question is cancelled
        QTest::addColumn<QList<QByteArray>>("lines");
        // Sixteen dots make four digits. The first line has its four left dots black, so f000, the
        // second its four right ones, so 000f. A line narrower than the printer's is not filled
        // up.
        QTest::newRow("image chosen") << QStringLiteral("chosen.png") << QList<QByteArray> { "0,f000", "1,000f" };
        QTest::newRow("bitmap chosen") << QStringLiteral("chosen.bmp") << QList<QByteArray> { "0,f000", "1,000f" };
        QTest::newRow("cancelled") << QString() << QList<QByteArray>();
        // The file exists but holds text, so loading it as an image fails and ends like a
        // cancelled question.
        QTest::newRow("no image") << QStringLiteral("notes.txt") << QList<QByteArray>();
        QTest::newRow("missing file") << QStringLiteral("gone.png") << QList<QByteArray>();
    }
    void logoFileIsAsked()
    {
        QFETCH(QString, answer);
        QFETCH(QList<QByteArray>, lines);
        QTemporaryDir folder;
        QImage image(16, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int x = 0; x < 4; ++x) {
            image.setPixel(x, 0, qRgb(0, 0, 0));
            image.setPixel(12 + x, 1, qRgb(0, 0, 0));
        }
        QVERIFY(image.save(folder.filePath(QStringLiteral("chosen.png"))));
        QVERIFY(image.save(folder.filePath(QStringLiteral("chosen.bmp"))));
        QFile notes(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();

        // The answer has to be ready before setLogo(), which asks during the call.
        ScriptedPrompt prompt;
        if (answer.isEmpty())
            prompt.cancel();
        else
            prompt.answer(folder.filePath(answer));
        Datecs d;
        const QString here = QDir::currentPath();
        QDir::setCurrent(folder.path());
        d.setLogo();
        QDir::setCurrent(here);

        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question asked = prompt.questions().constFirst();
        QCOMPARE(asked.kind, Prompt::OpenFile);
        QCOMPARE(asked.title, QStringLiteral("Učitaj logo"));
        QCOMPARE(asked.value, QStringLiteral("."));
        QCOMPARE(asked.filter, QStringLiteral("Image Files (*.png *.bmp)"));
        QList<QByteArray> sent;
        for (const FiscalPrinterCommand &command : qAsConst(d.commands)) {
            QCOMPARE(command.code, quint32(0x73));
            sent.append(command.data);
        }
        QCOMPARE(sent, lines);
        // Cancelling, a file that is no image and a missing file all end with the same error and
        // nothing queued.
        QCOMPARE(d.lastError(), lines.isEmpty() ? QStringLiteral("Nije učitan logo") : QString());
    }

    // Line by line until the end mark; a reply with no line at all ends the read too, instead of asking on.
    void journalReadLineByLine_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("F") << QByteArray("F");
        QTest::newRow("empty reply") << QByteArray();
    }
    void journalReadLineByLine()
    {
        QFETCH(QByteArray, end);
        DriverHarness<Datecs> h;
        QSignalSpy lines(&h.driver, &FiscalPrinter::receivedKlen);
        h.driver.readKlen(QDateTime(QDate(2026, 3, 1), QTime(8, 0)), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        QVERIFY(h.driver.readingJournal());
        // The times are sent as day, month, two-digit year, hour, minute and second, so 1 March
        // 2026 at 8:00 is 010326080000.
        QCOMPARE(h.driver.commands.first().data, QByteArray("R,A,010326080000,020326080000"));
        const QList<QByteArray> replies = { "P,prva", "P,druga", end };
        // One request per line: each tick sends exactly one frame, and the reply with a line makes
        // the driver ask for the next under the next number.
        for (int i = 0; i < replies.size(); ++i) {
            h.tick();
            QCOMPARE(h.takeSent().size(), 1);
            h.reply(reply(quint8(0x20 + i), 0x77, replies.at(i)));
        }
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(!h.driver.readingJournal());
        // The end mark itself is not passed on as a line. The two others arrive without their
        // leading P and with a line break added.
        QCOMPARE(lines.count(), 2);
        QCOMPARE(lines.at(0).first().toString(), QStringLiteral("prva\n"));
        QCOMPARE(lines.at(1).first().toString(), QStringLiteral("druga\n"));
    }

    void articleReadNotFoundIsEmpty()
    {
        DriverHarness<Datecs> h;
        h.driver.getItem(12);
        h.tick();
        LogCapture log;
        // "N" stands for an article the printer does not have. It is a proper answer, so the
        // command ends and is not sent again; the log has one warning.
        h.reply(reply(0x20, 0x6B, "N"));
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(log.count(QStringLiteral("Izvrseno RUCNO citanje artikla ")), 1);
        QCOMPARE(log.count(QStringLiteral("Artikal nije pronadjen"), QtWarningMsg), 1);
    }

    void callsFromAnotherThreadAreQueued()
    {
        Datecs d;
        QThread other;
        other.start();
        QObject helper;
        helper.moveToThread(&other);
        // Runs the call in the other thread and waits until it has returned, so the check below
        // comes after the call and not beside it.
        QMetaObject::invokeMethod(
            &helper, [&d]() { d.openDrawer(); }, Qt::BlockingQueuedConnection);
        // The driver belongs to the test's thread, whose event loop has not run yet, so the
        // command is still on its way. The wait below lets the loop run, and the command is queued
        // there, without two threads touching the list.
        QVERIFY(d.commands.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(d.commands.size(), 1, 60000);
        // A QThread must not be destroyed while it runs, so the loop is ended and waited for
        // first.
        other.quit();
        other.wait();
    }
};

QTEST_MAIN(TestDatecs)
#include "tst_datecs.moc"
