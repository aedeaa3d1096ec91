#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "driverharness.h"
#include "fakequorion.h"
#include "fiscal/drivers/quorion.h"
#include "io/protocols/bisync.h"
#include "logcapture.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using Harness = DriverHarness<QUORION>;
using Operation = std::function<void(QUORION &)>;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QList<QByteArray> queued(const QUORION &fp)
{
    QList<QByteArray> list;
    for (const FiscalPrinterCommand &command : fp.commands)
        list.append(command.data);
    return list;
}

FPSale sale(int item, double quantity, double price)
{
    FPSale line;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.name = QStringLiteral("Sok");
    return line;
}

FPPayment payment(int type, double received, double change = 0)
{
    FPPayment pay;
    pay.type = type;
    pay.received = received;
    pay.change = change;
    return pay;
}

template<typename T> T *fromJson(const QJsonObject &object)
{
    auto *record = new T();
    record->loadJsonObject(object);
    return record;
}

// Sends the head command and answers it with the payloads, the status reply last.
void exchange(Harness &h, const QList<QByteArray> &payloads)
{
    h.tick();
    for (const QByteArray &payload : payloads)
        h.reply(QuorionFrames::frame(payload));
}

} // namespace

Q_DECLARE_METATYPE(Operation)

// The Quorion driver without its thread, with its real framing child: the channel, the replies and the commands of
// each operation.
class TestQuorion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.printer.debug=true")); }

    void framesOnTheWire()
    {
        Harness h;
        h.driver.ack();
        QCOMPARE(h.takeSent(),
                 QList<QByteArray> { hex("100206100342"
                                         "3f") });
        h.driver.test();
        h.tick();
        QCOMPARE(h.takeSent(),
                 QList<QByteArray> { hex("10024630100"
                                         "3c433") });
        QVERIFY(h.driver.waitingResponse());
    }

    void repeatsAndGivesUp_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("timeout");
        QTest::newRow("no repeat") << 0 << 10000;
        QTest::newRow("one repeat") << 1 << 2000;
    }
    void repeatsAndGivesUp()
    {
        QFETCH(int, retries);
        QFETCH(int, timeout);
        LogCapture log;
        Harness h;
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.driver.appendCommand("F3;1;1", ushort(retries), ushort(timeout));
        h.driver.appendCommand("F1;4", 0);
        QCOMPARE(h.driver.commands.last().timeout, quint16(2000));
        h.tick();
        int writes = h.takeSent().size();
        for (int i = 0; i <= retries; ++i) {
            h.clock.step(timeout - 1);
            h.tick();
            // The next command waits while one is in flight.
            QVERIFY(h.takeSent().isEmpty());
            h.clock.step(1);
            h.tick();
            writes += h.takeSent().size();
        }
        QCOMPARE(writes, retries + 1);
        if (retries > 0)
            QCOMPARE(log.count(QStringLiteral("Fiskalni nije odgovorio na komandu, pokusaj 2"), QtWarningMsg), 1);
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Fiskalni stampac ne odgovara na komande"));
        QVERIFY(h.driver.commands.isEmpty());
        QVERIFY(!h.driver.waitingResponse());
    }

    // cancelAll (a receipt's time-out) ends the request on the wire: its frame is not written again.
    void cancelledCommandIsNotRepeated()
    {
        Harness h;
        auto *engine = h.driver.findChild<RequestEngine *>();
        QVERIFY(engine);
        h.driver.appendCommand("F3;1;1", 3, 2000);
        h.tick();
        QCOMPARE(h.takeSent().size(), 1);
        QVERIFY(engine->isBusy());
        h.driver.cancelAll();
        QVERIFY(!engine->isBusy());
        h.clock.step(2001);
        engine->poll();
        h.tick();
        QVERIFY(h.takeSent().isEmpty());
    }

    void printerRefusesTheFrame()
    {
        LogCapture log;
        Harness h;
        h.driver.test();
        h.tick();
        h.takeSent();
        h.reply(hex("1015"));
        QCOMPARE(log.count(QStringLiteral("FP nije razumio komandu (CRC)"), QtCriticalMsg), 1);
        QVERIFY(h.driver.waitingResponse());
        // A frame cut off by garbage and one with a bad CRC are dropped; the whole reply ends the command.
        QByteArray bad = QuorionFrames::frame(QuorionFrames::status());
        bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 1);
        h.reply(hex("100206") + bad);
        QVERIFY(h.driver.waitingResponse());
        h.reply(QuorionFrames::frame(QuorionFrames::status()));
        QVERIFY(!h.driver.waitingResponse());
    }

    void keyCodes_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("expected");
        QUORION fp;
        QTest::newRow("three with three decimals") << fp.keyPress(3.0, 3) << QStringLiteral(";51");
        QTest::newRow("whole zero") << fp.keyPress(0) << QStringLiteral(";48");
        QTest::newRow("decimal point") << fp.keyPress(12.5, 3) << QStringLiteral(";49;50;29;53");
        QTest::newRow("two decimals by default") << fp.keyPress(1.25) << QStringLiteral(";49;29;50;53");
        QTest::newRow("text") << fp.keyPress(QStringLiteral("A1")) << QStringLiteral(";65;49");
        QTest::newRow("beyond Latin-1") << fp.keyPress(QStringLiteral("ž")) << QStringLiteral(";0");
    }
    void keyCodes()
    {
        QFETCH(QString, codes);
        QFETCH(QString, expected);
        QCOMPARE(codes, expected);
    }

    void commandsOfEachOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QList<QByteArray>>("expected");
        const auto row
            = [](const char *name, Operation op, QList<QByteArray> expected) { QTest::newRow(name) << op << expected; };
        row("deposit", [](QUORION &fp) { fp.deposit(12.5); }, { "U5;1;49;50;53;48;902" });
        row("withdrawal", [](QUORION &fp) { fp.deposit(-3); }, { "U5;1;51;48;48;901" });
        row("operator 9",
            [](QUORION &fp) {
                fp.setUser(FPUser { 9, {}, {}, QStringLiteral("Ana") });
            },
            { "F2;8;2;;\"Ana\"" });
        row("operator 8",
            [](QUORION &fp) {
                fp.setUser(FPUser { 8, {}, {}, QStringLiteral("Ana") });
            },
            { "F2;8;1;;\"Ana\"" });
        row("bar code", [](QUORION &fp) { fp.printBarCode(QStringLiteral("567")); }, { "F1;7;0000000000567;3456" });
        row("display line 5 is line 2", [](QUORION &fp) { fp.displayLine(QStringLiteral("Hvala"), 5); },
            { "F1;6;2;2;\"Hvala\"" });
        row("display cut to its width",
            [](QUORION &fp) {
                fp.setDisplaySize(4);
                fp.displayLine(QStringLiteral("Hvala"), 0);
            },
            { "F1;6;2;1;\"Hval\"" });
        row("sale with a discount", [](QUORION &fp) { fp.registerSale(5, 2, 10, 4); },
            { "U5;1;50;2;53;10000", "F2;6;;1;\"Popust\";2000;;46" });
        row("sale with a surcharge", [](QUORION &fp) { fp.registerSale(7, 1.5, 10, -3); },
            { "U5;1;49;29;53;2;55;10000", "F2;6;;2;\"Dodatak\";2000;;46" });
        row("sale of item 0", [](QUORION &fp) { fp.registerSale(0, 1, 1); }, {});
        row("discount on a line without amount left out", [](QUORION &fp) { fp.registerSale(5, 1, 0, 2); },
            { "U5;1;49;2;53;10000" });
        row("article",
            [](QUORION &fp) {
                fp.setItem(FPItem { 7, 1.25, 1, QStringLiteral("Mleko") });
            },
            { "U10000;7;\"Mleko\";;2;;;1,25" });
        row("article read-out merges first", [](QUORION &fp) { fp.getItem(12); }, { "CPM", "D10000;12" });
        row("article read-out after a merge",
            [](QUORION &fp) {
                fp.itemsMerged = true;
                fp.getItem(12);
            },
            { "D10000;12" });
        row("card payment", [](QUORION &fp) { fp.registerPayment(30, 3); }, { "F2;2;30,00;3" });
        row("payment of the rest", [](QUORION &fp) { fp.registerPayment(0, 0); }, { "F2;2;;1" });
        row("unknown payment type", [](QUORION &fp) { fp.registerPayment(5, 9); }, { "F2;2;5,00;0" });
        row("daily report", [](QUORION &fp) { fp.zReport(); }, { "F0;3", "RSx0000001", "F3;1;0" });
        row("x report", [](QUORION &fp) { fp.xReport(); }, { "F0;3", "RSx0000001", "F3;1;1" });
        row("report by date",
            [](QUORION &fp) {
                fp.sumReportByDate(QDateTime(QDate(2026, 3, 1), QTime()), QDateTime(QDate(2026, 3, 31), QTime()));
            },
            { "F3;2;260301;260331" });
        row("report by number", [](QUORION &fp) { fp.detailReportByNumber(4, 9); }, { "F3;5;4;9" });
        row("journal read-out",
            [](QUORION &fp) {
                fp.readKlen(QDateTime(QDate(2026, 3, 1), QTime()), QDateTime(QDate(2026, 3, 2), QTime()));
            },
            { "RUz120001001;010326;020326;0;0" });
        row("clock",
            [](QUORION &fp) {
                Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 5)));
                fp.setDateTime();
            },
            { "U5;1;9;48;50;48;51;50;48;50;54;9;48;57;48;53;8" });
        row("ticket",
            [](QUORION &fp) {
                fp.openTicket();
                fp.printTicketText(QStringLiteral("Dobar dan"));
                fp.closeTicket();
            },
            { "F1;1", "F1;3;\"Dobar dan\"", "F1;2" });
        row("tax rates", [](QUORION &fp) { fp.getTaxRates(); },
            { QByteArray("PR\x01\x04\x01\x01\x01", 7), QByteArray("PR\x01\x04\x01\x02\x01", 7),
              QByteArray("PR\x01\x04\x01\x03\x01", 7), QByteArray("PR\x01\x04\x01\x04\x01", 7),
              QByteArray("PR\x01\x04\x01\x05\x01", 7), QByteArray("PR\x01\x04\x01\x06\x01", 7),
              QByteArray("PR\x01\x04\x01\x07\x01", 7), QByteArray("PR\x01\x04\x01\x08\x01", 7) });
        row("no copy of the last receipt", [](QUORION &fp) { fp.lastReceiptCopy(); }, {});
        const auto receipt = [](QList<FPPayment> payments) {
            return Operation([payments](QUORION &fp) {
                FPReceipt r;
                r.id = 567;
                r.user.id = 1;
                r.user.name = QStringLiteral("Ana");
                r.sales = { sale(5, 2, 10), sale(6, 1, 0) };
                r.payments = payments;
                fp.loadReceipt(&r);
            });
        };
        const QList<QByteArray> opening
            = { "F0", "F2;8;2;;\"Ana\"", "F1;7;0000000000567;3456", "F2;1;0", "U5;1;50;2;53;10000" };
        row("receipt, card and cash with change", receipt({ payment(0, 50, 5), payment(3, 30) }),
            opening + QList<QByteArray> { "F2;2;30,00;3", "F2;2;50,00;1" });
        row("receipt, card and cash without change", receipt({ payment(0, 50), payment(3, 30) }),
            opening + QList<QByteArray> { "F2;2;30,00;3", "F2;2;;1" });
        row("receipt, two cash payments summed", receipt({ payment(0, 10, 1), payment(0, 15) }),
            opening + QList<QByteArray> { "F2;2;25,00;1" });
        row("receipt without payments", receipt({}), opening);
    }
    void commandsOfEachOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QList<QByteArray>, expected);
        Harness h;
        operation(h.driver);
        QCOMPARE(queued(h.driver), expected);
    }

    void lastReceiptCopyIsRefused()
    {
        Harness h;
        h.driver.lastReceiptCopy();
        QCOMPARE(h.driver.lastError(),
                 QStringLiteral("Funkcija za štampanje duplikata računa ne postoji za ovaj fiskalni štampač"));
    }

    void statusRows_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("receiptNumber");
        QTest::newRow("15 bytes") << QuorionFrames::status(0, 'R', 300) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 }
                                  << 300;
        QTest::newRow("ACK alone") << hex("06") << QList<int>() << 1;
        QTest::newRow("short keeps the number") << hex("060052") << QList<int> { 1, 2 } << 1;
        QTest::newRow("number too large")
            << QuorionFrames::status(0, 'R', 0x80000000u) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 } << 0;
    }
    void statusRows()
    {
        QFETCH(QByteArray, status);
        QFETCH(QList<int>, rows);
        QFETCH(int, receiptNumber);
        Harness h;
        h.driver.test();
        exchange(h, { status });
        QList<int> filled;
        for (auto it = h.driver.statusValues.constBegin(); it != h.driver.statusValues.constEnd(); ++it) {
            if (it.value().isValid())
                filled.append(it.key());
        }
        QCOMPARE(filled, rows);
        QCOMPARE(h.driver.lastReceiptId(), receiptNumber);
        QVERIFY(!h.driver.waitingResponse());
    }

    void countersOfALongStatus()
    {
        Harness h;
        QByteArray status = QuorionFrames::status(0, 'R', 300);
        status.append(QByteArray(37, ' '));
        status.append("5|120|37|4|0|2|1000|180|0|0|0|0|0|0");
        h.driver.test();
        exchange(h, { status });
        QCOMPARE(h.driver.lastZNumber, 37);
        QCOMPARE(h.driver.amount, 11.8);
        QCOMPARE(h.driver.statusValues.value(51).toInt(), 120);
        QCOMPARE(h.driver.statusNames.value(63), QStringLiteral("Power fail flag"));
    }

    void errorCodeCancelsTheWork_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("log");
        QTest::newRow("known code") << QByteArray("F0") << 4 << QStringLiteral("4 - Invalid Article") << QString();
        QTest::newRow("unknown code") << QByteArray("F0") << 200 << QStringLiteral("200 (nepoznata greska)")
                                      << QString();
        QTest::newRow("deleting articles") << QByteArray("CPX") << 103 << QStringLiteral("103 (nepoznata greska)")
                                           << QStringLiteral("Greska brisanja artikala");
    }
    void errorCodeCancelsTheWork()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QString, log);
        LogCapture capture;
        Harness h;
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.driver.appendCommand(command, 0);
        h.driver.subtotal();
        exchange(h, { QuorionFrames::status(uchar(code)) });
        QCOMPARE(errors.first().first().toString(), error);
        QVERIFY(h.driver.commands.isEmpty());
        if (!log.isEmpty())
            QCOMPARE(capture.count(log, QtCriticalMsg), 1);
    }

    void nakPayloadCancels()
    {
        Harness h;
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        h.driver.test();
        h.driver.subtotal();
        exchange(h, { hex("15") });
        QCOMPARE(errors.first().first().toString(), QStringLiteral(" <- [NAK] - fiskalni nije primio ispravan paket:"));
        QVERIFY(h.driver.commands.isEmpty());
    }

    void dataPacketsAreAcknowledgedAndWait()
    {
        Harness h;
        h.driver.test();
        h.tick();
        h.takeSent();
        h.reply(QuorionFrames::frame("abc"));
        QCOMPARE(h.takeSent(),
                 QList<QByteArray> { hex("100206100342"
                                         "3f") });
        h.reply(QuorionFrames::frame(hex("16")));
        QVERIFY(h.driver.waitingResponse());
        QCOMPARE(h.driver.bufferData, QByteArray("abc\n"));
        h.reply(QuorionFrames::frame(hex("04")));
        QVERIFY(!h.driver.waitingResponse());
        QVERIFY(h.driver.bufferData.isEmpty());
    }

    // The receipt's first command finds a block left open: it is closed or cancelled before the receipt goes on.
    void leftoverBlockFirst_data()
    {
        QTest::addColumn<char>("state");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("open receipt") << 'O' << QByteArray("F2;5;4");
        QTest::newRow("open non-fiscal block") << 'N' << QByteArray("F1;2");
    }
    void leftoverBlockFirst()
    {
        QFETCH(char, state);
        QFETCH(QByteArray, head);
        Harness h;
        FPReceipt receipt;
        receipt.id = 8;
        receipt.user.id = 1;
        receipt.sales = { sale(5, 1, 2) };
        receipt.payments = { payment(0, 2) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        h.driver.printReceipt(&receipt);
        exchange(h, { QuorionFrames::status(0, state, 41) });
        QCOMPARE(queued(h.driver).value(0), head);
        QCOMPARE(queued(h.driver).value(1), QByteArray("F2;8;2;;\"\""));
        // The leftover is closed; the receipt is not done before its payment.
        while (!h.driver.commands.isEmpty() || h.driver.waitingResponse()) {
            QCOMPARE(completed.count(), 0);
            exchange(h, { QuorionFrames::status(0, 'R', 42) });
        }
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), 42);
    }

    void receiptCompletesOnItsLastPayment_data()
    {
        QTest::addColumn<bool>("display");
        QTest::newRow("nothing else queued") << false;
        QTest::newRow("display text queued meanwhile") << true;
    }
    void receiptCompletesOnItsLastPayment()
    {
        QFETCH(bool, display);
        LogCapture log;
        Harness h;
        FPReceipt receipt;
        receipt.id = 9;
        receipt.sales = { sale(5, 1, 2) };
        receipt.payments = { payment(0, 1, 1), payment(1, 1), payment(3, 1) };
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        h.driver.printReceipt(&receipt);
        int payments = 0;
        while (!h.driver.commands.isEmpty() || h.driver.waitingResponse() || payments == 0) {
            const bool payment = !h.driver.commands.isEmpty() && h.driver.commands.first().data.startsWith("F2;2");
            payments += payment ? 1 : 0;
            QCOMPARE(completed.count(), 0);
            if (display && payments == 1)
                h.driver.displayLine(QStringLiteral("Ukupno 3.00"), 0);
            exchange(h, { QuorionFrames::status(0, 'R', 77) });
            if (payments == 3)
                break;
        }
        QCOMPARE(payments, 3);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), 77);
        QCOMPARE(log.count(QStringLiteral("Ima jos placanja prije zakljucenja racuna")), 2);
    }

    void taxRateReadOut()
    {
        Harness h;
        h.driver.taxModel->setTaxList({ 1, 2, 3 });
        h.driver.getTaxRate(2);
        QByteArray data(36, 'x');
        data[5] = 3;
        data[33] = 0x34;
        data[34] = 0x08;
        data[35] = 0x00;
        // The read-out ends with EOT.
        exchange(h, { data, hex("04") });
        QCOMPARE(h.driver.taxModel->taxList(), (QList<double> { 1, 2, 21, 3 }));
        QVERIFY(h.driver.bufferData.isEmpty());
    }

    void systemReportTurnover()
    {
        Harness h;
        QSignalSpy x(&h.driver, &FiscalPrinter::xReportCompleted);
        h.driver.appendCommand("RSx0000001", 0);
        exchange(h, { "1;1;1;1;1;0;0;0;125,50;\n2;2;2\n1;1;1;1;1;0;0;0;7,25", QuorionFrames::status() });
        QCOMPARE(x.count(), 2);
        QCOMPARE(x.at(0).first().toDouble(), 125.5);
        QCOMPARE(x.at(1).first().toDouble(), 7.25);
    }

    void dailyClosureCounts()
    {
        Harness h;
        QSignalSpy z(&h.driver, &FiscalPrinter::zReportCompleted);
        h.driver.lastZNumber = 36;
        h.driver.amount = 80;
        h.driver.appendCommand("F3;1;0", 0);
        exchange(h, { QuorionFrames::status() });
        QCOMPARE(z.count(), 1);
        QCOMPARE(z.first().at(0).toDouble(), 80.0);
        QCOMPARE(z.first().at(1).toInt(), 37);
    }

    void articleReadOut_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("warnings");
        QTest::newRow("the article") << QByteArray("D10000;12;\"Mleko\";;2;;;1,25") << true << 0;
        QTest::newRow("another article") << QByteArray("D10000;13;\"Mleko\";;2;;;1,25") << false << 1;
        QTest::newRow("no data") << QByteArray() << false << 0;
        QTest::newRow("fields missing") << QByteArray("D10000;12;\"Mleko\"") << false << 0;
    }
    void articleReadOut()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, found);
        QFETCH(int, warnings);
        delete TaxModel::one;
        TaxModel::one = new TaxModel();
        TaxModel::one->setMap({ { 1, fromJson<Tax>({ { "id", 1 }, { "percent", 21 }, { "tax_group", 1 } }) } });
        delete ItemModel::one;
        ItemModel::one = new ItemModel();
        ItemModel::one->setMap(
            { { 1,
                fromJson<Item>(
                    { { "id", 1 }, { "name", "Mleko" }, { "fiscal_id", 12 }, { "price", 1.25 }, { "tax_id", 1 } }) } });
        LogCapture log;
        Harness h;
        h.driver.itemsMerged = true;
        QSignalSpy verified(&h.driver, &FiscalPrinter::itemVerified);
        h.driver.verifyItem(ItemModel::one->at(0));
        h.tick();
        QCOMPARE(h.driver.currentCommand.data, QByteArray("D10000;12"));
        QVERIFY(h.driver.waitingResponse());
        QList<QByteArray> payloads;
        if (!data.isEmpty())
            payloads.append(data);
        payloads.append(QuorionFrames::status());
        exchange(h, payloads);
        QCOMPARE(verified.count(), found ? 1 : 0);
        QCOMPARE(h.driver.itemsToProgram.keys(), found ? QList<int>() : QList<int> { 12 });
        QCOMPARE(log.count(QStringLiteral("Izvrseno citanje jednog"), QtWarningMsg), warnings);
        delete ItemModel::one;
        ItemModel::one = nullptr;
        delete TaxModel::one;
        TaxModel::one = nullptr;
    }

    void articleProgrammedThenMerged()
    {
        Harness h;
        h.driver.setItem(FPItem { 7, 1.25, 1, QStringLiteral("Mleko") });
        exchange(h, { QuorionFrames::status() });
        QVERIFY(!h.driver.itemsMerged);
        QCOMPARE(queued(h.driver), QList<QByteArray> { "CPM" });
        exchange(h, { QuorionFrames::status() });
        QVERIFY(h.driver.itemsMerged);
    }

    void modelsAndRows()
    {
        CR21 cr;
        QCOMPARE(cr.itemSize(), 24);
        QCOMPARE(cr.textSize(), 24);
        QCOMPARE(cr.displaySize(), 12);
        QCOMPARE(cr.itemCount(), 99999);
        QCOMPARE(cr.FiscalPrinter::printBarCode(), 1);
        QPrintFM fm;
        QCOMPARE(fm.itemSize(), 42);
        QCOMPARE(fm.displaySize(), 16);
        QCOMPARE(fm.errorTexts.size(), 118);
        QCOMPARE(fm.errorTexts.value(176), QStringLiteral("Battery to low"));
        QCOMPARE(fm.statusNames.keys(), (QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 18, 35, 46 }));
        QCOMPARE(fm.bisync->objectName(), QStringLiteral("Bisync"));
        QCOMPARE(fm.bisync->property("path").toString(), QStringLiteral("protocol"));
        QSignalSpy version(&fm, &QUORION::versionChanged);
        fm.setVersion(2);
        fm.setVersion(3);
        QCOMPARE(version.count(), 1);
    }
};

QTEST_MAIN(TestQuorion)
#include "tst_quorion.moc"
