/*
 * Drives the shared base of the fiscal printer drivers through a fake driver that lists the calls
 * reaching it instead of talking to a device. A test builds its own FakeFiscalPrinter, sets the
 * fake's public fields where the case needs them, calls a base method, then compares properties,
 * signals, captured log lines or the recorded calls list. Slots ending in _data supply the rows,
 * and Qt Test runs the slot of the same name once for each row. Receipt tests set currentReceipt
 * first, because the outcome is applied to that receipt. Log and error texts are compared
 * literally, so rewording a message in the base also means changing it here.
 */
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "fakefiscalprinter.h"
#include "io/command.h"
#include "logcapture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The lastError text left by a base operation that the driver does not provide. Several tests
// compare against it, so it has to match the base's wording letter for letter.
const QString notImplemented = QStringLiteral("Komanda nije implementirana za ovaj model stampaca");

// Builds a sale line with its arguments in the order in which the fake records registerSale, so
// sale(4, 2, 9.99, 0.5, 10) is expected back as "registerSale(4,2,9.99,0.5,10)". Leaving out the
// last two gives a line without a discount.
FPSale sale(int item, double quantity, double price, double discountPrice = 0, double discountPercent = 0)
{
    FPSale line;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.discountPrice = discountPrice;
    line.discountPercent = discountPercent;
    return line;
}

// Works for a type that has a default constructor and loadJsonObject. The record is allocated on
// the heap and returned as a bare pointer, so whoever receives it takes charge of it.
template<typename T> T *fromJson(const QJsonObject &object)
{
    auto *record = new T();
    record->loadJsonObject(object);
    return record;
}

} // namespace

// The base every fiscal printer driver builds on, driven through a driver that has no printer.
class TestFiscalPrinter : public QObject
{
    Q_OBJECT

private slots:
    // A fresh printer has to be idle, without a receipt and with an empty tax model. Changing one
    // of these numbers changes how a printer behaves when nothing has been configured.
    void defaults()
    {
        FakeFiscalPrinter printer;
        QCOMPARE(printer.receiptTimeout(), 60000);
        QCOMPARE(printer.confirmTimeout(), 20000);
        QCOMPARE(printer.textSize(), 30);
        QCOMPARE(printer.itemSize(), 26);
        QCOMPARE(printer.itemCount(), 20000);
        QCOMPARE(printer.displaySize(), 20);
        QCOMPARE(printer.lastReceiptId(), 1);
        QCOMPARE(printer.discountFormat(), 1);
        QVERIFY(printer.verifyItems() && printer.printEmpty() && printer.canChangePrice());
        QVERIFY(!printer.busy() && !printer.paused() && !printer.confirm() && !printer.waitingResponse());
        // The casts give both sides the type of the field, as QCOMPARE expects its two arguments
        // to match.
        QCOMPARE(printer.command.timeout, quint16(1000));
        QCOMPARE(printer.currentCommand.retries, quint16(5));
        QCOMPARE(printer.taxModel->rowCount(), 0);
        QVERIFY(!printer.currentReceipt);
        // Drivers are joined to their ports through the byte-stream interface.
        QVERIFY(qobject_cast<IODevice *>(&printer));
    }

