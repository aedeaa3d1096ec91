/*
 * Drives the HCP printer driver by hand and compares the bytes it writes. A test queues work on
 * the driver, a tick of the harness sends the next command, reply feeds in the printer's bytes,
 * and a further tick finishes the command and lets the following one go out. The harness clock is
 * stepped by the test, so timeouts are exact to the millisecond. The early tests look at single
 * frames, the middle ones at the commands behind the operations, and the late ones at whole
 * receipts, partly against a simulated printer that can lose or refuse a command.
 */
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "devicebytes.h"
#include "driverharness.h"
#include "fakehcp.h"
#include "fiscal/drivers/hcpbest.h"
#include "io/command.h"
#include "logcapture.h"
#include "scriptedprompt.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using Harness = DriverHarness<HCPBest>;

FPSale sale(int item, double quantity, double price)
{
    FPSale line;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.name = QStringLiteral("Mleko");
    return line;
}

// Type comes first and amount second here.
FPPayment payment(int type, double received)
{
    FPPayment pay;
    pay.type = type;
    pay.received = received;
    return pay;
}

// The record is created on the heap and returned as a bare pointer, so the caller has to pass it
// on to something that keeps it, such as the maps given to setMap.
template<typename T> T *fromJson(const QJsonObject &object)
{
    auto *record = new T();
    record->loadJsonObject(object);
    return record;
}

// Gives the newest command still waiting, or null when the queue is empty. It has to be called
// before the tick that sends the command, because a command in flight is no longer counted in the
// queue.
Command *last(HCPBest &fp)
{
    return fp.CommandProcessor::commands.isEmpty() ? nullptr : fp.CommandProcessor::commands.last().data();
}

// The printer takes the frame in flight and answers it with a status reply; the next tick processes it. True
// when the host acknowledged the reply (the acknowledge is not kept in sent).
bool answer(Harness &h, uchar error = 0)
{
    // Two separate replies, as on the wire: first the single byte that takes the frame, then the
    // status frame with the error code, where 0 means success.
    h.reply(QByteArray(1, 0x06));
    h.reply(HcpFrames::status(error));
    // takeSent also returns a request that the test has not collected yet. A caller that wants a
    // true result must therefore take the outgoing frame before calling this.
    const bool acknowledged = h.takeSent() == QList<QByteArray> { QByteArray(1, 0x06) };
    // This tick both closes the answered command and sends the next one in the queue, so a
    // following takeSent finds the next frame.
    h.tick();
    return acknowledged;
}

using Operation = std::function<void(HCPBest &)>;

} // namespace

// QTest stores data columns as QVariant values, so the function type has to be known to the
// meta-type system before addColumn and QFETCH can use it. The macro must stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Operation)

// The HCP driver without its thread: frames, acknowledges, repeats, the commands of each operation and the
// end of a receipt.
class TestHcpBest : public QObject
{
    Q_OBJECT

private slots:
    // Enables the debug messages of the printer category for the whole process, so that log checks
    // in the tests below do not depend on the logging settings of the machine.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.printer.debug=true")); }

