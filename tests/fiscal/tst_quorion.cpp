/*
 * Checks how the QUORION driver turns operations into commands, frames them, and reacts to
 * answers, silence and errors. The simplest tests call the driver and read its command queue
 * without a tick, so nothing leaves the queue. Harness tests tick the driver, take the frames it
 * wrote and hand back answers one at a time, so they control the order of events. Loop tests
 * connect the driver to FakeQuorion and let whole receipts and reports run. Only one command is in
 * flight at a time: an answer, a time-out or a cancel has to end it before a tick can send the
 * next.
 */
#include "driverharness.h"
#include "fakequorion.h"
#include "fiscal/drivers/quorion.h"
#include "io/protocols/bisync.h"
#include "logcapture.h"
#include "printerline.h"

#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The received sum includes the change: a receipt of 6.20 can be paid with 3 of one type and 5 of
// another with change 1.80, since 3 + 5 - 1.80 = 6.20.
FPPayment payment(int type, double received, double change = 0)
{
    FPPayment paid;
    paid.type = type;
    paid.received = received;
    paid.change = change;
    return paid;
}

// The command text inside a frame the driver wrote.
QByteArray payload(const QByteArray &frame)
{
    // Two bytes come before the text (10 02) and four after it (10 03 and two checksum bytes), so
    // a 7-byte frame holds one byte of text. A 0x10 inside the text travels doubled and is folded
    // back into one here; otherwise the comparison would see an extra byte.
    QByteArray inner = frame.mid(2, frame.size() - 6);
    inner.replace(QByteArray(2, 0x10), QByteArray(1, 0x10));
    return inner;
}

// Reads only the waiting commands. Once a tick has sent the head command it has moved to
// currentCommand and no longer shows up here.
QList<QByteArray> queued(const QUORION &d)
{
    QList<QByteArray> list;
    for (const FiscalPrinterCommand &c : d.commands)
        list.append(c.data);
    return list;
}

// Builds the answer that ends an ordinary command. The state letter tells the driver what the
// printer has open: 'R' ready, 'O' an open receipt, 'N' an open non-fiscal block. The defaults
// give a successful answer with receipt number 300.
QByteArray status(int error = 0, char state = 'R', int receipt = 300)
{
    FakeQuorion fake;
    fake.state = state;
    fake.receiptNumber = receipt;
    return fake.status(error);
}

// Adds this printer's framing to the shared harness. answer() wraps the data in a valid frame,
// while the inherited reply() passes raw bytes, which the tests for broken or split frames need.
struct Harness : DriverHarness<QUORION>
{
    void answer(const QByteArray &data) { reply(FakeQuorion::frame(data)); }
    // Sends the head command and returns its text.
    QByteArray next()
    {
        tick();
        const QList<QByteArray> frames = takeSent();
        // Exactly one frame is expected. Any other number gives a text such as "<0>" or "<2>", so
        // the caller's comparison fails and shows how many frames there were. An acknowledgement
        // that was not taken earlier counts too.
        return frames.size() == 1 ? payload(frames.first()) : QByteArray("<" + QByteArray::number(frames.size()) + ">");
    }
};

// The driver's frames go to the fake, its answers come back.
using Loop = FakeLoop<Harness, FakeQuorion, 2000, true>;

} // namespace

class TestQuorion : public QObject
{
    Q_OBJECT

private slots:
    // Several tests look for debug messages in the captured log, so the category must be enabled
    // before the first of them runs.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.printer.debug=true")); }