    void setterAnnouncesChangesOnly()
    {
        FakeFiscalPrinter printer;
        QSignalSpy changed(&printer, &FiscalPrinter::itemSizeChanged);
        // setProperty returns true only for a declared property that took the value, so this also
        // shows that itemSize can be written by name. The plain setter then repeats 32, and the
        // single signal must come from the first write.
        QVERIFY(printer.setProperty("itemSize", 32));
        printer.setItemSize(32);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 32);
        QCOMPARE(printer.itemSize(), 32);
    }

    void lastErrorCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("known") << 12 << "12 - Nema papira";
        QTest::newRow("unknown") << 77 << "77 (nepoznata greska)";
        QTest::newRow("negative unknown") << -3 << "-3 (nepoznata greska)";
        QTest::newRow("0 clears") << 0 << "";
    }
    void lastErrorCode()
    {
        QFETCH(int, code);
        QFETCH(QString, lastError);
        FakeFiscalPrinter printer;
        // Only code 12 has a text, so it becomes "12 - Nema papira", while 77 and -3 fall back to
        // the number with "(nepoznata greska)".
        printer.errorTexts.insert(12, QStringLiteral("Nema papira"));
        // An earlier error is needed for the row with code 0: the empty result then proves that
        // the code cleared it, not that it was empty from the start.
        printer.setLastError(QStringLiteral("ranije"));
        printer.setLastErrorCode(code);
        QCOMPARE(printer.lastError(), lastError);
    }

    void repeatedErrorIsAnnouncedOnce()
    {
        FakeFiscalPrinter printer;
        QSignalSpy changed(&printer, &FiscalPrinter::lastErrorChanged);
        QSignalSpy repeated(&printer, &FiscalPrinter::lastErrorRepeted);
        QSignalSpy error(&printer, &FiscalPrinter::error);
        LogCapture log;
        printer.setLastError(QStringLiteral("Nema papira"));
        // The same text again is not a change: lastErrorRepeted is emitted in place of
        // lastErrorChanged, while error is emitted both times and so reaches 2.
        printer.setLastError(QStringLiteral("Nema papira"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(repeated.count(), 1);
        QCOMPARE(repeated.at(0).at(0).toString(), QStringLiteral("Nema papira"));
        QCOMPARE(error.count(), 2);
        // The first occurrence is logged as critical and the repeat as a warning, with the same
        // text. Nothing stands before "Greska" because no command is running; the next test shows
        // the text with a command name.
        QCOMPARE(log.count(QStringLiteral("\" Greska: \" \"Nema papira\""), QtCriticalMsg), 1);
        QCOMPARE(log.count(QStringLiteral("\" Greska: \" \"Nema papira\""), QtWarningMsg), 1);

        // An empty text clears the error without an error signal.
        printer.setLastError(QString());
        // Clearing counts as a change, from 1 to 2, but error stays at the 2 of the calls above.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(error.count(), 2);
        QVERIFY(printer.lastError().isEmpty());
    }

    void errorNamesTheCurrentCommand()
    {
        FakeFiscalPrinter printer;
        Command running;
        running.setName(QStringLiteral("Z izvjestaj"));
        // The printer only points at the command, whose name then leads the logged text.
        printer.current = &running;
        LogCapture log;
        printer.setLastError(QStringLiteral("Nema papira"));
        QVERIFY(log.contains(QStringLiteral("\"Z izvjestaj Greska: \" \"Nema papira\""), QtCriticalMsg));
        // Locals are destroyed in reverse order, so the command goes before the printer. Resetting
        // the pointer keeps the printer from holding a dead command while it is destroyed.
        printer.current = nullptr;
    }

    void headerOfLineBreaksIsRefused()
    {
        FakeFiscalPrinter printer;
        // A valid header is stored first, so that the refusal can be seen to leave it alone. The
        // spy is created after this call and counts only what the refused header causes.
        printer.setHeader(QStringLiteral("Prodavnica\nPodgorica"));
        QSignalSpy changed(&printer, &FiscalPrinter::headerChanged);
        LogCapture log;
        printer.setHeader(QStringLiteral("\n\n"));
        QVERIFY(log.contains(QStringLiteral("Header ne moze biti prazan"), QtCriticalMsg));
        QCOMPARE(printer.header(), QStringLiteral("Prodavnica\nPodgorica"));
        QCOMPARE(changed.count(), 0);
    }

    void headerIsStoredThenSent()
    {
        FakeFiscalPrinter printer;
        QSignalSpy changed(&printer, &FiscalPrinter::headerChanged);
        // The empty line in the middle is part of the header and must survive; only a header made
        // of nothing but line breaks is refused.
        printer.setHeader(QStringLiteral("Prodavnica\n\nPodgorica"));
        QCOMPARE(printer.header(), QStringLiteral("Prodavnica\n\nPodgorica"));
        QCOMPARE(changed.count(), 1);
        // The base has no header command: the header stays, the error says so.
        QCOMPARE(printer.lastError(), notImplemented);
        // With the error cleared, sending the same header again would bring the error back. It
        // stays empty, so an unchanged header is neither announced nor sent.
        printer.setLastError(QString());
        printer.setHeader(QStringLiteral("Prodavnica\n\nPodgorica"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(printer.lastError().isEmpty());
    }

    void footerWithoutFooterCommand()
    {
        FakeFiscalPrinter printer;
        QSignalSpy changed(&printer, &FiscalPrinter::footerChanged);
        LogCapture log;
        // The text is stored and announced first, then the base's sendFooter puts its own message
        // in the footer. That gives two changes from one call, and the message is what remains.
        printer.setFooter(QStringLiteral("Hvala"));
        QCOMPARE(printer.footer(), QStringLiteral("Komanda sendFooter nije implementirana"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Hvala"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("Komanda sendFooter nije implementirana"));
        QVERIFY(log.contains(QStringLiteral("Komanda sendFooter nije implementirana"), QtWarningMsg));
    }

    void operationsTheModelLacks_data()
    {
        QTest::addColumn<QString>("call");
        // Each entry is both the row name and the name of the slot to invoke, so these have to be
        // slots that can be called without arguments.
        for (const char *call : { "getFiscalModuleNumber", "getSerialNumber", "getVatNumber", "getPayments",
                                  "setTaxRates", "getHeader", "getFooter" })
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void operationsTheModelLacks()
    {
        QFETCH(QString, call);
        FakeFiscalPrinter printer;
        QSignalSpy error(&printer, &FiscalPrinter::error);
        // invokeMethod returns false for a name it cannot call, so a misspelt or removed slot
        // fails here. The printer lives in the calling thread, so the slot runs at once and
        // lastError can be read on the next line.
        QVERIFY(QMetaObject::invokeMethod(&printer, call.toLatin1().constData()));
        QCOMPARE(printer.lastError(), notImplemented);
        QCOMPARE(error.count(), 1);
    }

    void operationsWithArgumentsTheModelLacks()
    {
        FakeFiscalPrinter printer;
        printer.setTaxRate(1, 21);
        QCOMPARE(printer.lastError(), notImplemented);
        // All three calls leave the same text. Without clearing it in between, the error of the
        // first call would satisfy the checks of the other two.
        printer.setLastError(QString());
        printer.printKlen(QDateTime::currentDateTime(), QDateTime::currentDateTime());
        QCOMPARE(printer.lastError(), notImplemented);
        printer.setLastError(QString());
        printer.writeKlenCommand(QStringLiteral("R"));
        QCOMPARE(printer.lastError(), notImplemented);
    }

    void logoKeepsTheLastError()
    {
        FakeFiscalPrinter printer;
        // Unlike the other operations a model may lack, setLogo reports only to the log, so an
        // error that was already there has to stay.
        printer.setLastError(QStringLiteral("ranije"));
        LogCapture log;
        printer.setLogo();
        QCOMPARE(printer.lastError(), QStringLiteral("ranije"));
        QVERIFY(log.contains(QStringLiteral("Komanda nije podrzana za ovaj model fiskalnog stampaca"), QtWarningMsg));
    }

    void registerFPSale_data()
    {
        // A custom type can be a data column only when it is declared as a Qt metatype, so FPSale
        // has to stay declared for this table to compile.
        QTest::addColumn<FPSale>("sale");
        QTest::addColumn<QStringList>("calls");
        // Lines worth nothing are skipped: 0 × 2.5 is 0, and 2 × 1 = 2 is taken to 0 by a
        // discountPrice of 2.
        QTest::newRow("total 0.000") << sale(3, 0, 2.5) << QStringList();
        QTest::newRow("discounted to 0") << sale(3, 2, 1, 2) << QStringList();
        QTest::newRow("total 0.01") << sale(3, 1, 0.01) << QStringList { "registerSale(3,1,0.01,0,0)" };
        QTest::newRow("every field passed")
            << sale(4, 2, 9.99, 0.5, 10) << QStringList { "registerSale(4,2,9.99,0.5,10)" };
        // A return has a negative total, -1 × 3 = -3, and is registered. Only zero is skipped, so
        // the test for it must not become "zero or less".
        QTest::newRow("a return") << sale(5, -1, 3) << QStringList { "registerSale(5,-1,3,0,0)" };
    }
    void registerFPSale()
    {
        QFETCH(FPSale, sale);
        QFETCH(QStringList, calls);
        FakeFiscalPrinter printer;
        LogCapture log;
        printer.registerFPSale(sale);
        QCOMPARE(printer.calls, calls);
        // Checks both directions: the warning has to appear when the line is skipped and must be
        // absent when it is registered.
        QCOMPARE(log.contains(QStringLiteral("Iznos stavke 0, stavka se ne fiskalizuje "), QtWarningMsg),
                 calls.isEmpty());
    }

    void registerFPPayment()
    {
        FakeFiscalPrinter printer;
        FPPayment card;
        card.type = 3;
        card.received = 12.5;
        // The amount goes first and the type second, so received 12.5 with type 3 is recorded as
        // (12.5,3).
        printer.registerFPPayment(card);
        QCOMPARE(printer.calls, QStringList { "registerPayment(12.5,3)" });
    }

    void prependLastCommand_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("empty") << QList<int>() << QList<int>();
        QTest::newRow("one command") << QList<int> { 48 } << QList<int> { 48 };
        // Only the last command moves, to the front, and the others keep their order: 48, 49, 50
        // becomes 50, 48, 49. An empty list and a single command stay as they are.
        QTest::newRow("three commands") << QList<int> { 48, 49, 50 } << QList<int> { 50, 48, 49 };
    }
    void prependLastCommand()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, after);
        FakeFiscalPrinter printer;
        for (int code : codes) {
            // The printer's own command serves as a template. The list stores a copy on append, so
            // changing the code in the next round leaves earlier entries alone.
            printer.command.code = quint32(code);
            printer.commands.append(printer.command);
        }
        printer.prependLastCommand();
        QList<int> result;
        for (const FiscalPrinterCommand &command : qAsConst(printer.commands))
            result.append(int(command.code));
        QCOMPARE(result, after);
    }

    void fpItemOfACatalogueItem_data()
    {
        QTest::addColumn<QString>("fiscalName");
        QTest::addColumn<int>("taxId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("taxGroup");
        // The test sets itemSize to 20, and "Kafa espresso sa mli" is exactly the first 20
        // characters, spaces included.
        QTest::newRow("long name is cut") << "Kafa espresso sa mlijekom i secerom" << 2 << "Kafa espresso sa mli" << 1;
        QTest::newRow("short name") << "Sok" << 1 << "Sok" << 0;
        // With an empty fiscal name the item's ordinary name, "Caj", is used.
        QTest::newRow("no fiscal name") << "" << 2 << "Caj" << 1;
        // Tax 9 is not in the list, and the article then gets group 0, which is also the group of
        // tax 1.
        QTest::newRow("no tax") << "Voda" << 9 << "Voda" << 0;
    }
    void fpItemOfACatalogueItem()
    {
        QFETCH(QString, fiscalName);
        QFETCH(int, taxId);
        QFETCH(QString, name);
        QFETCH(int, taxGroup);
        // The catalogue and the tax list without a database.
        ServiceOwner::install(ItemModel::one, new ItemModel(), ServiceOwner::Table);
        ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
        // Tax 1 belongs to group 0 and tax 2 to group 1, so a result that returned the tax id
        // instead of its group would fail.
        TaxModel::one->setMap({ { 1, fromJson<Tax>({ { "id", 1 }, { "percent", 21 }, { "tax_group", 0 } }) },
                                { 2, fromJson<Tax>({ { "id", 2 }, { "percent", 7 }, { "tax_group", 1 } }) } });
        Item item;
        item.loadJsonObject({ { "id", 5 },
                              { "name", "Caj" },
                              { "fiscal_name", fiscalName },
                              { "fiscal_id", 310 },
                              { "price", 1.8 },
                              { "tax_id", taxId } });
        FakeFiscalPrinter printer;
        printer.setItemSize(20);
        const FPItem article = printer.fpItem(&item);
        // The article is numbered by fiscal_id, 310, and not by the catalogue id, 5.
        QCOMPARE(article.id, 310);
        QCOMPARE(article.name, name);
        QCOMPARE(article.price, 1.8);
        QCOMPARE(article.taxGroup, taxGroup);
        // A null item has to give an empty article, so callers may pass the result of a failed
        // lookup.
        QVERIFY(printer.fpItem(nullptr).isEmpty());
        // The models were installed for the whole process; resetting them keeps this catalogue out
        // of the tests that follow.
        ServiceOwner::resetTables();
    }

    void busyAnnouncesWorkAndReady()
    {
        FakeFiscalPrinter printer;
        QSignalSpy working(&printer, &FiscalPrinter::working);
        QSignalSpy ready(&printer, &FiscalPrinter::ready);
        QSignalSpy busy(&printer, &FiscalPrinter::busyChanged);
        printer.setBusy(true);
        // Setting the same state again must stay silent: two real changes give one working, one
        // ready and two busyChanged.
        printer.setBusy(true);
        printer.setBusy(false);
        QCOMPARE(working.count(), 1);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(busy.count(), 2);
    }

    void statusRows()
    {
        FakeFiscalPrinter printer;
        printer.defineStatus(2, QStringLiteral("Papir"), 1);
        printer.defineStatus(1, QStringLiteral("Fiskalizovan"), true);
        // Defining an existing status replaces its value, 1 by 0, without adding a row. The keys
        // come out in ascending order although 2 was defined first.
        printer.defineStatus(2, QStringLiteral("Papir"), 0);
        QCOMPARE(printer.statusValues.keys(), (QList<int> { 1, 2 }));
        QCOMPARE(printer.statusValues.value(2).toInt(), 0);
        printer.clearStatusValues();
        QCOMPARE(printer.statusNames.value(1), QStringLiteral("Fiskalizovan"));
        QVERIFY(!printer.statusValues.value(1).isValid());
        // Clearing empties the values but keeps the rows and their names. The size is checked too,
        // because looking up an absent key would also give an invalid value.
        QCOMPARE(printer.statusValues.size(), 2);
    }

    void zReportReachesTheClosures()
    {
        FakeFiscalPrinter printer;
        printer.zTotal = 1234.5;
        printer.zNumber = 3;
        QSignalSpy z(&printer, &FiscalPrinter::zReportCompleted);
        QSignalSpy x(&printer, &FiscalPrinter::xReportCompleted);
        LogCapture log;
        // The fake supplies the total and the number, and the base passes both on in
        // zReportCompleted, total first, and writes them to the log.
        printer.zReport();
        QCOMPARE(z.count(), 1);
        QCOMPARE(z.at(0).at(0).toDouble(), 1234.5);
        QCOMPARE(z.at(0).at(1).toInt(), 3);
        QVERIFY(log.contains(QStringLiteral("Z izvjestaj 3 ukupno 1234.5"), QtInfoMsg));
        printer.xTotal = 80.25;
        // The X report signal is read for its total only, taken from xTotal, so the 1234.5 of the
        // Z report must not turn up in it.
        printer.xReportInfo();
        QCOMPARE(x.count(), 1);
        QCOMPARE(x.at(0).at(0).toDouble(), 80.25);
    }

    void completedReceiptTakesTheReceiptNumber()
    {
        FakeFiscalPrinter printer;
        printer.nextReceiptId = 125;
        FPReceipt receipt;
        receipt.id = 8;
        // Both flags are raised beforehand, so finding them lowered afterwards proves that
        // completion reset them.
        receipt.setQueued(true);
        receipt.setPrinting(true);
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        printer.currentReceipt = &receipt;
        printer.loadReceipt(&receipt);
        // The outcome may arrive through the event loop, so the check keeps processing events and
        // goes on as soon as the signal is there; 60 seconds is only the limit.
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QCOMPARE(failed.count(), 0);
        // The 125 reported by the driver goes to the receipt and to the printer's lastReceiptId,
        // while the receipt's own id, 8, is what loadReceipt was called with.
        QCOMPARE(receipt.fiscalId(), 125);
        QCOMPARE(printer.lastReceiptId(), 125);
        QVERIFY(!receipt.isQueued() && !receipt.isPrinting());
        QVERIFY(!printer.currentReceipt);
        QCOMPARE(printer.calls, QStringList { "loadReceipt(8)" });
    }

    void failedReceiptHasNoFiscalId()
    {
        FakeFiscalPrinter printer;
        printer.failReceipts = true;
        FPReceipt receipt;
        receipt.id = 9;
        // A number left from an earlier attempt must not survive a failure, so 4 has to turn into
        // 0.
        receipt.setFiscalId(4);
        receipt.setQueued(true);
        receipt.setPrinting(true);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        printer.currentReceipt = &receipt;
        LogCapture log;
        printer.loadReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(receipt.fiscalId(), 0);
        QVERIFY(!receipt.isQueued() && !receipt.isPrinting());
        QVERIFY(log.contains(QStringLiteral("Racun nije odstampan 9"), QtCriticalMsg));
    }

    void nonFiscalReceiptKeepsItsFiscalId()
    {
        FakeFiscalPrinter printer;
        FPReceipt receipt;
        receipt.fiscal = false;
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        printer.currentReceipt = &receipt;
        // If completion copied the last number to a non-fiscal receipt, 50 would show up in its
        // fiscalId.
        printer.setLastReceiptId(50);
        printer.completeReceipt(true);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), 0);
    }

    void completionWithoutReceiptOnlyLogs()
    {
        FakeFiscalPrinter printer;
        LogCapture log;
        // With no current receipt, both outcomes must get by without one and leave only a warning
        // that says "BEZ DOKUMENTA".
        printer.completeReceipt(true);
        printer.completeReceipt(false);
        QVERIFY(log.contains(QStringLiteral("Odstampan racun blok BEZ DOKUMENTA"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Racun BEZ DOKUMENTA nije odstampan "), QtWarningMsg));
    }

    void receiptWaitsForTheWorker()
    {
        // Before the thread starts a receipt is queued; the worker's first tick takes it up.
        FakeFiscalPrinter printer;
        FPReceipt receipt;
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        // No worker is running, so the call has to return with the receipt parked in receiptQueue,
        // neither failed nor reported as an error.
        printer.printReceipt(&receipt);
        QCOMPARE(failed.count(), 0);
        QVERIFY(printer.lastError().isEmpty());
        QVERIFY(receipt.isQueued());
        QCOMPARE(printer.receiptQueue, QList<FPReceipt *> { &receipt });
    }

    void cancelAllFailsTheReceiptAndEmptiesTheQueues()
    {
        FakeFiscalPrinter printer;
        FPReceipt receipt;
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        printer.currentReceipt = &receipt;
        printer.commands.append(FiscalPrinterCommand());
        printer.commands.append(FiscalPrinterCommand());
        // This goes to a different queue from the two entries above. cancelAll empties both, and
        // its message counts them together: 2 + 1 = 3.
        printer.queue(new Command());
        printer.setWaitingResponse(true);
        printer.setLastError(QStringLiteral("Nema odgovora"));
        LogCapture log;
        printer.cancelAll();
        QVERIFY(log.contains(QStringLiteral("Stampa prekinuta obrisano  3 naredbi"), QtWarningMsg));
        QCOMPARE(failed.count(), 1);
        QVERIFY(printer.commands.isEmpty());
        QCOMPARE(printer.queueSize(), 0);
        QVERIFY(!printer.waitingResponse());
        QVERIFY(printer.lastError().isEmpty());
    }

    void articleMemory()
    {
        FakeFiscalPrinter printer;
        FPItem article;
        article.id = 7;
        article.name = QStringLiteral("Sok");
        article.price = 2;
        printer.setItem(article);
        printer.getItem(7);
        // The printer never received article 8, yet the request still goes to the driver and is
        // recorded.
        printer.getItem(8);
        QCOMPARE(printer.calls, (QStringList { "setItem(7)", "getItem(7)", "getItem(8)" }));
        QCOMPARE(printer.memory.value(7).name, QStringLiteral("Sok"));
        // From here the fake turns articles down, and a refused one must not be left in its
        // memory.
        printer.refuseItems = true;
        article.id = 9;
        printer.setItem(article);
        QVERIFY(!printer.memory.contains(9));
    }

    void taxRatesReachTheModel()
    {
        FakeFiscalPrinter printer;
        printer.taxRates = { 21, 7, 0 };
        printer.getTaxRates();
        // A rate of 0 is a rate like the others and gets a row, so three rates give three rows.
        QCOMPARE(printer.taxModel->rowCount(), 3);
        // A QObject's children move to another thread along with it. Without a parent the model
        // stays where it was created when the printer moves to its own thread, and the service
        // form shows this model in a table.
        QVERIFY(!printer.taxModel->parent());
    }

    void translate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The length is given because the one-argument constructor stops at the first zero byte: 4
        // letters, the zero and 7 more letters make 12.
        QTest::newRow("up to the zero byte") << QByteArray("Kafa\0ostatak", 12) << "Kafa";
        QTest::newRow("no zero byte") << QByteArray("Čaj") << "Čaj";
        QTest::newRow("zero first") << QByteArray("\0Kafa", 5) << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void translate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        FakeFiscalPrinter printer;
        QCOMPARE(printer.translate(bytes), text);
        // Given a QString, translate goes the other way, from text to bytes, and adds no zero byte
        // at the end.
        QCOMPARE(printer.translate(QStringLiteral("Čaj")), QByteArray("Čaj"));
    }

    void ticketTextIsCollected()
    {
        FakeFiscalPrinter printer;
        // Opening a ticket has to discard text left from an earlier one, so "staro" must not
        // appear in the result.
        printer.ticketText = QStringLiteral("staro");
        printer.openTicket();
        printer.printTicketText(QStringLiteral("Dokument: 4"));
        printer.printTicketText(QStringLiteral("----"));
        LogCapture log;
        printer.closeTicket();
        // Each printed line gets a carriage return and a line feed, and closing the ticket logs
        // the text but does not clear it.
        QCOMPARE(printer.ticketText, QStringLiteral("Dokument: 4\r\n----\r\n"));
        QVERIFY(log.contains(QStringLiteral("Pripremljen nefiskalni blok\r\nDokument: 4\r\n----\r\n"), QtDebugMsg));
    }

    void slotsCallableByName()
    {
        FakeFiscalPrinter printer;
        // Default arguments make shorter forms of a slot callable by name, and the recorded calls
        // show what they fill in: (0,0) for the payment and no discount for the sale. Removing a
        // default would break callers that use the short form, without a compile error.
        QVERIFY(QMetaObject::invokeMethod(&printer, "registerPayment"));
        QVERIFY(
            QMetaObject::invokeMethod(&printer, "registerSale", Q_ARG(int, 2), Q_ARG(double, 1), Q_ARG(double, 3.5)));
        QVERIFY(QMetaObject::invokeMethod(&printer, "displayFPSale", Q_ARG(FPSale, sale(1, 1, 2))));
        QCOMPARE(printer.calls,
                 (QStringList { "registerPayment(0,0)", "registerSale(2,1,3.5,0,0)", "displayFPSale(,0)" }));
    }
};

// Runs under a QCoreApplication: the event loop is needed for the receipt tests, but no display
// is.
QTEST_GUILESS_MAIN(TestFiscalPrinter)
#include "tst_fiscalprinter.moc"