    void framesOnTheWire_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // The parts are start 02, length 01, code 38 and the sum 0039. The sum covers length and
        // code but not the start byte: 01 + 38 = 39 in hex, written high byte first.
        QTest::newRow("no data") << 0x38 << QByteArray() << hex("0201380039");
        // Text starts with 03, and a 00 stands between length and code. That byte is counted in
        // the length: filler, code and three data bytes make 5. The sum is 05 + 00 + 1a + 00 + ff
        // + 41 = 015f.
        QTest::newRow("printed text has its own start and a filler") << 0x1A << hex("00ff41")
                                                                     << hex("030500"
                                                                            "1a00ff41015f");
        // 06 + 33 + four times ff + 01 is 0436 in hex, so the sum needs both bytes. A sum kept in
        // one byte would end in 36 with a wrong high byte.
        QTest::newRow("sum carries into the high byte") << 0x33 << hex("ffffffff01") << hex("020633ffffffff010436");
    }
    void framesOnTheWire()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        QCOMPARE(HCPBest::frame(char(code), data).toHex(), frame.toHex());
    }

    void replyFinishesTheCommand_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("body");
        // The length 02 counts the code 7f and one body byte. The sum is 02 + 7f + 00 = 81, and
        // the body handed to the command is what remains without code and sum.
        QTest::newRow("status reply") << hex("02027f000081") << hex("06") << int(Command::Finished) << hex("00");
        // A frame starting with 01 carries its length in two bytes, low byte first, so 0200 means
        // 2. Both length bytes go into the sum, which stays 0081.
        QTest::newRow("two-byte length") << hex("0102007f000081") << hex("06") << int(Command::Finished) << hex("00");
        // The sum is one too high, so the host answers 15 instead of 06, leaves the body empty and
        // keeps waiting for the same reply.
        QTest::newRow("wrong sum") << hex("02027f000082") << hex("15") << int(Command::WaitResponse) << QByteArray();
        QTest::newRow("data reply") << hex("020420010203002a") << hex("06") << int(Command::Finished) << hex("010203");
    }
    void replyFinishesTheCommand()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, written);
        QFETCH(int, state);
        QFETCH(QByteArray, body);
        Harness h;
        h.driver.test();
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("0201380039") });
        QVERIFY(h.driver.waitingResponse());
        // The acknowledge alone does not finish a command. It moves it on to waiting for the reply
        // frame.
        h.reply(hex("06"));
        QCOMPARE(int(h.driver.current->state()), int(Command::WaitResponse));
        h.reply(reply);
        QCOMPARE(h.takeSent(), QList<QByteArray> { written });
        QCOMPARE(int(h.driver.current->state()), state);
        QCOMPARE(h.driver.current->responseBody.toHex(), body.toHex());
        // A refused reply costs no new request: the command goes on waiting, and a correct frame
        // finishes it as usual.
        if (state == Command::WaitResponse) {
            // The printer sends the frame again, now whole.
            h.reply(hex("02027f000081"));
            QCOMPARE(h.takeSent(), QList<QByteArray> { hex("06") });
            QCOMPARE(int(h.driver.current->state()), int(Command::Finished));
        }
        // The finished command stays current until the next tick processes it, which is why state
        // and body could be read above.
        h.tick();
        QVERIFY(!h.driver.current);
        QVERIFY(!h.driver.waitingResponse());
    }

    void bytesBeforeTheFrameAreDropped()
    {
        LogCapture log;
        Harness h;
        h.driver.test();
        h.tick();
        h.reply(hex("06"));
        // After the acknowledge these two bytes begin no frame, so they are dropped and logged in
        // hex.
        h.reply(hex("4142"));
        // The wait byte and the first half of the frame arrive together, and the other half comes
        // with the next call. The driver has to skip the one and keep the other until the frame is
        // complete.
        h.reply(hex("0802027f"));
        h.reply(hex("000081"));
        QCOMPARE(int(h.driver.current->state()), int(Command::Finished));
        QCOMPARE(log.count(QStringLiteral("fp Odbaceni znakovi 4142"), QtCriticalMsg), 1);
        QCOMPARE(log.count(QStringLiteral("Stampac poslao 'CEKAJ'")), 1);
    }

    void byteWithoutCommandIsDropped()
    {
        LogCapture log;
        Harness h;
        // An acknowledge with nothing in flight must neither crash nor cause an answer; it leaves
        // a log entry behind.
        h.reply(hex("06"));
        QCOMPARE(log.count(QStringLiteral("Stigao znak bez poslate komande"), QtCriticalMsg), 1);
        QVERIFY(h.takeSent().isEmpty());
    }

    void waitByteKeepsTheTimeout()
    {
        Harness h;
        h.driver.test();
        h.tick();
        h.takeSent();
        h.reply(hex("06"));
        // The wait byte comes at 900 ms of a 1000 ms timeout. If it restarted the timer, the next
        // 101 ms would not be enough for a repeat.
        h.clock.step(900);
        h.reply(hex("08"));
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
        // Exactly 1000 ms have passed now, and that still counts as in time. The repeat comes with
        // the next millisecond.
        h.clock.step(100);
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
        h.clock.step(1);
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("0201380039") });
        // The counter stands at 1 after the first repeat.
        QCOMPARE(h.driver.attempts, 1);
    }

    void otherByteThanAckIsAnError_data()
    {
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<QString>("warning");
        QTest::newRow("NAK") << hex("15") << QStringLiteral("fp Stigao znak NAK, ocekuje se ack");
        QTest::newRow("wait") << hex("08") << QStringLiteral("fp Stigao znak 8, ocekuje se ack");
        // A frame sent in place of the acknowledge is judged by its first byte, so the warning
        // names 2 even though the frame itself is well formed.
        QTest::newRow("a frame") << hex("02027f000081") << QStringLiteral("fp Stigao znak 2, ocekuje se ack");
    }
    void otherByteThanAckIsAnError()
    {
        QFETCH(QByteArray, byte);
        QFETCH(QString, warning);
        LogCapture log;
        Harness h;
        h.driver.test();
        h.tick();
        h.takeSent();
        h.reply(byte);
        QCOMPARE(int(h.driver.current->state()), int(Command::Error));
        QCOMPARE(log.count(warning, QtWarningMsg), 1);
        // Bytes after the refusal are not taken for the answer.
        h.reply(hex("0602027f000081"));
        QCOMPARE(int(h.driver.current->state()), int(Command::Error));
        // A refusal does not lead to an immediate repeat. The request goes out again only after
        // the normal timeout, here at 500 + 501 = 1001 ms.
        h.clock.step(500);
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
        h.clock.step(501);
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { hex("0201380039") });
        // The repeated request is answered normally, after which no trace of the earlier refusal
        // is left in lastError.
        answer(h);
        QVERIFY(!h.driver.current);
        QVERIFY(h.driver.lastError().isEmpty());
    }

    void retryLimitGivesUp_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("name");
        // A test may be repeated five times, which makes six writes. The commands of a receipt are
        // not repeated, because a lost answer does not tell whether the printer has already
        // carried them out.
        QTest::newRow("test, five repeats") << false << 6 << QStringLiteral("Test (uzmi stanje racuna)");
        // The receipt's first command cancels what the printer may hold open.
        QTest::newRow("first command of a receipt, no repeat") << true << 1 << QStringLiteral("Otkazi racun");
    }
    void retryLimitGivesUp()
    {
        QFETCH(bool, receipt);
        QFETCH(int, writes);
        QFETCH(QString, name);
        LogCapture log;
        Harness h;
        FPReceipt bill;
        bill.id = 4;
        bill.sales = { sale(5, 1, 2) };
        bill.payments = { payment(0, 2) };
        QSignalSpy failed(&bill, &FPReceipt::failed);
        if (receipt)
            h.driver.printReceipt(&bill);
        else
            h.driver.test();
        h.tick();
        const QList<QByteArray> first = h.takeSent();
        QCOMPARE(first.size(), 1);
        QList<QByteArray> repeated;
        // Eight rounds are more than the five repeats allowed, so the loop also shows that the
        // driver stops writing after giving up.
        for (int i = 0; i < 8; ++i) {
            h.clock.step(1000);
            h.tick();
            QVERIFY(h.takeSent().isEmpty());
            // Together with the 1000 ms above this makes 1001 ms for the test command and 10001 ms
            // for the receipt, each one past the timeout of its command.
            h.clock.step(receipt ? 9001 : 1);
            h.tick();
            repeated.append(h.takeSent());
        }
        // The list holds the repeats alone, so the first write is added before comparing.
        QCOMPARE(repeated.size() + 1, writes);
        // A repeat has to be the same bytes as the first write.
        for (const QByteArray &again : qAsConst(repeated))
            QCOMPARE(again, first.first());
        QCOMPARE(log.count(QStringLiteral("fp Prekidam stampu jer nema odgovora na komandu %1 iz %2 pokusaja")
                               .arg(name)
                               .arg(writes),
                           QtCriticalMsg),
                 1);
        QCOMPARE(failed.count(), receipt ? 1 : 0);
        // Giving up also drops the commands behind the failed one, so nothing of the broken
        // receipt is sent later.
        QCOMPARE(h.driver.queueSize(), 0);
        QVERIFY(!h.driver.current);
        QVERIFY(!h.driver.waitingResponse());
    }

    void commandOfEachOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("name");
        const auto item = [](int id, const QString &name, int group, double price) {
            return Operation([=](HCPBest &fp) { fp.setItem(FPItem { id, price, group, name }); });
        };
        // The data hold the article number in four bytes, low byte first, eight bytes ff, the name
        // with a closing 00, the tax group and the price in cents. The group sits in the upper
        // half of its byte, so group 1 is 10, and 1.25 becomes 125, or 7d.
        QTest::newRow("article") << item(7, QStringLiteral("Mleko"), 1, 1.25) << 0x0C
                                 << hex("07000000"
                                        "ffffffffffffffff"
                                        "4d6c656b6f00"
                                        "10"
                                        "7d000000")
                                 << 1000 << 0 << QStringLiteral("Programiranje artikla 7 Mleko");
        // The first 30 characters end with the blank after the single i. The blanks are trimmed
        // after the cut, so 29 bytes are sent. The command's name for the log keeps the full text.
        const QString forty = QStringLiteral("Cokoladno mleko sa lesnikom i vanilom 1l");
        QTest::newRow("long name cut to 30 bytes")
            << item(1, forty, 0, 10) << 0x0C
            << hex("01000000ffffffffffffffff") + forty.left(30).trimmed().toUtf8() + hex("0000e8030000") << 1000 << 0
            << QStringLiteral("Programiranje artikla 1 ") + forty;
        QTest::newRow("blanks around the name dropped")
            << item(2, QStringLiteral(" Hleb   "), 2, 0.5) << 0x0C
            << hex("02000000ffffffffffffffff") + QByteArray("Hleb") + hex("002032000000") << 1000 << 0
            << QStringLiteral("Programiranje artikla 2  Hleb   ");
        // The last letter takes two bytes in UTF-8, which makes 31 bytes in all. Cutting at 30
        // would leave half a letter, so the whole letter goes and 29 bytes remain.
        const QString split = QString(29, QLatin1Char('a')) + QStringLiteral("č");
        QTest::newRow("a letter at the cut is left out whole")
            << item(3, split, 0, 1) << 0x0C
            << hex("03000000ffffffffffffffff") + QByteArray(29, 'a') + hex("000064000000") << 1000 << 0
            << QStringLiteral("Programiranje artikla 3 ") + split;
        // Only article number and quantity in thousandths are sent: 1.5 becomes 1500, or dc05 low
        // byte first. The price and the two arguments after it leave no trace in the data, so the
        // article has to be programmed with its price beforehand.
        QTest::newRow("sale") << Operation([](HCPBest &fp) { fp.registerSale(5, 1.5, 9.99, 1, 10); }) << 0x30
                              << hex("05000000dc050000") << 10000 << 0 << QStringLiteral("Prodaja artikla");
        // Half a thousandth is rounded up to 1 rather than lost. The number 300 shows the byte
        // order: 2c01 is 012c in hex.
        QTest::newRow("sale quantity rounded")
            << Operation([](HCPBest &fp) { fp.registerSale(300, 0.0005, 1); }) << 0x30 << hex("2c01000001000000")
            << 10000 << 0 << QStringLiteral("Prodaja artikla");
        // The amount is sent in cents, 12.50 as 1250 or e204, followed by the printer's own
        // payment code. Type 3 maps to 02, type 4 to 03, and types 0 and 2 both to 01.
        QTest::newRow("card payment") << Operation([](HCPBest &fp) { fp.registerPayment(12.5, 3); }) << 0x33
                                      << hex("e204000002") << 10000 << 0 << QStringLiteral("Placanje");
        QTest::newRow("cash payment") << Operation([](HCPBest &fp) { fp.registerPayment(12.5, 0); }) << 0x33
                                      << hex("e204000001") << 10000 << 0 << QStringLiteral("Placanje");
        // 29.5 cents are rounded up to 30, which is 1e in hex.
        QTest::newRow("transfer payment") << Operation([](HCPBest &fp) { fp.registerPayment(0.295, 4); }) << 0x33
                                          << hex("1e00000003") << 10000 << 0 << QStringLiteral("Placanje");
        QTest::newRow("check payment") << Operation([](HCPBest &fp) { fp.registerPayment(1, 2); }) << 0x33
                                       << hex("6400000001") << 10000 << 0 << QStringLiteral("Placanje");
        // Time is sent as milliseconds since the start of 2000 in eight bytes, low byte first. One
        // second after that start gives 1000, or e803.
        QTest::newRow("clock") << Operation([](HCPBest &fp) {
            Clock::setNow(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)));
            fp.setDateTime();
        }) << 0x01 << hex("e803000000000000")
                               << 1000 << 0 << QStringLiteral("Postavljanje datuma i vremena");
        const QDateTime from(QDate(2000, 1, 1), QTime(0, 0, 2));
        const QDateTime to(QDate(2000, 1, 2), QTime(0, 0));
        // The start is 2 s after the beginning of 2000, so 2000 or d007. The end is one day,
        // 86400000 ms, which is 05265c00 in hex and reads 005c2605 low byte first.
        const QByteArray period = hex("d007000000000000"
                                      "005c260500000000");
        QTest::newRow("report by date") << Operation([=](HCPBest &fp) { fp.sumReportByDate(from, to); }) << 0x5A
                                        << period << 10000 << 0 << QStringLiteral("Periodicni izvjestaj po datumu");
        QTest::newRow("detail report by date is the same")
            << Operation([=](HCPBest &fp) { fp.detailReportByDate(from, to); }) << 0x5A << period << 10000 << 0
            << QStringLiteral("Periodicni izvjestaj po datumu");
        QTest::newRow("test") << Operation([](HCPBest &fp) { fp.test(); }) << 0x38 << QByteArray() << 1000 << 5
                              << QStringLiteral("Test (uzmi stanje racuna)");
        QTest::newRow("connection") << Operation([](HCPBest &fp) { fp.printConfig(); }) << 0x70 << hex("00") << 1000
                                    << 5 << QStringLiteral("Test veze");
        QTest::newRow("tax rates") << Operation([](HCPBest &fp) { fp.getTaxRates(); }) << 0x20 << QByteArray() << 1000
                                   << 5 << QStringLiteral("Citanje poreskih stopa");
        QTest::newRow("operator") << Operation([](HCPBest &fp) { fp.getUser(3); }) << 0x24 << QByteArray() << 1000 << 0
                                  << QStringLiteral("Citanje kasira 3");
        QTest::newRow("daily report") << Operation([](HCPBest &fp) { fp.zReport(); }) << 0x58 << QByteArray() << 10000
                                      << 0 << QStringLiteral("Dnevni izvjestaj");
        QTest::newRow("x report") << Operation([](HCPBest &fp) { fp.xReport(); }) << 0x59 << QByteArray() << 10000 << 0
                                  << QStringLiteral("Presjek stanja");
        QTest::newRow("x report info is the same") << Operation([](HCPBest &fp) { fp.xReportInfo(); }) << 0x59
                                                   << QByteArray() << 10000 << 0 << QStringLiteral("Presjek stanja");
        QTest::newRow("delete articles") << Operation([](HCPBest &fp) { fp.deleteAllItems(); }) << 0x0E << QByteArray()
                                         << 10000 << 0 << QStringLiteral("Brisanje svih artikala");
        // Cancelling uses the sale code 30 with article number 255 and a quantity of 1.000.
        // Anything that counts commands by code has to count the cancel among the sales.
        QTest::newRow("cancel receipt") << Operation([](HCPBest &fp) { fp.cancelReceipt(); }) << 0x30
                                        << hex("ff000000e8030000") << 10000 << 0 << QStringLiteral("Otkazi racun");
        QTest::newRow("text") << Operation([](HCPBest &fp) { fp.printText(QStringLiteral("Hvala š")); }) << 0x1A
                              << hex("00ff") + QStringLiteral("Hvala š").toUtf8() << 10000 << 0
                              << QStringLiteral("Stampaj tekst");
        // Code and data go through unchanged. The name shows the code in decimal, 65 for 41 in
        // hex.
        QTest::newRow("manual") << Operation([](HCPBest &fp) { fp.writeManualCommand(0x41, hex("0102")); }) << 0x41
                                << hex("0102") << 1000 << 5 << QStringLiteral("Rucna komanda 65");
    }
    void commandOfEachOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(int, timeout);
        QFETCH(int, retries);
        QFETCH(QString, name);
        Harness h;
        operation(h.driver);
        QCOMPARE(h.driver.queueSize(), 1);
        // The command is inspected before the first tick, while it is still in the queue. The tick
        // below then shows that header and body end up in one correct frame.
        Command *cmd = last(h.driver);
        QVERIFY(cmd);
        QCOMPARE(cmd->requestHeader.toHex(), QByteArray(1, char(code)).toHex());
        QCOMPARE(cmd->requestBody.toHex(), data.toHex());
        QCOMPARE(cmd->timeout, timeout);
        QCOMPARE(cmd->maxRetries, retries);
        QCOMPARE(cmd->name(), name);
        h.tick();
        QCOMPARE(h.takeSent(), QList<QByteArray> { HCPBest::frame(char(code), data) });
    }

    void operationsWithoutCommand()
    {
        Harness h;
        h.driver.lastReceiptCopy();
        h.driver.deposit(10);
        h.driver.openDrawer();
        h.driver.sumReportByNumber(1, 2);
        h.driver.detailReportByNumber(1, 2);
        h.driver.displayFPSale(sale(1, 1, 1), 1);
        h.driver.clearDisplay();
        h.driver.openReceipt();
        h.driver.closeReceipt();
        h.driver.setTaxRates();
        // Reading an article back needs no command on this model, so it queues nothing either.
        h.driver.getItem(12);
        QCOMPARE(h.driver.queueSize(), 0);
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
    }

    // The operations the model lacks say so instead of doing nothing without a word.
    void operationsWithoutCommandAreRefused_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("lastError");
        const QString refused = QStringLiteral("fp Komanda nije podrzana za ovaj model fiskalnog stampaca (%1)");
        // The key is the method name that the warning has to mention; it also serves as the name
        // of the data row.
        const QList<QPair<QString, Operation>> missing = {
            { QStringLiteral("lastReceiptCopy"), [](HCPBest &fp) { fp.lastReceiptCopy(); } },
            { QStringLiteral("deposit"), [](HCPBest &fp) { fp.deposit(10); } },
            { QStringLiteral("openDrawer"), [](HCPBest &fp) { fp.openDrawer(); } },
            { QStringLiteral("sumReportByNumber"), [](HCPBest &fp) { fp.sumReportByNumber(1, 2); } },
            { QStringLiteral("detailReportByNumber"), [](HCPBest &fp) { fp.detailReportByNumber(1, 2); } },
            { QStringLiteral("displayFPSale"), [](HCPBest &fp) { fp.displayFPSale(sale(1, 1, 1), 1); } },
            { QStringLiteral("clearDisplay"), [](HCPBest &fp) { fp.clearDisplay(); } },
            { QStringLiteral("openReceipt"), [](HCPBest &fp) { fp.openReceipt(); } },
            { QStringLiteral("closeReceipt"), [](HCPBest &fp) { fp.closeReceipt(); } },
        };
        for (const auto &one : missing)
            QTest::newRow(qPrintable(one.first)) << one.second << refused.arg(one.first) << QString();
        // This operation reports through lastError and not through the refusal warning, so its
        // warning column is empty and the log check is skipped for it.
        QTest::newRow("setTaxRates") << Operation([](HCPBest &fp) { fp.setTaxRates(); }) << QString()
                                     << QStringLiteral("Komanda nije implementirana za ovaj model stampaca");
    }
    void operationsWithoutCommandAreRefused()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, warning);
        QFETCH(QString, lastError);
        LogCapture log;
        Harness h;
        operation(h.driver);
        if (!warning.isEmpty())
            QCOMPARE(log.count(warning, QtWarningMsg), 1);
        QCOMPARE(h.driver.lastError(), lastError);
        QCOMPARE(h.driver.queueSize(), 0);
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
    }

    void taxRates_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<double>>("rates");
        // Each rate takes two bytes, low byte first, in hundredths of a percent: 0807 is 0708 in
        // hex, so 1800 or 18 %, and 2c01 is 300 or 3 %.
        QTest::newRow("five rates") << hex("08072c010000000000000000") << QList<double> { 18, 3, 0, 0, 0 };
        // A missing byte is read as 0. The lone e8 therefore gives 232, or 2.32 %, and the model
        // still receives five rates.
        QTest::newRow("short body") << hex("0807e8") << QList<double> { 18, 2.32, 0, 0, 0 };
        QTest::newRow("empty body") << QByteArray() << QList<double> { 0, 0, 0, 0, 0 };
    }
    void taxRates()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<double>, rates);
        Harness h;
        h.driver.getTaxRates();
        h.tick();
        h.reply(hex("06"));
        h.reply(HcpFrames::reply(0x20, body));
        h.tick();
        QCOMPARE(h.driver.taxModel->taxList(), rates);
    }

    void unhandledReplyIsLogged()
    {
        LogCapture log;
        Harness h;
        h.driver.test();
        h.tick();
        h.reply(hex("06"));
        // The test command expects a status reply, but here it gets its own code with two data
        // bytes. The driver logs this and still finishes the command, so the queue cannot get
        // stuck on it.
        h.reply(HcpFrames::reply(0x38, hex("0102")));
        h.tick();
        QCOMPARE(log.count(QStringLiteral("Komanda nema obradjen odgovor"), QtCriticalMsg), 1);
        QVERIFY(!h.driver.current);
    }

    void dailyReportIsAnnounced()
    {
        Harness h;
        QSignalSpy z(&h.driver, &FiscalPrinter::zReportCompleted);
        h.driver.zReport();
        h.tick();
        answer(h);
        QCOMPARE(z.count(), 1);
        // The status reply carries no turnover, so the amount announced is 0. The day is given as
        // a number made of year, month and day, taken from the harness clock.
        QCOMPARE(z.first().at(0).toDouble(), 0.0);
        QCOMPARE(z.first().at(1).toInt(), h.clock.now().date().toString(QStringLiteral("yyyyMMdd")).toInt());
    }

    void articleCheckProgramsIt_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("programmed");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("programmed") << 0 << true << QString();
        // The error text is looked up by code and follows the number. A code without a text, such
        // as 250 below, still appears with its number and a general wording.
        QTest::newRow("refused") << 27 << false << QStringLiteral("27 - Šifra postoji.");
        QTest::newRow("unknown code") << 250 << false << QStringLiteral("250 (nepoznata greska)");
    }
    void articleCheckProgramsIt()
    {
        QFETCH(int, error);
        QFETCH(bool, programmed);
        QFETCH(QString, lastError);
        // Tax and article tables have to be in place before verifyItem, because the command takes
        // its tax group through the article's tax record. The article's own number 1 differs from
        // its fiscal number 7, which shows which of the two is sent.
        ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
        TaxModel::one->setMap({ { 1, fromJson<Tax>({ { "id", 1 }, { "percent", 21 }, { "tax_group", 1 } }) } });
        ServiceOwner::install(ItemModel::one, new ItemModel(), ServiceOwner::Table);
        ItemModel::one->setMap(
            { { 1,
                fromJson<Item>(
                    { { "id", 1 }, { "name", "Mleko" }, { "fiscal_id", 7 }, { "price", 1.25 }, { "tax_id", 1 } }) } });
        Harness h;
        QSignalSpy verified(&h.driver, &FiscalPrinter::itemVerified);
        QSignalSpy failed(&h.driver, &FiscalPrinter::itemFailed);
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.driver.verifyItem(ItemModel::one->at(0));
        // Read back without a command: the printer has no such article as far as the driver knows.
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
        // The first tick handled the read back that needs no command. This second one sends the
        // programming command.
        h.tick();
        QCOMPARE(h.takeSent(),
                 QList<QByteArray> { HCPBest::frame(0x0C, hex("07000000ffffffffffffffff4d6c656b6f00107d000000")) });
        answer(h, uchar(error));
        QCOMPARE(verified.count(), programmed ? 1 : 0);
        QCOMPARE(failed.count(), programmed ? 0 : 1);
        // The first announced error is compared, not the current one, so a later change of
        // lastError does not matter here.
        if (!programmed)
            QCOMPARE(errors.first().first().toString(), lastError);
        // Whether accepted or refused, the article must leave the list, or it would be programmed
        // again.
        QVERIFY(h.driver.itemsToProgram.isEmpty());
        // The tables are shared by the whole process, so they are cleared again for the tests that
        // follow.
        ServiceOwner::resetTables();
    }

    // The receipt ends on the status reply to its last command, with no number from the printer.
    void receiptCompletesOnItsLastReply_data()
    {
        QTest::addColumn<QList<FPSale>>("sales");
        QTest::addColumn<QList<FPPayment>>("payments");
        QTest::addColumn<QList<QByteArray>>("bodies");
        // First the cancel of a receipt left open, answered that none is.
        const QByteArray cancel = hex("ff000000e8030000");
        QTest::newRow("two sales and a payment")
            << QList<FPSale> { sale(5, 1.5, 2), sale(6, 1, 3) } << QList<FPPayment> { payment(0, 10) }
            << QList<QByteArray> { cancel, hex("05000000dc050000"), hex("06000000e8030000"), hex("e803000001") };
        // Article 9 has the price 0, and no sale is sent for it. The payment of 0 is sent all the
        // same, as the rest in cash.
        QTest::newRow("a line of 0 is left out")
            << QList<FPSale> { sale(5, 1, 2), sale(9, 1, 0) } << QList<FPPayment> { payment(3, 2), payment(0, 0) }
            << QList<QByteArray> { cancel, hex("05000000e8030000"), hex("c800000002"), hex("0000000001") };
    }
    void receiptCompletesOnItsLastReply()
    {
        QFETCH(QList<FPSale>, sales);
        QFETCH(QList<FPPayment>, payments);
        QFETCH(QList<QByteArray>, bodies);
        Harness h;
        FPReceipt receipt;
        receipt.id = 11;
        receipt.sales = sales;
        receipt.payments = payments;
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        h.driver.printReceipt(&receipt);
        h.tick();
        // One command is in flight after the tick, so the queue holds the remaining ones. The
        // whole receipt is queued at once, not piece by piece.
        QCOMPARE(h.driver.queueSize(), bodies.size() - 1);
        for (int i = 0; i < bodies.size(); ++i) {
            const QList<QByteArray> sent = h.takeSent();
            QCOMPARE(sent.size(), 1);
            // Start, length and code are the first three bytes and the sum the last two. A payment
            // frame of 10 bytes thus leaves its 5 data bytes.
            QCOMPARE(sent.first().mid(3, sent.first().size() - 5).toHex(), bodies.at(i).toHex());
            QCOMPARE(completed.count(), 0);
            // The first answer says that no receipt was open to cancel. For the cancel this error
            // counts as success, and the receipt goes on.
            QVERIFY(answer(h, i == 0 ? HCPBest::NoReceiptOpen : 0));
            QCOMPARE(failed.count(), 0);
        }
        QCOMPARE(completed.count(), 1);
        QCOMPARE(failed.count(), 0);
        // This printer returns no receipt number, so -1 marks a receipt as printed without one,
        // while 0 is the value of a receipt that did not print.
        QCOMPARE(receipt.fiscalId(), -1);
        // Later replies belong to other work: the receipt stays completed once.
        h.driver.test();
        h.tick();
        answer(h);
        QCOMPARE(completed.count(), 1);
        QVERIFY(!h.driver.currentReceipt);
    }

    // A lost answer to any command of a receipt never prints it twice. Once a payment may have reached the
    // printer the receipt is kept as possibly printed, and nothing else prints, until the operator answers
    // from the printer's journal; before that it failed plainly. The next receipt cancels whatever the
    // printer still holds open, so it prints alone.
    void lostAnswerNeverPrintsTwice_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("unresolved");
        QTest::addColumn<bool>("printed");
        // The count runs over commands with the same code. As the cancel shares code 30 with the
        // sales, it is the first, and the two sales are the second and third.
        QTest::newRow("cancel, carried out") << 0x30 << 1 << true << false << false;
        QTest::newRow("first sale, carried out") << 0x30 << 2 << true << false << false;
        QTest::newRow("last sale, never arrived") << 0x30 << 3 << false << false << false;
        // The first payment covers 2.00 of 5.00, so the receipt is still open in the printer. The
        // driver cannot tell this from a lost answer alone and has to treat it as possibly
        // printed.
        QTest::newRow("first payment, carried out") << 0x33 << 1 << true << true << false;
        QTest::newRow("last payment, carried out") << 0x33 << 2 << true << true << true;
        // For the driver this looks the same as the row above, since in both no answer comes. Only
        // the journal, here the operator's choice, tells them apart.
        QTest::newRow("last payment, never arrived") << 0x33 << 2 << false << true << false;
    }
    void lostAnswerNeverPrintsTwice()
    {
        QFETCH(int, code);
        QFETCH(int, nth);
        QFETCH(bool, carriedOut);
        QFETCH(bool, unresolved);
        QFETCH(bool, printed);
        Harness h;
        FakeHcp fake;
        // The simulated printer needs prices of its own in cents, because a sale command carries
        // just article and quantity.
        fake.prices = { { 5, 200 }, { 6, 300 } };
        fake.loseCode = code;
        fake.loseNth = nth;
        fake.loseCarriedOut = carriedOut;
        ScriptedPrompt prompt;
        // First the operator closes the question without an answer, then reads the journal.
        prompt.choose(0).choose(printed ? 2 : 1);
        // Passes frames between driver and simulated printer until the condition holds, for at
        // most 400 rounds so that a stuck receipt ends in a failed check and not in an endless
        // loop.
        const auto run = [&](const std::function<bool()> &done) {
            for (int i = 0; i < 400 && !done(); ++i) {
                h.tick();
                // The tests call tick directly, so pending Qt events, which the operator's
                // question may depend on, have to be processed here.
                QCoreApplication::processEvents();
                const QList<QByteArray> frames = h.takeSent();
                // Time moves on only when the driver had nothing to send. A lost answer thus runs
                // into its timeout, while normal traffic takes no time.
                if (frames.isEmpty())
                    h.clock.step(1000);
                for (const QByteArray &frame : frames)
                    for (const auto &out : fake.feed(frame))
                        h.reply(out.bytes);
            }
        };
        const auto bill = [](FPReceipt &receipt, uint id) {
            receipt.id = id;
            receipt.sales = { sale(5, 1, 2), sale(6, 1, 3) };
            receipt.payments = { payment(0, 2), payment(3, 3) };
        };
        FPReceipt first;
        bill(first, 7);
        QSignalSpy firstFailed(&first, &FPReceipt::failed);
        QSignalSpy resolved(&h.driver, &FiscalPrinter::receiptResolved);
        h.driver.printReceipt(&first);
        run([&]() { return firstFailed.count() > 0; });
        QCOMPARE(firstFailed.count(), 1);
        // The receipt reports failed in either case. This flag separates a plain failure from one
        // where the paper may already be out.
        QCOMPARE(first.unresolved, unresolved);
        QCOMPARE(h.driver.unresolvedReceipts(), unresolved ? QList<uint> { 7 } : QList<uint>());
        // The state of the printer is checked before the second receipt starts: one receipt is
        // finished only if the last payment was carried out.
        QCOMPARE(fake.printed.size(), printed ? 1 : 0);

        FPReceipt second;
        bill(second, 8);
        QSignalSpy secondCompleted(&second, &FPReceipt::completed);
        int printedWhenResolved = -1;
        // Keeps the number of printed receipts at the moment of the operator's answer. Checked at
        // the end of the test, the count could not show whether the second receipt had waited.
        connect(&h.driver, &FiscalPrinter::receiptResolved, this, [&]() { printedWhenResolved = fake.printed.size(); });
        h.driver.printReceipt(&second);
        run([&]() { return secondCompleted.count() > 0; });
        QCOMPARE(secondCompleted.count(), 1);
        if (unresolved) {
            // The question came twice: once closed without an answer and once decided.
            QCOMPARE(prompt.asked(), 2);
            QCOMPARE(prompt.questions().last().kind, Prompt::Choice);
            QVERIFY(prompt.questions().last().label.contains(QStringLiteral("dokumenta 7")));
            QCOMPARE(resolved.count(), 1);
            QCOMPARE(resolved.first().at(0).toUInt(), 7u);
            // The value follows the receipt number convention: -1 for printed without a number, 0
            // for not printed.
            QCOMPARE(resolved.first().at(1).toInt(), printed ? -1 : 0);
            // Nothing printed before the answer.
            QCOMPARE(printedWhenResolved, printed ? 1 : 0);
        } else {
            QCOMPARE(prompt.asked(), 0);
            QCOMPARE(resolved.count(), 0);
        }
        // Each receipt printed once and alone.
        QCOMPARE(fake.printed.size(), printed ? 2 : 1);
        for (const auto &receipt : qAsConst(fake.printed))
            QCOMPARE(receipt.second, qint64(500));
        QVERIFY(!fake.receiptOpen);
        QVERIFY(h.driver.unresolvedReceipts().isEmpty());
    }

    // The first payment refused with an error: the printer has not closed the receipt, which fails plainly.
    void refusedPaymentIsNotPossiblyPrinted()
    {
        Harness h;
        FakeHcp fake;
        // The simulated printer answers the payment command with error 61. An answer did arrive
        // here, unlike in the lost cases, so the outcome is known and no question to the operator
        // is needed.
        fake.errors.insert(0x33, 61);
        FPReceipt receipt;
        receipt.id = 9;
        receipt.sales = { sale(5, 1, 2) };
        receipt.payments = { payment(0, 2) };
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        h.driver.printReceipt(&receipt);
        for (int i = 0; i < 50 && failed.isEmpty(); ++i) {
            h.tick();
            for (const QByteArray &frame : h.takeSent())
                for (const auto &out : fake.feed(frame))
                    h.reply(out.bytes);
        }
        QCOMPARE(failed.count(), 1);
        QCOMPARE(receipt.error, QStringLiteral("61 - Nema dovoljno novca u kasi"));
        QVERIFY(!receipt.unresolved);
        QVERIFY(h.driver.unresolvedReceipts().isEmpty());
    }

    void errorReplyFailsTheReceipt()
    {
        Harness h;
        FPReceipt receipt;
        receipt.id = 12;
        receipt.sales = { sale(5, 1, 2), sale(6, 1, 3) };
        receipt.payments = { payment(0, 5) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        h.driver.printReceipt(&receipt);
        h.tick();
        h.takeSent();
        // The cancel succeeds with error 0 this time, which is accepted just like the answer that
        // no receipt was open.
        QVERIFY(answer(h));
        h.takeSent();
        // Error 36 hits the first sale while the second sale and the payment are still queued.
        // Both have to go, or the printer would receive the rest of a receipt that has already
        // failed.
        QVERIFY(answer(h, 36));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(receipt.error, QStringLiteral("36 - Cena je premala."));
        // Still 0 and not -1, since nothing was printed.
        QCOMPARE(receipt.fiscalId(), 0);
        QCOMPARE(h.driver.queueSize(), 0);
        QVERIFY(!h.driver.current);
        // The payment never went out.
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
    }

    void statusRowsAndErrorTexts()
    {
        HCPBest fp;
        QCOMPARE(fp.statusNames.keys(), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        QCOMPARE(fp.statusNames.value(7), QStringLiteral("Reklamna poruka"));
        QCOMPARE(fp.errorTexts.size(), 65);
        QCOMPARE(fp.errorTexts.value(27), QStringLiteral("Šifra postoji."));
        QCOMPARE(fp.errorTexts.value(229), QStringLiteral("Mora se izvršiti reset."));
        // The 30 is the limit in bytes at which article names are cut when they are programmed.
        QCOMPARE(fp.itemSize(), 30);
        QCOMPARE(fp.displaySize(), 16);
    }
};

// Creates the application object before the tests run; the event processing in the lost answer
// test relies on it.
QTEST_MAIN(TestHcpBest)
#include "tst_hcpbest.moc"
