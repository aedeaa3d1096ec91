/*
 * Calls PrinterWork directly on a fake printer and checks which waiting work a single step() takes
 * up, then what cancelAll() drops and what it keeps. The tests fill the printer's queues and maps
 * themselves and read the outcome from the recorded calls, the busy flag, the signals and what is
 * left in the queues.
 */
#include "catalogue/item.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "fakefiscalprinter.h"
#include "fiscal/printerwork.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each tick's step on its own, in its order of precedence, and dropping all work at once.
class TestPrinterWork : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row as well, so each one starts with a new TaxModel.
    void init() { ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table); }
    void cleanup() { ServiceOwner::resetTables(); }

    void step_data()
    {
        QTest::addColumn<bool>("unresolved");
        QTest::addColumn<bool>("toRead");
        QTest::addColumn<bool>("toProgram");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("commandQueued");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("busy");
        // The base cannot ask its printer: the receipt counts as printed without a known number at once.
        QTest::addColumn<int>("resolved");
        // The printer is set busy before the step, so false here means that the step itself
        // cleared the flag.
        QTest::newRow("nothing: idle") << false << false << false << false << false << QString() << false << 0;
        QTest::newRow("a receipt: taken up") << false << false << false << true << false << "test()" << true << 0;
        // From here each row keeps the work of the row before and adds one kind, which must go
        // ahead of all the others.
        QTest::newRow("an article to program before the receipt")
            << false << false << true << true << false << "setItem(3)" << true << 0;
        QTest::newRow("an article to read before one to program")
            << false << true << true << true << false << "getItem(5)" << true << 0;
        QTest::newRow("an unresolved receipt before everything")
            << true << true << true << true << false << QString() << true << 1;
        // The queued command holds back even the unresolved receipt, so resolved stays 0 and the
        // printer stays busy.
        QTest::newRow("a command still queued: nothing new")
            << true << true << true << true << true << QString() << true << 0;
    }
    void step()
    {
        QFETCH(bool, unresolved);
        QFETCH(bool, toRead);
        QFETCH(bool, toProgram);
        QFETCH(bool, receipt);
        QFETCH(bool, commandQueued);
        QFETCH(QString, call);
        QFETCH(bool, busy);
        QFETCH(int, resolved);
        QTemporaryDir dir;
        FakeFiscalPrinter printer;
        // The directory is declared before the printer, so it is removed only after the printer is
        // destroyed.
        printer.setReceiptStateFile(dir.filePath(QStringLiteral("fp.state")));
        printer.answerReceipts = false;
        printer.setBusy(true);
        Item article;
        article.loadJsonObject({ { "id", 1 }, { "name", "Kafa" }, { "fiscal_id", 3 }, { "price", 1.20 } });
        FPReceipt ticket;
        ticket.id = 2;
        ticket.fiscal = false;
        if (unresolved)
            printer.addUnresolved(9, 0);
        // The article's own fiscal_id is 3, so the expected getItem(5) shows that the number comes
        // from the map's key.
        if (toRead)
            printer.itemsToRead.insert(5, &article);
        if (toProgram)
            printer.itemsToProgram.insert(3, &article);
        if (receipt)
            printer.printReceipt(&ticket);
        if (commandQueued)
            printer.commands.append(FiscalPrinterCommand());
        // Drops whatever the preparation recorded, so that the first entry checked below comes
        // from the step.
        printer.calls.clear();
        QSignalSpy answers(&printer, &FiscalPrinter::receiptResolved);
        PrinterWork work(printer);
        work.step();
        // value(0) gives an empty string when nothing was recorded, which is what the rows without
        // a call expect.
        QCOMPARE(printer.calls.value(0), call);
        QCOMPARE(printer.busy(), busy);
        QCOMPARE(answers.count(), resolved);
        // The article and the ticket are declared after the printer and are destroyed before it,
        // so their pointers must not stay in its containers.
        printer.itemsToRead.clear();
        printer.itemsToProgram.clear();
        printer.currentReceipt = nullptr;
        printer.receiptQueue.clear();
    }

    void cancelAllKeepsTheWaitingReceipts()
    {
        FakeFiscalPrinter printer;
        printer.answerReceipts = false;
        FPReceipt printing;
        printing.id = 1;
        printing.fiscal = false;
        FPReceipt waiting;
        waiting.id = 2;
        waiting.fiscal = false;
        printer.printReceipt(&printing);
        printer.printReceipt(&waiting);
        PrinterWork work(printer);
        // Moves the first receipt from the queue to currentReceipt and leaves the second waiting,
        // so cancelAll() meets one of each.
        work.step();
        QCOMPARE(printer.currentReceipt, &printing);
        Item article;
        printer.itemsToRead.insert(5, &article);
        printer.commands.append(FiscalPrinterCommand());
        printer.setWaitingResponse(true);
        QSignalSpy failed(&printing, &FPReceipt::failed);
        QSignalSpy itemFailed(&printer, &FiscalPrinter::itemFailed);
        work.cancelAll();
        // The receipt in progress and the article to read each report their failure once, while
        // the waiting receipt stays queued.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(itemFailed.count(), 1);
        QVERIFY(printer.commands.isEmpty() && printer.itemsToRead.isEmpty() && !printer.waitingResponse());
        QCOMPARE(printer.receiptQueue, QList<FPReceipt *> { &waiting });
        // The waiting receipt is destroyed before the printer, so its pointer is taken out first.
        printer.receiptQueue.clear();
    }
};

QTEST_MAIN(TestPrinterWork)
#include "tst_printerwork.moc"