    void framing()
    {
        Harness h;
        h.driver.ack();
        // fromHex skips the space, so these are the bytes 10 02 06 10 03 42 3f: frame start, the
        // single byte 06, frame end and two checksum bytes.
        QCOMPARE(h.takeSent(), QList<QByteArray> { QByteArray::fromHex("100206100342 3f") });
        h.driver.test();
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { QByteArray::fromHex("10024630100 3c433") });
        // Sending moves the command from the queue to currentCommand, where it stays until it is
        // answered, so an empty queue does not mean that the driver is idle.
        QVERIFY(h.driver.commands.isEmpty());
        QCOMPARE(h.driver.currentCommand.data, QByteArray("F0"));
        QVERIFY(h.driver.waitingResponse());
    }

    void silence_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("timeout");
        QTest::newRow("no repeat") << 0 << 10000;
        QTest::newRow("one repeat") << 1 << 2000;
        QTest::newRow("two repeats") << 2 << 3000;
    }
    // Each round ends exactly at the time-out: one millisecond earlier there must be neither a
    // repeat nor an error. With two repeats and 3000 ms the writes happen at 0, 3000 and 6000, and
    // the error comes at 9000, which makes three writes.
    void silence()
    {
        QFETCH(int, retries);
        QFETCH(int, timeout);
        Harness h;
        LogCapture log;
        h.driver.appendCommand("F1;4", ushort(retries), ushort(timeout));
        // This second command must never go out: giving up on the first one empties the whole
        // queue.
        h.driver.appendCommand("F1;5", 1);
        h.tick();
        int writes = h.takeSent().size();
        for (int round = 0; round <= retries; ++round) {
            h.clock.step(timeout - 1);
            h.tick();
            QVERIFY(h.takeSent().isEmpty());
            QVERIFY(h.driver.lastError().isEmpty());
            h.clock.step(1);
            h.tick();
            writes += h.takeSent().size();
        }
        QCOMPARE(writes, retries + 1);
        QCOMPARE(h.driver.lastError(), QStringLiteral("Fiskalni stampac ne odgovara na komande"));
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(!h.driver.waitingResponse());
        // Attempts are numbered from 2, as the first write is not logged as a repeat. Two repeats
        // log attempts 2 and 3, and attempt 4 must not appear.
        for (int n = 2; n <= retries + 1; ++n)
            QCOMPARE(log.count(QStringLiteral("Fiskalni nije odgovorio na komandu, pokusaj ") + QString::number(n)), 1);
        QCOMPARE(log.count(QStringLiteral("pokusaj ") + QString::number(retries + 2)), 0);
    }

    // Without an explicit time-out a command gets 2000 ms and the code 'C'. Three commands are
    // queued and five ticks send just one of them, which leaves two waiting until the answer
    // arrives.
    void defaultTimeoutAndOneInFlight()
    {
        Harness h;
        h.driver.appendCommand("F1;4", 0);
        QCOMPARE(h.driver.commands.first().timeout, quint16(2000));
        QCOMPARE(h.driver.commands.first().code, quint32('C'));
        h.driver.appendCommand("F1;5", 0);
        h.driver.appendCommand("F1;1", 0);
        for (int i = 0; i < 5; ++i)
            h.tick();
        QCOMPARE(h.takeSent().size(), 1);
        QCOMPARE(h.driver.commands.size(), 2);
        h.answer(status());
        QCOMPARE(h.next(), QByteArray("F1;5"));
    }

    // Work dropped while a command is in flight (the receipt time-out) lets the next command out at once.
    void cancelEndsTheCommandInFlight()
    {
        Harness h;
        h.driver.appendCommand("F1;4", 1, 10000);
        QCOMPARE(h.next(), QByteArray("F1;4"));
        h.driver.cancelAll();
        h.driver.paperCut();
        // The clock has not moved, so the 10000 ms of the first command have not run out. Only
        // cancelAll() can have made room for this one.
        QCOMPARE(h.next(), QByteArray("F1;5"));
        h.answer(status());
        QVERIFY(!h.driver.waitingResponse());
        QVERIFY(h.driver.lastError().isEmpty());
    }

    // Each character becomes its code after a semicolon, except the decimal separator, which
    // becomes 29. Trailing zeros are dropped, and the separator goes with them when no decimals
    // remain: 12.5 with three decimals gives 49;50;29;53, while 3.0 gives just 51. A character
    // with no Latin-1 code gives 0.
    void keyCodes_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("want");
        QUORION d;
        QTest::newRow("12.5, 3 decimals") << d.keyPress(12.5, 3) << ";49;50;29;53";
        QTest::newRow("3.0, 3 decimals") << d.keyPress(3.0, 3) << ";51";
        QTest::newRow("1.5, 3 decimals") << d.keyPress(1.5, 3) << ";49;29;53";
        QTest::newRow("double, 2 decimals") << d.keyPress(0.25) << ";48;29;50;53";
        QTest::newRow("integer 0") << d.keyPress(0) << ";48";
        QTest::newRow("integer 2") << d.keyPress(2) << ";50";
        QTest::newRow("text") << d.keyPress(QStringLiteral("A9")) << ";65;57";
        QTest::newRow("beyond Latin-1") << d.keyPress(QStringLiteral("Ž")) << ";0";
    }
    void keyCodes()
    {
        QFETCH(QString, got);
        QFETCH(QString, want);
        QCOMPARE(got, want);
    }

    // Each row names an operation and gives the exact commands it must queue, in order. The
    // retries and timeout columns apply to the last of those commands only.
    void commandData_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<QByteArray>>("want");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("timeout");
        // The amount is typed as hundredths, one key code per digit: 12.5 becomes 1250, or
        // 49;50;53;48. The sign is not typed but chooses the closing key, 902 for a deposit and
        // 901 for a withdrawal, so -3 is sent as 300 with 901.
        QTest::newRow("deposit") << "deposit 12.5" << QList<QByteArray> { "U5;1;49;50;53;48;902" } << 0 << 2000;
        QTest::newRow("withdrawal") << "deposit -3" << QList<QByteArray> { "U5;1;51;48;48;901" } << 0 << 2000;
        // User 9 is sent as operator 2 and user 8 as operator 1, while the receipt tests send user
        // 3 as 4. This fits the remainder of the id divided by 8, plus 1, so different users can
        // share an operator number.
        QTest::newRow("operator 9") << "user 9" << QList<QByteArray> { "F2;8;2;;\"Ana\"" } << 1 << 2000;
        QTest::newRow("operator 8") << "user 8" << QList<QByteArray> { "F2;8;1;;\"Ana\"" } << 1 << 2000;
        // The text is padded with zeros on the left to 13 digits.
        QTest::newRow("barcode") << "barcode" << QList<QByteArray> { "F1;7;0000000000567;3456" } << 1 << 2000;
        // The line number is brought into the range 1 to 2, so 5 becomes 2 and 0 becomes 1. The
        // ten characters are cut to the display size of 8 set in commandData().
        QTest::newRow("display line 5") << "display 5" << QList<QByteArray> { "F1;6;2;2;\"12345678\"" } << 1 << 2000;
        QTest::newRow("display line 0") << "display 0" << QList<QByteArray> { "F1;6;2;1;\"12345678\"" } << 1 << 2000;
        // The discount goes out as a percentage in hundredths, not as an amount: 4 off 2 x 10 is
        // 20 percent, sent as 2000. A negative discount is a surcharge, as in the next row, where
        // 1.5 on 1.5 x 10 is 10 percent, sent as 1000.
        QTest::newRow("sale with discount")
            << "sale" << QList<QByteArray> { "U5;1;50;2;53;10000", "F2;6;;1;\"Popust\";2000;;46" } << 0 << 2000;
        QTest::newRow("sale with surcharge")
            << "surcharge" << QList<QByteArray> { "U5;1;49;29;53;2;49;50;10000", "F2;6;;2;\"Dodatak\";1000;;46" } << 0
            << 2000;
        // With a price of 0 there is no total to take a percentage of, so the discount command is
        // left out and only the sale is queued.
        QTest::newRow("discount on nothing")
            << "discount on nothing" << QList<QByteArray> { "U5;1;49;2;53;10000" } << 0 << 2000;
        QTest::newRow("sale of item 0") << "item 0" << QList<QByteArray> {} << 0 << 2000;
        // The tax group is counted from 0 in the item and from 1 in the command, so group 2 is
        // sent as 3. The price uses a decimal comma.
        QTest::newRow("article") << "setItem" << QList<QByteArray> { "U10000;12;\"Kafa\";;3;;;1,50" } << 0 << 10000;
        // Payment types are translated, not passed on: 0 becomes 1, 1 becomes 5, 3 stays 3, and an
        // unknown type such as 7 becomes 0. These commands have no repeats, so a payment that got
        // no answer is not sent twice.
        QTest::newRow("cash") << "pay 0" << QList<QByteArray> { "F2;2;5,00;1" } << 0 << 10000;
        QTest::newRow("type 1") << "pay 1" << QList<QByteArray> { "F2;2;5,00;5" } << 0 << 10000;
        QTest::newRow("unknown type") << "pay 7" << QList<QByteArray> { "F2;2;5,00;0" } << 0 << 10000;
        // An amount of 0 leaves the field empty, which stands for whatever is still to be paid.
        QTest::newRow("rest") << "pay rest" << QList<QByteArray> { "F2;2;;3" } << 0 << 10000;
        QTest::newRow("sum by date") << "sumByDate" << QList<QByteArray> { "F3;2;260301;260302" } << 0 << 5000;
        QTest::newRow("detail by number") << "detailByNumber" << QList<QByteArray> { "F3;5;4;9" } << 0 << 5000;
        // Printing the journal sends dates as year, month, day (260301), while reading it in the
        // next row sends day, month, year (010326). The time of day is left out of both.
        QTest::newRow("journal print") << "printKlen" << QList<QByteArray> { "F3;5;260301;260302" } << 0 << 2000;
        QTest::newRow("journal read") << "readKlen" << QList<QByteArray> { "RUz120001001;010326;020326;0;0" } << 1
                                      << 2000;
        // The turnover is read with RSx0000001 before the report itself is requested. The "x
        // report" row differs only in the last digit of the final command and in its shorter
        // time-out.
        QTest::newRow("z report") << "z" << QList<QByteArray> { "F0;3", "RSx0000001", "F3;1;0" } << 0 << 10000;
        QTest::newRow("x report") << "x" << QList<QByteArray> { "F0;3", "RSx0000001", "F3;1;1" } << 0 << 5000;
        // Between the key codes 9, 9 and 8 are the digits 02032026 and 1000, that is 2 March 2026
        // and 10:00.
        QTest::newRow("date and time") << "clock"
                                       << QList<QByteArray> { "U5;1;9;48;50;48;51;50;48;50;54;9;49;48;48;48;8" } << 1
                                       << 2000;
        QTest::newRow("typed command") << "klen command" << QList<QByteArray> { "F1;3;\"ć\"" } << 0 << 2000;
        QTest::newRow("ticket") << "ticket" << QList<QByteArray> { "F1;1", "F1;3;\"Hvala\"", "F1;2" } << 1 << 2000;
    }
    void commandData()
    {
        QFETCH(QString, operation);
        QFETCH(QList<QByteArray>, want);
        QFETCH(int, retries);
        QFETCH(int, timeout);
        // The "date and time" row expects one fixed moment, so the driver must take the time from
        // this clock and not from the system.
        TestClock clock;
        QUORION d;
        d.setDisplaySize(8);
        FPUser user;
        user.name = QStringLiteral("Ana");
        FPItem item;
        item.id = 12;
        item.name = QStringLiteral("Kafa");
        item.taxGroup = 2;
        item.price = 1.5;
        const QDateTime from(QDate(2026, 3, 1), QTime(8, 0));
        const QDateTime to(QDate(2026, 3, 2), QTime(20, 0));
        if (operation == "deposit 12.5")
            d.deposit(12.5);
        else if (operation == "deposit -3")
            d.deposit(-3);
        else if (operation == "user 9" || operation == "user 8")
            user.id = operation.endsWith('9') ? 9 : 8, d.setUser(user);
        else if (operation == "barcode")
            d.printBarCode(QStringLiteral("567"));
        else if (operation == "display 5")
            d.displayLine(QStringLiteral("1234567890"), 5);
        else if (operation == "display 0")
            d.displayLine(QStringLiteral("1234567890"), 0);
        else if (operation == "sale")
            d.registerSale(5, 2, 10, 4);
        else if (operation == "surcharge")
            d.registerSale(12, 1.5, 10, -1.5);
        else if (operation == "discount on nothing")
            d.registerSale(5, 1, 0, 2);
        else if (operation == "item 0")
            d.registerSale(0, 1, 10);
        else if (operation == "setItem")
            d.setItem(item);
        else if (operation.startsWith("pay "))
            operation == "pay rest" ? d.registerPayment(0, 3) : d.registerPayment(5, operation.back().digitValue());
        else if (operation == "sumByDate")
            d.sumReportByDate(from, to);
        else if (operation == "detailByNumber")
            d.detailReportByNumber(4, 9);
        else if (operation == "printKlen")
            d.printKlen(from, to);
        else if (operation == "readKlen")
            d.readKlen(from, to);
        else if (operation == "z")
            d.zReport();
        else if (operation == "x")
            d.xReport();
        else if (operation == "clock")
            d.setDateTime();
        else if (operation == "klen command")
            d.writeKlenCommand(QStringLiteral("F1;3;\"ć\""));
        else if (operation == "ticket")
            d.openTicket(), d.printTicketText(QStringLiteral("Hvala")), d.closeTicket();
        // Nothing ticks the driver in this test, so the queue still holds all that the operation
        // added.
        QCOMPARE(queued(d), want);
        if (!want.isEmpty()) {
            QCOMPARE(int(d.commands.last().retries), retries);
            QCOMPARE(int(d.commands.last().timeout), timeout);
            // Reading the journal is the one operation in these rows that queues its command with
            // the code 'F'; the others use 'C'.
            QCOMPARE(d.commands.last().code, quint32(operation == "readKlen" ? 'F' : 'C'));
        }
    }

    // The old rates are dropped when the reading is requested, not when the first answer arrives.
    // Each of the eight commands carries a rate number counted from 1, so index 0 asks for rate 1.
    void taxRateCommands()
    {
        QUORION d;
        d.taxModel->setTaxList({ 1, 2 });
        d.getTaxRates();
        QVERIFY(d.taxModel->taxList().isEmpty());
        QCOMPARE(d.commands.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(d.commands.at(i).data, QByteArray("PR\x01\x04\x01", 5) + char(i + 1) + char(0x01));
    }

    // An article is read only after CPM has merged the articles. The itemsMerged flag remembers
    // that this was done, so later reads skip it.
    void articleReadMergesFirst()
    {
        QUORION d;
        d.getItem(12);
        QCOMPARE(queued(d), (QList<QByteArray> { "CPM", "D10000;12" }));
        d.commands.clear();
        d.itemsMerged = true;
        d.getItem(12);
        QCOMPARE(queued(d), QList<QByteArray> { "D10000;12" });
    }

    // An operation this printer does not have sets an error and queues nothing, so the caller
    // learns of it at once and the printer is not involved.
    void noReceiptCopy()
    {
        QUORION d;
        d.lastReceiptCopy();
        QVERIFY(d.commands.isEmpty());
        QCOMPARE(d.lastError(),
                 QStringLiteral("Funkcija za štampanje duplikata računa ne postoji za ovaj fiskalni štampač"));
    }

    // Payments are summed per type, and cash (type 0) goes last, whatever order they came in. Cash
    // without change is sent with an empty amount and covers the rest, while cash with change
    // names the sum received. In the third row 20 and 30 in cash merge into one final payment
    // after the 10 of type 3.
    void receiptCommands_data()
    {
        QTest::addColumn<QList<FPPayment>>("paid");
        QTest::addColumn<QList<QByteArray>>("payments");
        QTest::newRow("with change") << QList<FPPayment> { payment(3, 30), payment(0, 50, 5) }
                                     << QList<QByteArray> { "F2;2;30,00;3", "F2;2;50,00;1" };
        QTest::newRow("no change") << QList<FPPayment> { payment(3, 30), payment(0, 50) }
                                   << QList<QByteArray> { "F2;2;30,00;3", "F2;2;;1" };
        QTest::newRow("summed per type") << QList<FPPayment> { payment(0, 20), payment(3, 10), payment(0, 30) }
                                         << QList<QByteArray> { "F2;2;10,00;3", "F2;2;;1" };
        QTest::newRow("no payments") << QList<FPPayment> {} << QList<QByteArray> {};
    }
    void receiptCommands()
    {
        QFETCH(QList<FPPayment>, paid);
        QFETCH(QList<QByteArray>, payments);
        QUORION d;
        FPReceipt receipt;
        receipt.id = 567;
        receipt.user.id = 3;
        receipt.user.name = QStringLiteral("Ana");
        // The second sale has a price of 0 and must produce no command.
        receipt.sales = { sokSale(5, 2, 10), sokSale(6, 1, 0) };
        receipt.payments = paid;
        d.loadReceipt(&receipt);
        const QList<QByteArray> want
            = QList<QByteArray> { "F0", "F2;8;4;;\"Ana\"", "F1;7;0000000000567;3456", "F2;1;0", "U5;1;50;2;53;10000" }
            + payments;
        QCOMPARE(queued(d), want);
    }

    // Answers may be shorter than a full status, and only the rows whose bytes arrived are filled.
    // The receipt number is taken only when all 15 bytes are there: 14 bytes leave row 11 empty
    // and the number at 1. A number that does not fit a signed int is reported as 0.
    void statusRows_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("receipt");
        QTest::newRow("ACK alone") << QByteArray(1, 0x06) << QList<int> {} << 1;
        QTest::newRow("five bytes") << status().left(5) << QList<int> { 1, 2, 3, 4 } << 1;
        QTest::newRow("fourteen bytes") << status().left(14) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10 } << 1;
        QTest::newRow("fifteen bytes") << status() << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 } << 300;
        QByteArray large = status(0, 'R', int(0x80000001u));
        QTest::newRow("number past int") << large << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 } << 0;
    }
    void statusRows()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, rows);
        QFETCH(int, receipt);
        Harness h;
        h.driver.openDrawer();
        h.tick();
        h.answer(reply);
        QList<int> filled;
        for (auto it = h.driver.statusValues.constBegin(); it != h.driver.statusValues.constEnd(); ++it)
            if (it.value().isValid())
                filled.append(it.key());
        QCOMPARE(filled, rows);
        QCOMPARE(h.driver.lastReceiptId(), receipt);
        // Each of these answers ends the command, even a bare ACK byte or a truncated status.
        QVERIFY(!h.driver.waitingResponse());
        if (rows.contains(11))
            QCOMPARE(h.driver.statusValues.value(7).toString(), QStringLiteral("1234"));
    }

    // A longer status continues with text fields and then counters separated by '|', which fill
    // the rows from 50 on. The second counter, 120, lands in row 51 and the fourteenth in row 63.
    // The third sets the last Z number, and the amount is the sum of the seventh and eighth in
    // hundredths: 1000 + 180 gives 11.80.
    void longStatusCounters()
    {
        Harness h;
        h.driver.openDrawer();
        h.tick();
        QByteArray reply = status();
        reply.append('n').append("WW").append(QByteArray(17, 'S')).append("02-03-2026 ").append("10:00").append('|');
        reply.append("5|120|37|4|0|2|1000|180|0|0|0|0|0|0");
        h.answer(reply);
        QCOMPARE(h.driver.lastZNumber, 37);
        QCOMPARE(h.driver.amount, 11.8);
        QCOMPARE(h.driver.statusValues.value(16).toString(), QStringLiteral("WW"));
        QCOMPARE(h.driver.statusValues.value(46).toString(), QStringLiteral("10:00"));
        QCOMPARE(h.driver.statusValues.value(51).toInt(), 120);
        QCOMPARE(h.driver.statusNames.value(63), QStringLiteral("Power fail flag"));
    }

    // The error text depends on the code alone, with a fallback for codes missing from the table.
    // The log text also depends on the command in flight: a failed U10000;12 is reported as
    // article 12, a failed CPX as a failed deletion.
    void errorCodes_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logged");
        QTest::newRow("invalid article") << QByteArray("F2;11;6;1") << 4 << "4 - Invalid Article"
                                         << "";
        QTest::newRow("fiscal module") << QByteArray("F2;11;6;1") << 172 << "172 - EJ is full"
                                       << "";
        QTest::newRow("not in the table") << QByteArray("F2;11;6;1") << 99 << "99 (nepoznata greska)"
                                          << "";
        QTest::newRow("deleting articles") << QByteArray("CPX") << 6 << "6 - Invalid Function"
                                           << "Greska brisanja artikala";
        QTest::newRow("programming an article")
            << QByteArray("U10000;12;\"Kafa\";;1;;;1,00") << 39 << "39 - PLU File Full"
            << "RUCNO programiranje artikla fp: 12 NIJE izvrseno";
    }
    void errorCodes()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QString, logged);
        Harness h;
        QCOMPARE(h.driver.errorTexts.size(), 118);
        LogCapture log;
        h.driver.appendCommand(command, 0);
        // Queued so that there is something to drop: an error discards the remaining commands as
        // well as the one that failed.
        h.driver.appendCommand("F1;4", 0);
        h.tick();
        h.answer(status(code));
        QCOMPARE(h.driver.lastError(), error);
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(!h.driver.waitingResponse());
        if (!logged.isEmpty())
            QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
    }

    // The first command of a receipt, F0, asks for the state. If the answer reports something
    // still open, the driver puts the matching close at the head of the queue: F2;5;4 for a
    // receipt, F1;2 for a block. When the printer is ready, the operator command stays next.
    void leftoverIsClosedFirst_data()
    {
        QTest::addColumn<char>("state");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("open receipt") << 'O' << QByteArray("F2;5;4");
        QTest::newRow("open block") << 'N' << QByteArray("F1;2");
        QTest::newRow("ready") << 'R' << QByteArray("F2;8;2;;\"Ana\"");
    }
    void leftoverIsClosedFirst()
    {
        QFETCH(char, state);
        QFETCH(QByteArray, head);
        Harness h;
        FPReceipt receipt;
        receipt.user.id = 1;
        receipt.user.name = QStringLiteral("Ana");
        receipt.sales = { sokSale(5, 1, 2) };
        receipt.payments = { payment(0, 2) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        h.driver.printReceipt(&receipt);
        QCOMPARE(h.next(), QByteArray("F0"));
        const int rest = h.driver.commands.size();
        h.answer(status(0, state));
        // Exactly one command may be added, and once the close has been answered the queue must be
        // back to its earlier length.
        QCOMPARE(h.driver.commands.size(), state == 'R' ? rest : rest + 1);
        QCOMPARE(h.driver.commands.first().data, head);
        if (state != 'R') {
            QCOMPARE(h.next(), head);
            h.answer(status());
            // Closing a leftover does not end the receipt that follows.
            QCOMPARE(completed.count(), 0);
            QCOMPARE(h.driver.commands.size(), rest);
        }
    }

    // The receipt completes on the answer to its last payment, not on an earlier one. Five
    // commands come before the payments, so the third payment is the eighth command, with i = 7,
    // and the fiscal number comes from its answer, 400 + 7.
    void lastPaymentCompletes()
    {
        Harness h;
        FPReceipt receipt;
        receipt.user.id = 1;
        receipt.sales = { sokSale(5, 1, 60) };
        receipt.payments = { payment(4, 10), payment(3, 20), payment(0, 30) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        LogCapture log;
        h.driver.printReceipt(&receipt);
        int payments = 0;
        // The limit of 20 keeps a receipt that never completes from looping forever; the checks
        // below then fail.
        for (int i = 0; i < 20 && completed.isEmpty(); ++i) {
            const QByteArray sent = h.next();
            if (sent.startsWith("F2;2")) {
                ++payments;
                QCOMPARE(completed.count(), 0);
            }
            h.answer(status(0, 'R', 400 + i));
        }
        QCOMPARE(payments, 3);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(failed.count(), 0);
        // Logged after the first and the second payment, when others are still queued.
        QCOMPARE(log.count(QStringLiteral("Ima jos placanja prije zakljucenja racuna")), 2);
        QCOMPARE(receipt.fiscalId(), 407);
    }

    // Single control bytes act differently from data. 0x16 keeps the driver waiting and is not
    // acknowledged. Text is acknowledged and collected. 0x04 ends the reading and delivers what
    // was collected. 0x15 is an error that also empties the queue.
    void controlPayloads()
    {
        Harness h;
        QSignalSpy fast(&h.driver, &FiscalPrinter::fastRollCall);
        h.driver.readKlen(QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 2).startOfDay());
        h.driver.openDrawer();
        h.tick();
        h.takeSent();
        h.answer(QByteArray(1, 0x16));
        QVERIFY(h.driver.waitingResponse());
        QVERIFY(h.takeSent().isEmpty());
        h.answer("linija 1");
        QCOMPARE(h.takeSent(), QList<QByteArray> { QByteArray::fromHex("100206100342 3f") });
        QVERIFY(h.driver.waitingResponse());
        QSignalSpy klen(&h.driver, &FiscalPrinter::receivedKlen);
        h.answer(QByteArray(1, 0x04));
        QVERIFY(!h.driver.waitingResponse());
        QCOMPARE(fast.count(), 0);
        QCOMPARE(klen.count(), 1);
        // Each data packet becomes one line, with the line break added by the driver. The buffer
        // must be empty afterwards, or the next reading would start with old lines.
        QCOMPARE(klen.first().first().toString(), QStringLiteral("linija 1\n"));
        QVERIFY(h.driver.bufferData.isEmpty());
        // next() accepts exactly one frame, so this also proves that 0x04 was not acknowledged.
        QCOMPARE(h.next(), QByteArray("F2;11;6;1"));
        // This one waits behind the command in flight, so that the NAK has both to discard.
        h.driver.openDrawer();
        h.answer(QByteArray(1, 0x15));
        QCOMPARE(h.driver.lastError(), QStringLiteral(" <- [NAK] - fiskalni nije primio ispravan paket:"));
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(!h.driver.waitingResponse());
    }

    // A frame with a bad checksum is dropped: the command runs into its time-out.
    void badChecksumIsDropped()
    {
        Harness h;
        LogCapture log;
        h.driver.appendCommand("F1;4", 0, 2000);
        h.tick();
        QByteArray frame = FakeQuorion::frame(status());
        // Flipping one bit of the last byte spoils the checksum and leaves the rest of the frame
        // intact.
        frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x01);
        h.reply(frame);
        QVERIFY(h.driver.waitingResponse());
        QVERIFY(log.text().contains("CRC error"));
        h.clock.step(2000);
        h.tick();
        QCOMPARE(h.driver.lastError(), QStringLiteral("Fiskalni stampac ne odgovara na komande"));
    }

    // The serial data may arrive in any pieces. The number 0x10101010 consists of the byte that
    // also marks frame limits, so feeding single bytes splits every doubled 0x10 between two
    // reads, and the decoder has to remember the first half.
    void replySplitOrJoined()
    {
        Harness h;
        h.driver.openDrawer();
        h.driver.paperFeed();
        h.tick();
        h.takeSent();
        const QByteArray frame = FakeQuorion::frame(status(0, 'R', 0x10101010));
        for (const char b : frame)
            h.reply(QByteArray(1, b));
        QCOMPARE(h.driver.lastReceiptId(), 0x10101010);
        // A status answer is not acknowledged, and the next command waits for a tick instead of
        // going out while the answer is handled.
        QCOMPARE(h.takeSent().size(), 0);
        QCOMPARE(h.next(), QByteArray("F1;4"));
        // The length 6 covers 10 02 and the four letters: a frame that starts but never ends. The
        // start of the next frame must discard it, or the valid status behind it would be lost.
        h.reply(QByteArray("\x10\x02junk", 6) + FakeQuorion::frame(status(0, 'R', 5)));
        QCOMPARE(h.driver.lastReceiptId(), 5);
        QVERIFY(!h.driver.waitingResponse());
    }

    void taxRead()
    {
        Harness h;
        // Rates 0 and 1 (7.00 and 0.00) read before, then rate 2 (21.00): each answer adds to those before it.
        const QList<QPair<int, int>> rates = { { 0, 700 }, { 1, 0 }, { 2, 2100 } };
        for (const auto &rate : rates) {
            h.driver.getTaxRate(rate.first);
            h.tick();
            // Only three places in the answer matter here: byte 5 holds the rate number counted
            // from 1, and bytes 33 and 34 hold the rate in hundredths, low byte first. For 7.00
            // that is 700, or 0x02BC, sent as BC 02.
            QByteArray data(36, 'x');
            data[5] = char(rate.first + 1);
            data[33] = char(rate.second & 0xFF);
            data[34] = char(rate.second >> 8);
            data[35] = 0x00;
            h.answer(data);
            // The data alone does not end the reading; this end byte does, and the next rate can
            // then be sent.
            h.answer(QByteArray(1, 0x04));
        }
        QCOMPARE(h.driver.taxModel->taxList(), (QList<double> { 7, 0, 21 }));
    }

    void taxRatesThroughTheFake()
    {
        Loop loop;
        // The two zeros at the start of the unused rates must not shorten the list, as the
        // position is the tax group. The 2.55 at the end also checks that hundredths survive the
        // transfer.
        loop.fake.taxRates = { 21, 7, 0, 0, 0, 0, 0, 2.55 };
        loop.h.driver.getTaxRates();
        loop.run();
        QCOMPARE(loop.h.driver.taxModel->taxList(), (QList<double> { 21, 7, 0, 0, 0, 0, 0, 2.55 }));
        QVERIFY(loop.h.driver.lastError().isEmpty());
    }

    // An answer counts only if it has all its fields and names the requested article. Otherwise
    // the item is reported with its number and empty values, so the caller still gets a result. An
    // answer for article 13 must not be taken for article 12.
    void articleRead_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("logged");
        QTest::newRow("found") << QByteArray("U10000;12;\"Kafa\";;3;;;1,50") << "FPItem: 12 Kafa 1.5 C";
        // The explicit length is needed because the text contains zero bytes; without it the
        // literal would end after the name.
        QTest::newRow("name cut at a zero byte")
            << QByteArray("U10000;12;\"Kafa\"\0\0\0;;3;;;1,50", 29) << "FPItem: 12 Kafa 1.5 C";
        QTest::newRow("empty") << QByteArray() << "FPItem: 12  0 A";
        QTest::newRow("another article") << QByteArray("U10000;13;\"Sok\";;1;;;2,00") << "FPItem: 12  0 A";
        QTest::newRow("fields missing") << QByteArray("U10000;12;\"Kafa\";;3") << "FPItem: 12  0 A";
    }
    void articleRead()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, logged);
        Harness h;
        // Without this the first tick would send CPM instead of the read, and the answers would
        // belong to the wrong command.
        h.driver.itemsMerged = true;
        LogCapture log;
        h.driver.getItem(12);
        h.tick();
        if (!data.isEmpty())
            h.answer(data);
        // This status ends the read. In the "empty" row it is the only answer.
        h.answer(status());
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        QCOMPARE(log.count(QStringLiteral("Izvrseno citanje jednog ")), data.contains(";13;") ? 1 : 0);
    }

    // Turnover comes from the ninth field of rows starting with 1, written with a decimal comma.
    // The row starting with 2 is ignored, and a row of type 1 with too few fields only logs a
    // message, so the amount stays at 200.25.
    void systemReport()
    {
        Harness h;
        QSignalSpy x(&h.driver, &FiscalPrinter::xReportCompleted);
        LogCapture log;
        h.driver.xReportInfo();
        QCOMPARE(h.next(), QByteArray("F0;3"));
        h.answer(status());
        QCOMPARE(h.next(), QByteArray("RSx0000001"));
        h.answer("1;1;1;1;1;0;0;0;118,50;0");
        h.answer("2;1;1;1;1;0;0;0;3,00");
        h.answer("1;1;1;1;1;0;0;0;200,25");
        h.answer("1;1;1;1;1;0");
        h.answer(status());
        QCOMPARE(x.count(), 2);
        QCOMPARE(x.at(0).first().toDouble(), 118.5);
        QCOMPARE(x.at(1).first().toDouble(), 200.25);
        QCOMPARE(h.driver.amount, 200.25);
        QCOMPARE(log.count(QStringLiteral("Nema dovoljno podataka za promet")), 1);
    }

    // The closure reports the turnover read beforehand together with the number of the new Z
    // report, one above the last known: 36 becomes 37.
    void dailyClosure()
    {
        Loop loop;
        QSignalSpy z(&loop.h.driver, &FiscalPrinter::zReportCompleted);
        loop.h.driver.lastZNumber = 36;
        loop.h.driver.zReport();
        loop.run();
        QCOMPARE(z.count(), 1);
        QCOMPARE(z.first().at(0).toDouble(), 118.5);
        QCOMPARE(z.first().at(1).toInt(), 37);
    }

    // Programming an article is followed by CPM once nothing else is waiting, and the flag then
    // lets reads skip the merge. Deleting all articles ends with CPX instead.
    void programmingMergesAfterTheLast()
    {
        Loop loop;
        FPItem item;
        item.id = 12;
        item.name = QStringLiteral("Kafa");
        item.price = 1.5;
        loop.h.driver.setItem(item);
        loop.run();
        QCOMPARE(loop.fake.commands.last(), QByteArray("CPM"));
        QVERIFY(loop.h.driver.itemsMerged);
        QCOMPARE(loop.fake.articles.value(12).price, 1.5);
        loop.h.driver.deleteAllItems();
        loop.run();
        QCOMPARE(loop.fake.commands.last(), QByteArray("CPX"));
    }

    // The same receipt must print exactly once whatever was left open before. Two at 2.50 and one
    // at 1.20 make 6.20, which the fake records as 620 hundredths, so closing a leftover must not
    // add a printed receipt.
    void receiptThroughTheFake_data()
    {
        QTest::addColumn<char>("left");
        QTest::newRow("ready") << 'R';
        QTest::newRow("receipt left open") << 'O';
        QTest::newRow("block left open") << 'N';
    }
    void receiptThroughTheFake()
    {
        QFETCH(char, left);
        Loop loop;
        loop.fake.state = left;
        loop.fake.articles.insert(5, { "Sok", 1, 2.5 });
        loop.fake.articles.insert(6, { "Kafa", 1, 1.2 });
        FPReceipt receipt;
        receipt.id = 41;
        receipt.user.id = 2;
        receipt.user.name = QStringLiteral("Ana Anić");
        receipt.sales = { sokSale(5, 2, 2.5), sokSale(6, 1, 1.2) };
        receipt.payments = { payment(3, 3), payment(0, 5, 1.8) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(receipt.fiscalId(), 301);
        QCOMPARE(loop.fake.printed, (QList<QPair<int, qint64>> { { 301, 620 } }));
        // Compares UTF-8 bytes, so the name must reach the printer without being converted to
        // another encoding.
        QVERIFY(loop.fake.commands.contains("F2;8;3;;\"Ana Anić\""));
    }

    // A non-fiscal estimate ends on the close of its own block, not on that of a block left open before it.
    void estimateThroughTheFake_data()
    {
        QTest::addColumn<char>("left");
        QTest::addColumn<int>("closes");
        QTest::newRow("ready") << 'R' << 1;
        QTest::newRow("block left open") << 'N' << 2;
    }
    void estimateThroughTheFake()
    {
        QFETCH(char, left);
        QFETCH(int, closes);
        Loop loop;
        loop.fake.state = left;
        FPReceipt receipt;
        receipt.fiscal = false;
        receipt.sales = { sokSale(5, 2, 2.5) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        int closesAtCompletion = 0;
        // The closes are counted at the moment of completion. Counting after the run would give 2
        // for the leftover block even if the receipt had completed too early, on the first close.
        connect(&receipt, &FPReceipt::completed, this,
                [&]() { closesAtCompletion = loop.fake.commands.count("F1;2"); });
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(closesAtCompletion, closes);
        QCOMPARE(loop.fake.commands.first(), QByteArray("F0"));
        QCOMPARE(loop.fake.commands.last(), QByteArray("F1;2"));
        QCOMPARE(loop.fake.state, 'R');
    }

    // The first five commands are answered and the sixth, the only payment, is not. The receipt
    // fails and the payment is sent just once, as a repeat could pay twice if only the answer had
    // been lost.
    void silentPrinterFailsTheReceipt()
    {
        Loop loop;
        loop.fake.articles.insert(5, { "Sok", 1, 2.5 });
        loop.fake.script = { 0, 0, 0, 0, 0, -1, -1 };
        FPReceipt receipt;
        receipt.user.id = 1;
        receipt.sales = { sokSale(5, 2, 2.5) };
        receipt.payments = { payment(0, 5) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        loop.h.driver.printReceipt(&receipt);
        loop.run();
        QCOMPARE(completed.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(loop.fake.commands.count("F2;2;;1"), 1);
        QVERIFY(loop.fake.printed.isEmpty());
    }

    // A stop while the last payment is unanswered leaves the receipt to be checked after the restart; a stop
    // before it leaves nothing, as nothing can have been printed.
    void closingSurvivesARestart_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QList<uint>>("unresolved");
        QTest::newRow("stopped at the last payment") << 6 << QList<uint> { 7 };
        QTest::newRow("stopped at the sale") << 4 << QList<uint> {};
    }
    void closingSurvivesARestart()
    {
        QFETCH(int, answered);
        QFETCH(QList<uint>, unresolved);
        QTemporaryDir dir;
        // Both drivers use this file, so the directory is created outside the block and outlives
        // the first of them.
        const QString path = dir.filePath(QStringLiteral("fp-racuni"));
        {
            Loop first;
            first.h.driver.setReceiptStateFile(path);
            first.fake.articles.insert(5, { "Sok", 1, 2.5 });
            for (int i = 0; i < answered; ++i)
                first.fake.script.append(0);
            first.fake.script.append(-1);
            FPReceipt receipt;
            receipt.id = 7;
            receipt.user.id = 1;
            receipt.sales = { sokSale(5, 2, 2.5) };
            receipt.payments = { payment(3, 1), payment(0, 5) };
            first.h.driver.printReceipt(&receipt);
            // Runs the exchange by hand in order to stop right after the fake has received the
            // unanswered command. The clock stays still, so the command cannot time out and end
            // the receipt. The limit of 100 only guards against an endless loop.
            for (int i = 0; i < 100 && first.fake.commands.size() <= answered; ++i) {
                first.h.tick();
                for (const QByteArray &frame : first.h.takeSent())
                    for (const QByteArray &out : first.fake.feed(frame))
                        first.h.reply(out);
            }
            QCOMPARE(first.fake.commands.size(), answered + 1);
            // Stopped here: the receipt never ends in this program.
            first.h.driver.receiptQueue.clear();
            // The receipt is destroyed before the driver, as it was declared later, so the driver
            // must not keep a pointer to it. Clearing the members directly leaves the saved state
            // as it was.
            first.h.driver.currentReceipt = nullptr;
        }
        QUORION second;
        second.setReceiptStateFile(path);
        QCOMPARE(second.unresolvedReceipts(), unresolved);
    }

    // A call from another thread must not touch the queue there. It is passed to the driver's own
    // thread and runs once that thread handles its events.
    void callsFromAnotherThreadAreQueued()
    {
        QUORION d;
        QThread other;
        other.start();
        QObject helper;
        helper.moveToThread(&other);
        QMetaObject::invokeMethod(
            &helper, [&d]() { d.openDrawer(); }, Qt::BlockingQueuedConnection);
        // The blocking call has returned, so openDrawer() has already run in the other thread. The
        // queue is still empty because this thread has not handled events yet; QTRY_COMPARE then
        // does so.
        QVERIFY(d.commands.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(d.commands.size(), 1, 60000);
        other.quit();
        other.wait();
    }

    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("display");
        QTest::newRow("QPrintFM") << "QPrintFM" << 42 << 16;
        QTest::newRow("CR21") << "CR21" << 24 << 12;
    }
    void models()
    {
        QFETCH(QString, model);
        QFETCH(int, width);
        QFETCH(int, display);
        // The cast gives both branches of the conditional a common type, since CR21 and QPrintFM
        // pointers do not convert to each other.
        std::unique_ptr<QUORION> d(model == "CR21" ? static_cast<QUORION *>(new CR21) : new QPrintFM);
        QCOMPARE(d->printBarCode(), 1);
        QCOMPARE(d->itemSize(), width);
        QCOMPARE(d->textSize(), width);
        QCOMPARE(d->displaySize(), display);
        QCOMPARE(d->itemCount(), 99999);
        QCOMPARE(d->version(), 2);
        QCOMPARE(d->bisync->objectName(), QStringLiteral("Bisync"));
        QCOMPARE(d->bisync->property("path").toString(), QStringLiteral("protocol"));
        QSignalSpy changed(d.get(), &QUORION::versionChanged);
        // Setting the value it already has must not emit the signal, so only the change to 3 is
        // counted.
        d->setVersion(2);
        d->setVersion(3);
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(TestQuorion)
#include "tst_quorion.moc"
