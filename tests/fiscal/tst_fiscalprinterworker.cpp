/*
 * Exercises a fiscal printer's worker through fakes, following a receipt from printReceipt, past
 * the checks and the cashier's confirmation, into receiptQueue, then into currentReceipt on a
 * tick, and on to its completed or failed signal. Some tests call start(), wait until workTimer
 * exists and then reach the printer's own thread through inPrinter. Others leave the thread out
 * and call onTimer themselves, or use selfInit so that the timers run on the test's thread and
 * members can be read directly. Dialogs are answered by a scripted prompt and some waits are
 * measured with a clock stepped by hand. The closure model installed before the first test is
 * shared by the whole run.
 */
#include "core/serviceowner.h"
#include "driverharness.h"
#include "fakefiscalprinter.h"
#include "fakeserviceprinter.h"
#include "fiscal/fiscalclosuremodel.h"
#include "logcapture.h"
#include "scriptedprompt.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

// The preview tests rely on two forms of line: an item number with quantity and price is an
// article, while item 0 with quantity and price 0 is plain text. The discount is an amount for the
// whole line, not per piece.
FPSale sale(const QString &name, int item, double quantity, double price, double discountPrice = 0)
{
    FPSale line;
    line.name = name;
    line.item = item;
    line.quantity = quantity;
    line.price = price;
    line.discountPrice = discountPrice;
    return line;
}

// A received amount of 0 is not the same as having no payment: the underpayment test expects it to
// cover whatever is left of the receipt.
FPPayment payment(const QString &name, double received)
{
    FPPayment paid;
    paid.name = name;
    paid.received = received;
    return paid;
}

// A receipt of one line of the amount, paid with the payments.
void fill(FPReceipt *receipt, unsigned id, double amount, const QList<double> &payments, bool fiscal = true)
{
    // The lists are appended to, not replaced, so a receipt should be filled once.
    receipt->id = id;
    receipt->fiscal = fiscal;
    // Quantity 1 makes the price the receipt's total, so a test can weigh its payments directly
    // against the amount it passed.
    receipt->sales.append(sale(QStringLiteral("Artikal"), 1, 1, amount));
    // One payment per entry: { 2, 2.5 } gives two that sum to 4.5, and an empty list leaves the
    // receipt without payments.
    for (double received : payments)
        receipt->payments.append(payment(QStringLiteral("Gotovina"), received));
}

// Runs the function in the printer's thread and waits for it.
template<typename Function> void inPrinter(FiscalPrinter *printer, Function function)
{
    // A blocking queued call to the caller's own thread would deadlock, hence the direct call when
    // the printer was never moved. In the other case the caller is held until the function has
    // returned, which is what makes lambdas capturing locals by reference valid here. The
    // printer's thread must already be running its event loop.
    if (printer->thread() == QThread::currentThread())
        function();
    else
        QMetaObject::invokeMethod(printer, function, Qt::BlockingQueuedConnection);
}

// The list is copied inside the printer's thread, because the driver may be appending to it there
// while a test looks.
QStringList callsOf(FakeFiscalPrinter *printer)
{
    QStringList calls;
    inPrinter(printer, [&]() { calls = printer->calls; });
    return calls;
}

using Operation = std::function<void(FiscalPrinter &)>;

} // namespace

// Test data columns are stored as QVariant, so the list and the function type both have to be
// known to the meta-type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(QList<double>)
Q_DECLARE_METATYPE(Operation)

// The printer's worker: its thread and timers, the receipt queue with its checks and the cashier's
// confirmation, how a receipt ends, the receipt text and the report dialogs.
class TestFiscalPrinterWorker : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test. The instance it installs stays in place
    // between tests, and reportDialogAskedInThePrinterThread fills it with its own row.
    void initTestCase()
    {
        // The days of the printers without a database.
        ServiceOwner::install(FiscalClosureModel::one, new FiscalClosureModel(), ServiceOwner::Table);
    }
    void cleanupTestCase() { ServiceOwner::resetTables(); }

    // Settings made before start() are expected to be lost: a text size of 40 comes back as 16 and
    // a receipt time-out of 5000 as 60000. Callers therefore have to configure the printer after
    // its thread is up.
    void startGivesTheThreadAndResetsItsSettings()
    {
        FakeFiscalPrinter printer;
        printer.setTextSize(40);
        printer.setReceiptTimeout(5000);
        printer.setConfirmTimeout(1000);
        printer.setPaused(true);
        printer.start();
        // start() returns before the worker is ready. The timer is created by the worker's
        // initialisation, so a non-null pointer is the sign that the printer can be used; the
        // other threaded tests wait for it in the same way.
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        QCOMPARE(printer.thread()->objectName(), QStringLiteral("FakeFiscalPrinter_thread"));
        QVERIFY(printer.thread() != QThread::currentThread());
        // The locals start at values that differ from the expected ones, paused at true for
        // instance, so a lambda that never ran could not pass the checks.
        int textSize = 0;
        int receiptTimeout = 0;
        int confirmTimeout = 0;
        bool paused = true;
        QString name;
        QString receiptTimer;
        QString workTimer;
        int interval = 0;
        bool singleShot = false;
        // Everything is collected in one trip to the printer's thread and compared afterwards. A
        // QCOMPARE inside the lambda would on failure return from the lambda alone and let the
        // test go on.
        inPrinter(&printer, [&]() {
            textSize = printer.textSize();
            receiptTimeout = printer.receiptTimeout();
            confirmTimeout = printer.confirmTimeout();
            paused = printer.paused();
            name = printer.objectName();
            receiptTimer = printer.receiptTimer->objectName();
            workTimer = printer.workTimer->objectName();
            interval = printer.workTimer->interval();
            singleShot = printer.receiptTimer->isSingleShot();
        });
        QCOMPARE(textSize, 16);
        QCOMPARE(receiptTimeout, 60000);
        QCOMPARE(confirmTimeout, 20000);
        QVERIFY(!paused);
        QCOMPARE(name, QStringLiteral("Fiskalni stampac"));
        QCOMPARE(receiptTimer, QStringLiteral("ReceiptTimerFP"));
        QCOMPARE(workTimer, QStringLiteral("WorkTimerFP"));
        QCOMPARE(interval, 50);
        QVERIFY(singleShot);
        // The tick drives the driver.
        QTRY_VERIFY_WITH_TIMEOUT(printer.rollCalls > 2, 60000);
        // Set once the thread runs, a value stays.
        inPrinter(&printer, [&]() { printer.setTextSize(40); });
        // At an interval of 50 ms this leaves room for about two ticks, so a tick that put the
        // settings back would be noticed.
        QTest::qWait(100);
        inPrinter(&printer, [&]() { textSize = printer.textSize(); });
        QCOMPARE(textSize, 40);
    }

    // The rows are judged against a total of 5.00. An empty error means that the receipt has to be
    // accepted.
    void underpaymentIsRefused_data()
    {
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<QString>("error");
        // Short by 0.01, which is above the tolerance. Compare the row with 4.996, short by 0.004
        // and thus below half a cent, which passes.
        QTest::newRow("short by a cent") << true << QList<double> { 4.99 }
                                         << QStringLiteral("Nedovoljno placanje 4.99 za iznos 5");
        QTest::newRow("two payments short")
            << true << QList<double> { 2, 2.5 } << QStringLiteral("Nedovoljno placanje 4.5 za iznos 5");
        QTest::newRow("no payment") << true << QList<double>() << QStringLiteral("Nedovoljno placanje 0 za iznos 5");
        QTest::newRow("less than half a cent short") << true << QList<double> { 4.996 } << QString();
        // A single payment of 0 is accepted, whereas the row with an empty list is refused with 0
        // paid for 5.
        QTest::newRow("a payment of 0 pays the rest") << true << QList<double> { 0 } << QString();
        QTest::newRow("overpaid") << true << QList<double> { 10 } << QString();
        QTest::newRow("non-fiscal is never refused") << false << QList<double> { 1 } << QString();
    }
    void underpaymentIsRefused()
    {
        QFETCH(bool, fiscal);
        QFETCH(QList<double>, payments);
        QFETCH(QString, error);
        FakeFiscalPrinter printer;
        printer.start();
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        FPReceipt receipt(nullptr);
        fill(&receipt, 3, 5.00, payments, fiscal);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        printer.printReceipt(&receipt);
        if (!error.isEmpty()) {
            // There is no waiting before this check: the refusal has to be signalled before
            // printReceipt returns, even though the printer lives in another thread.
            QCOMPARE(failed.count(), 1);
            QCOMPARE(printer.lastError(), error);
            QVERIFY(!receipt.isQueued());
            // Long enough for about three ticks, so a refused receipt that had slipped into the
            // queue would show up among the driver's calls.
            QTest::qWait(150);
            QVERIFY(!callsOf(&printer).contains(QStringLiteral("loadReceipt(3)")));
            return;
        }
        if (fiscal) {
            QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
            // Comparing the whole list also proves that the receipt was loaded exactly once and
            // that nothing else was sent.
            QCOMPARE(callsOf(&printer), QStringList { QStringLiteral("loadReceipt(3)") });
            // The number the fake gives its first receipt when a test leaves nextReceiptId alone.
            QCOMPARE(receipt.fiscalId(), 100);
        } else {
            // An estimate goes out as a non-fiscal block.
            QTRY_VERIFY_WITH_TIMEOUT(callsOf(&printer).contains(QStringLiteral("test()")), 60000);
            QVERIFY(receipt.isPrinting());
        }
        QCOMPARE(failed.count(), 0);
    }

    void duplicateIds()
    {
        // Driven tick by tick: the timers are made here and not started.
        FakeFiscalPrinter printer;
        // With no answer from the fake the first receipt stays in print, which the last part of
        // the test needs. The time-out of 0 on the next line takes the time limit away as well.
        printer.answerReceipts = false;
        printer.setReceiptTimeout(0);
        LogCapture log;
        FPReceipt first(nullptr);
        FPReceipt second(nullptr);
        fill(&first, 7, 2, { 2 });
        fill(&second, 7, 2, { 2 });
        QSignalSpy firstFailed(&first, &FPReceipt::failed);
        QSignalSpy secondFailed(&second, &FPReceipt::failed);
        printer.printReceipt(&first);
        // Queued on the calling thread without a tick; it becomes currentReceipt at the onTimer
        // call further down.
        QVERIFY(first.isQueued());
        // Another receipt with the id of a waiting one: its filler hears at once.
        printer.printReceipt(&second);
        QCOMPARE(secondFailed.count(), 1);
        QCOMPARE(printer.lastError(), QStringLiteral("Račun već postoji u nizu za štampu..."));
        QVERIFY(!second.isQueued());
        // The waiting one offered again: logged only, its signals belong to the queued print.
        printer.setLastError(QString());
        printer.printReceipt(&first);
        // A failed signal here would tell the owner that a receipt still waiting in the queue had
        // ended, and the real end would then be announced a second time.
        QCOMPARE(firstFailed.count(), 0);
        QCOMPARE(printer.receiptQueue.size(), 1);
        QVERIFY(printer.lastError().isEmpty());
        // The total after both refusals, the one of the second receipt and the one of the repeated
        // first.
        QCOMPARE(log.count(QStringLiteral("Račun već postoji u nizu za štampu..."), QtCriticalMsg), 3);
        // Taking up the receipt removes it from receiptQueue. From here on the search for
        // duplicate ids in the queue no longer finds 7, which is why the second receipt gets in
        // below.
        printer.onTimer();
        QCOMPARE(printer.currentReceipt, &first);
        QVERIFY(first.isPrinting());
        // While it prints, the same object is not queued a second time ...
        printer.printReceipt(&first);
        QVERIFY(printer.receiptQueue.isEmpty());
        QCOMPARE(firstFailed.count(), 0);
        // ... but the id is free again.
        printer.printReceipt(&second);
        // Still the one failure from the first attempt, so this time the receipt was accepted.
        QCOMPARE(secondFailed.count(), 1);
        QCOMPARE(printer.receiptQueue, QList<FPReceipt *> { &second });
        QVERIFY(second.isQueued());
    }

    // The prompt lets other code run, so a check for duplicate ids made before the question is
    // stale by the time the answer arrives. The receipt being asked about has to be checked again
    // before it is queued.
    void duplicateQueuedWhileTheCashierDecides()
    {
        FakeFiscalPrinter printer;
        printer.setConfirm(true);
        FPReceipt asked(nullptr);
        FPReceipt other(nullptr);
        fill(&asked, 8, 2, { 2 });
        fill(&other, 8, 2, { 2 });
        QSignalSpy askedFailed(&asked, &FPReceipt::failed);
        // While the cashier looks at the box, another caller queues a receipt with the same id.
        Prompt::setHandler([&](const Prompt::Question &) {
            // Must come before the nested call: with confirmation still on, that call would ask
            // too and enter this handler again.
            printer.setConfirm(false);
            printer.printReceipt(&other);
            // The cashier agrees, so the failure expected below can come only from the duplicate
            // id and not from a refusal.
            return Prompt::Answer { true, QString() };
        });
        printer.printReceipt(&asked);
        // The handler captures locals by reference, so it has to be replaced before they go out of
        // scope.
        Prompt::setHandler(&ScriptedPrompt::cancelAll);
        // The receipt that was queued first wins, although the other one was offered earlier.
        QCOMPARE(printer.receiptQueue, QList<FPReceipt *> { &other });
        QCOMPARE(askedFailed.count(), 1);
        QVERIFY(!asked.isQueued());
        QVERIFY(other.isQueued());
        QCOMPARE(printer.lastError(), QStringLiteral("Račun već postoji u nizu za štampu..."));
    }

    // Crosses the answer with the calling thread, since the dialog has to appear on the
    // application's thread in either case.
    void confirmation_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("no answer") << false << false;
        QTest::newRow("no answer, asked from a worker thread") << false << true;
        QTest::newRow("print") << true << false;
        QTest::newRow("print, asked from a worker thread") << true << true;
    }
    void confirmation()
    {
        QFETCH(bool, answer);
        QFETCH(bool, fromWorker);
        ScriptedPrompt prompt;
        // Without a scripted answer the prompt counts as not confirmed, which the rows named "no
        // answer" depend on.
        if (answer)
            prompt.answer(QString());
        LogCapture log;
        FakeFiscalPrinter printer;
        printer.setConfirm(true);
        // Differs from the 20000 that start() sets, so the 15 seconds in the label and the 15000
        // in the question can be traced to this call.
        printer.setConfirmTimeout(15000);
        FPReceipt receipt(nullptr);
        fill(&receipt, 9, 12.5, { 20 });
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        if (fromWorker) {
            QThread *worker = QThread::create([&]() { printer.printReceipt(&receipt); });
            worker->start();
            // The question is put on this thread, so its event loop has to keep running while the
            // worker is inside printReceipt. The polling macro does that; a plain wait() would
            // block the thread that has to answer.
            QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
            delete worker;
        } else {
            printer.printReceipt(&receipt);
        }
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.threads().first(), QCoreApplication::instance()->thread());
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("Potvrda štampe racuna"));
        // The amount is written with two decimals, 12.5 as 12.50, and the time-out of 15000 ms is
        // shown as 15 seconds.
        QCOMPARE(question.label,
                 QStringLiteral("\r\nDa li želite da odštampate fiskalni račun u iznosu od <b>12.50€</b>? "
                                "<br></br><br></br>(Forma ce se zatvoriti za 15 sekundi)"));
        QCOMPARE(question.okText, QStringLiteral("Štampaj fiskalni\r\nračun 12.50€"));
        QCOMPARE(question.cancelText, QStringLiteral("Otkaži stampu\r\nfiskalni računa"));
        QCOMPARE(question.okIcon, QStringLiteral("://RES/Apply.png"));
        QCOMPARE(question.cancelIcon, QStringLiteral("://RES/Cancel.png"));
        QCOMPARE(question.timeout, 15000);
        if (answer) {
            // Confirming only puts the receipt in the queue. No tick has run yet, so it must still
            // be there.
            QCOMPARE(failed.count(), 0);
            QVERIFY(receipt.isQueued());
            QCOMPARE(printer.receiptQueue.size(), 1);
            return;
        }
        QCOMPARE(failed.count(), 1);
        // The cashier's refusal reaches the caller as a failed receipt with this text; the real
        // reason is written to the log as a warning.
        QCOMPARE(printer.lastError(), QStringLiteral("Simulacija greške računa"));
        QVERIFY(log.contains(QStringLiteral("Korisnik nije potvrdio stampanje računa"), QtWarningMsg));
        QVERIFY(printer.receiptQueue.isEmpty());
        QVERIFY(!receipt.isQueued());
    }

    void completion_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<int>("fiscalId");
        QTest::newRow("printed") << true << true << 77;
        QTest::newRow("printed estimate keeps no fiscal id") << true << false << 0;
        QTest::newRow("failed") << false << true << 0;
    }
    void completion()
    {
        QFETCH(bool, success);
        QFETCH(bool, fiscal);
        QFETCH(int, fiscalId);
        FakeFiscalPrinter printer;
        // The number a printed fiscal receipt has to receive. The 5 set on the receipt below is an
        // earlier value that shows whether completeReceipt wrote to it.
        printer.setLastReceiptId(77);
        FPReceipt receipt(nullptr);
        fill(&receipt, 4, 3, { 3 }, fiscal);
        receipt.setFiscalId(5);
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        printer.printReceipt(&receipt);
        printer.onTimer();
        QVERIFY(printer.busy());
        QVERIFY(receipt.isPrinting() && receipt.isQueued());
        printer.completeReceipt(success);
        // A printed fiscal receipt takes 77 and a failed one is reset to 0. A printed estimate is
        // left alone and still has its 5, so the column's value is not used for that row.
        QCOMPARE(receipt.fiscalId(), fiscal || !success ? fiscalId : 5);
        QVERIFY(!receipt.isPrinting());
        QVERIFY(!receipt.isQueued());
        QCOMPARE(completed.count(), success ? 1 : 0);
        QCOMPARE(failed.count(), success ? 0 : 1);
        // The receipt is released at once, but the printer still counts as busy until a tick finds
        // nothing to do. Code waiting for the printer to be free has to allow for that extra tick.
        QVERIFY(!printer.currentReceipt);
        // The next idle tick frees the printer.
        QVERIFY(printer.busy());
        printer.onTimer();
        QVERIFY(!printer.busy());
        // Nothing left to end: logged only.
        LogCapture log;
        // An end reported without a current receipt must not signal the previous one again, so its
        // completed count has to stay as it was.
        printer.completeReceipt(true);
        QVERIFY(log.contains(QStringLiteral("Odstampan racun blok BEZ DOKUMENTA"), QtWarningMsg));
        QCOMPARE(completed.count(), success ? 1 : 0);
    }

    // Each row holds a plain member call and the entry that the fake service printer should record
    // for it. The handover to the other thread is the printer's job, not the caller's.
    void operationCalledFromAnotherThreadRunsInThePrinterThread_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("served");
        QTest::newRow("without arguments")
            << Operation([](FiscalPrinter &fp) { fp.zReport(); }) << QStringLiteral("zReport()");
        // Numbers that differ from each other and from 0 show that both arguments arrive, and in
        // the right order, after the call has crossed to the other thread.
        QTest::newRow("arguments copied") << Operation([](FiscalPrinter &fp) { fp.sumReportByNumber(3, 7); })
                                          << QStringLiteral("sumReportByNumber(3,7)");
        QTest::newRow("default arguments")
            << Operation([](FiscalPrinter &fp) { fp.registerPayment(); }) << QStringLiteral("registerPayment(0,0)");
        QTest::newRow("an operation the base has a body for")
            << Operation([](FiscalPrinter &fp) { fp.setLogo(); }) << QStringLiteral("setLogo()");
    }
    void operationCalledFromAnotherThreadRunsInThePrinterThread()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, served);
        FakeServicePrinter printer;
        printer.start();
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        operation(printer);
        // The call above only hands the operation over, so its result has to be waited for.
        // Comparing the whole list shows that it was served once.
        QTRY_COMPARE_WITH_TIMEOUT(printer.served(), QStringList { served }, 60000);
        QVERIFY(printer.thread() != QThread::currentThread());
        QVERIFY(printer.servedIn(printer.thread()));
    }

    void printedThroughTheThreadInOrder()
    {
        FakeFiscalPrinter printer;
        // The numbers then run 125, 126 and 127, so the order of printing can be read from the
        // receipts as well as from the calls.
        printer.nextReceiptId = 125;
        printer.start();
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        FPReceipt first(nullptr);
        FPReceipt second(nullptr);
        FPReceipt third(nullptr);
        fill(&first, 1, 1, { 1 });
        fill(&second, 2, 2, { 2 });
        fill(&third, 3, 3, { 3 });
        // The user is filled in so that the printer has a password at hand when it logs the
        // receipt.
        first.user.id = 2;
        first.user.username = QStringLiteral("kasir");
        first.user.password = QStringLiteral("tajna-lozinka");
        QSignalSpy thirdCompleted(&third, &FPReceipt::completed);
        LogCapture log;
        for (FPReceipt *receipt : { &first, &second, &third })
            printer.printReceipt(receipt);
        // Receipts leave the queue in the order they were offered, so the end of the third means
        // that the first two are over too.
        QTRY_COMPARE_WITH_TIMEOUT(thirdCompleted.count(), 1, 60000);
        // The operator's password never reaches a log line.
        QVERIFY(log.contains(QStringLiteral("Štampa računa: ")));
        // The check before this one makes sure that the receipt was logged at all; otherwise a
        // missing password would prove nothing.
        QVERIFY(!log.contains(QStringLiteral("tajna-lozinka")));
        QCOMPARE(callsOf(&printer),
                 (QStringList { QStringLiteral("loadReceipt(1)"), QStringLiteral("loadReceipt(2)"),
                                QStringLiteral("loadReceipt(3)") }));
        QCOMPARE(first.fiscalId(), 125);
        QCOMPARE(second.fiscalId(), 126);
        QCOMPARE(third.fiscalId(), 127);
        // Waited for rather than checked at once, because the printer becomes free on a tick after
        // the last completion.
        QTRY_VERIFY_WITH_TIMEOUT(!printer.busy(), 60000);
    }

    void idleWorkerTakesAReceiptUpAtOnce()
    {
        FakeFiscalPrinter printer;
        printer.start();
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        // The printer has to be idle first. While it is busy, a new receipt would simply wait for
        // a tick.
        QTRY_VERIFY_WITH_TIMEOUT(!printer.busy(), 60000);
        // Without its tick only the offer itself can start the print.
        inPrinter(&printer, [&]() { printer.workTimer->stop(); });
        FPReceipt receipt(nullptr);
        fill(&receipt, 1, 1, { 1 });
        QSignalSpy completed(&receipt, &FPReceipt::completed);
        printer.printReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QCOMPARE(callsOf(&printer), QStringList { QStringLiteral("loadReceipt(1)") });
    }

    // Uses the real timers with a short limit, in contrast to the tests that call onTimer. The
    // silent printer must cost the receipt in print and no other.
    void silentPrinterFailsOnlyThePrintingReceipt()
    {
        // The timers run on this thread: selfInit without start.
        FakeFiscalPrinter printer;
        printer.selfInit();
        // Set after the initialisation, since a value given before it does not survive start().
        printer.setReceiptTimeout(300);
        printer.answerReceipts = false;
        LogCapture log;
        FPReceipt first(nullptr);
        FPReceipt second(nullptr);
        FPReceipt third(nullptr);
        fill(&first, 1, 1, { 1 });
        fill(&second, 2, 2, { 2 });
        fill(&third, 3, 3, { 3 });
        QSignalSpy firstFailed(&first, &FPReceipt::failed);
        QSignalSpy secondFailed(&second, &FPReceipt::failed);
        QSignalSpy secondCompleted(&second, &FPReceipt::completed);
        QSignalSpy timeoutStarted(&printer, &FiscalPrinter::timeoutStarted);
        // The printer comes back once the first receipt is given up.
        connect(&first, &FPReceipt::failed, this, [&]() { printer.answerReceipts = true; });
        // The driver's commands for it, which the printer never answers.
        connect(&first, &FPReceipt::printingChanged, this, [&](bool printing) {
            if (!printing)
                return;
            // Three commands are queued so that the warning about the interrupted print, checked
            // below, has to report 3 removed.
            for (quint32 code : { 0x30u, 0x31u, 0x38u }) {
                FiscalPrinterCommand command;
                command.code = code;
                printer.commands.append(command);
            }
            printer.setWaitingResponse(true);
            printer.setLastError(QStringLiteral("Stampac ne odgovara"));
        });
        for (FPReceipt *receipt : { &first, &second, &third })
            printer.printReceipt(receipt);
        // The limit started running once so far, for the first receipt. The second one starts it
        // again when its turn comes.
        QTRY_COMPARE_WITH_TIMEOUT(timeoutStarted.count(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(firstFailed.count(), 1, 60000);
        QVERIFY(log.contains(QStringLiteral("Stampa prekinuta obrisano  3 naredbi"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Racun nije odstampan 1"), QtCriticalMsg));
        QCOMPARE(first.fiscalId(), 0);
        QVERIFY(!first.isQueued() && !first.isPrinting());
        // Leftover commands, a pending answer or an old error text would hold up or spoil the next
        // receipt, so giving up has to clear all three.
        QVERIFY(printer.commands.isEmpty());
        QVERIFY(!printer.waitingResponse());
        QVERIFY(printer.lastError().isEmpty());
        // The waiting ones stay and go out afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(secondCompleted.count(), 1, 60000);
        // A number other than 0 is the sign that the third receipt was printed; it has no spy of
        // its own.
        QTRY_VERIFY_WITH_TIMEOUT(third.fiscalId() != 0, 60000);
        QCOMPARE(secondFailed.count(), 0);
        // Checked again at the end, so a late second failure of the first receipt would be caught.
        QCOMPARE(firstFailed.count(), 1);
    }

    void noReceiptTimeLimit()
    {
        FakeFiscalPrinter printer;
        printer.selfInit();
        // 0 means no limit: the receipt goes into print without timeoutStarted and without an
        // active receiptTimer.
        printer.setReceiptTimeout(0);
        printer.answerReceipts = false;
        QSignalSpy timeoutStarted(&printer, &FiscalPrinter::timeoutStarted);
        FPReceipt receipt(nullptr);
        fill(&receipt, 1, 1, { 1 });
        printer.printReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(printer.currentReceipt, &receipt, 60000);
        QCOMPARE(timeoutStarted.count(), 0);
        QVERIFY(!printer.receiptTimer->isActive());
    }

    // Pausing stops the tick, not the intake: a receipt is still accepted and waits. While paused
    // the tick does not even reach the driver's roll, so rollCalls stays 0, and the first tick
    // afterwards takes the receipt up.
    void pausedDoesNothing()
    {
        FakeFiscalPrinter printer;
        printer.setPaused(true);
        FPReceipt receipt(nullptr);
        fill(&receipt, 1, 1, { 1 });
        printer.printReceipt(&receipt);
        QVERIFY(receipt.isQueued());
        printer.onTimer();
        QCOMPARE(printer.rollCalls, 0);
        QVERIFY(!printer.currentReceipt);
        QVERIFY(printer.calls.isEmpty());
        printer.setPaused(false);
        printer.onTimer();
        QCOMPARE(printer.rollCalls, 1);
        QCOMPARE(printer.currentReceipt, &receipt);
    }

    // Two things hold a waiting receipt back, an outstanding article read and an unsent driver
    // command. Each is set up and removed in turn, and the receipt may start only when both are
    // gone.
    void pendingWorkBlocksTakeUp()
    {
        FakeFiscalPrinter printer;
        FPReceipt receipt(nullptr);
        fill(&receipt, 1, 1, { 1 });
        printer.printReceipt(&receipt);
        Item item;
        item.loadJsonObject({ { "id", 1 }, { "name", "Kafa" }, { "fiscal_id", 3 }, { "price", 1.2 } });
        // A read-back awaited: neither a second read nor the receipt.
        printer.itemsToRead.insert(3, &item);
        printer.setWaitingResponse(true);
        printer.onTimer();
        QVERIFY(printer.calls.isEmpty());
        QVERIFY(!printer.currentReceipt);
        // The driver is still rolled while it waits; it needs the tick to receive the answer.
        QCOMPARE(printer.rollCalls, 1);
        printer.itemsToRead.clear();
        printer.setWaitingResponse(false);
        // A command of the driver still to go.
        printer.commands.append(FiscalPrinterCommand());
        printer.onTimer();
        QVERIFY(!printer.currentReceipt);
        printer.commands.clear();
        printer.onTimer();
        QCOMPARE(printer.currentReceipt, &receipt);
    }

    void preview_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // Three pieces at 0.90 make 2.70, and 3.00 paid leaves 0.30 change. Label and padded
        // amount together fill the width: "Ukupno: " has 8 characters and its amount 22,
        // "Gotovina: " 10 and 20, "Kusur: " 7 and 23.
        QTest::newRow("Sok at 30") << 30
                                   << QStringList { "Dokument: 4",
                                                    QString(30, '-'),
                                                    "Sok",
                                                    QString("3 x 0.90 = 2.70").rightJustified(30),
                                                    QString(30, '-'),
                                                    "Ukupno: " + QString("2.70").rightJustified(22),
                                                    QString(30, '-'),
                                                    "Gotovina: " + QString("3.00").rightJustified(20),
                                                    "Kusur: " + QString("0.30").rightJustified(23) };
        // Too narrow: the numbers are never cut.
        QTest::newRow("Sok at 8") << 8 << QStringList { "Dokument: 4",     "--------",       "Sok",
                                                        "3 x 0.90 = 2.70", "--------",       "Ukupno: 2.70",
                                                        "--------",        "Gotovina: 3.00", "Kusur: 0.30" };
    }
    void preview()
    {
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        FakeFiscalPrinter printer;
        printer.setTextSize(width);
        FPReceipt receipt(nullptr);
        receipt.id = 4;
        receipt.sales.append(sale(QStringLiteral("Sok"), 2, 3, 0.90));
        receipt.payments.append(payment(QStringLiteral("Gotovina"), 3.00));
        // The preview ends its lines with a bare newline, while the ticket text checked below
        // needs a carriage return as well. The content is otherwise the same.
        QCOMPARE(printer.receiptPreview(&receipt), lines.join('\n') + '\n');
        // Text left from an earlier block, which has to be replaced and not added to.
        printer.ticketText = QStringLiteral("stari blok\r\n");
        LogCapture log;
        printer.loadReceiptEstimate(&receipt);
        QCOMPARE(printer.calls, QStringList { QStringLiteral("test()") });
        QCOMPARE(printer.ticketText, lines.join("\r\n") + "\r\n");
        QVERIFY(log.contains(QStringLiteral("Pripremljen nefiskalni blok")));
    }

    // No width is set and start() is not called, so the expected 30 columns are those the printer
    // is created with.
    void previewOfDiscountsAndTextLines()
    {
        FakeFiscalPrinter printer;
        FPReceipt receipt(nullptr);
        receipt.id = 12;
        // 2 x 1.20 is 2.40, less the line's discount of 0.40 gives the total of 2.00. The discount
        // gets its own line with a minus sign.
        receipt.sales.append(sale(QStringLiteral("Kafa"), 3, 2, 1.20, 0.40));
        receipt.sales.append(sale(QStringLiteral("Hvala na posjeti"), 0, 0, 0));
        receipt.payments.append(payment(QStringLiteral("Kartica"), 2.00));
        const QStringList lines = printer.receiptPreview(&receipt).split('\n');
        // Skips the document line and the first rule. The four lines from there are the article,
        // its amount, its discount and the text line, which shows no numbers.
        QCOMPARE(lines.mid(2, 4),
                 (QStringList { "Kafa", QString("2 x 1.20 = 2.40").rightJustified(30),
                                QString("-0.40").rightJustified(30), "Hvala na posjeti" }));
        QCOMPARE(lines.at(7), "Ukupno: " + QString("2.00").rightJustified(22));
        // Paid exactly: no change line.
        QCOMPARE(lines.last(), QString());
        // The preview ends with a newline, so the last element after splitting is empty and the
        // one before it is the last real line. That it is the payment proves that no change line
        // follows.
        QCOMPARE(lines.at(lines.size() - 2), "Kartica: " + QString("2.00").rightJustified(21));
    }

    void zReportAsks_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Z Izvjestaj") << true << QStringList { "zReport()" };
        QTest::newRow("Odustani") << false << QStringList();
    }
    // Without start() the dialog and the report both run on this thread, so the calls can be
    // compared as soon as zReportUser returns.
    void zReportAsks()
    {
        QFETCH(bool, answer);
        QFETCH(QStringList, calls);
        ScriptedPrompt prompt;
        if (answer)
            prompt.answer(QString());
        else
            prompt.cancel();
        FakeFiscalPrinter printer;
        printer.zReportUser();
        QCOMPARE(printer.calls, calls);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("FakeFiscalPrinter"));
        QCOMPARE(question.label, QStringLiteral("Da li zelite da zakljucite fiskalni dan?"));
        QCOMPARE(question.okText, QStringLiteral("Z Izvjestaj"));
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
    }

    // The number is the position in the list of choices: 0 cancels, 1 reads the report and 2
    // prints it. With -1 nothing is scripted, which stands for a closed dialog and must do
    // nothing, like cancelling.
    void xReportAsks_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Štampaj") << 2 << QStringList { "xReport()" };
        QTest::newRow("Samo pročitaj") << 1 << QStringList { "xReportInfo()" };
        QTest::newRow("Odustani") << 0 << QStringList();
        QTest::newRow("closed") << -1 << QStringList();
    }
    void xReportAsks()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, calls);
        ScriptedPrompt prompt;
        if (choice >= 0)
            prompt.choose(choice);
        FakeFiscalPrinter printer;
        printer.xReportUser();
        QCOMPARE(printer.calls, calls);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Choice);
        QCOMPARE(question.label, QStringLiteral("Da li zelite da štampate fiskalni presjek dana?"));
        // The order matters as much as the texts, because the answer comes back as an index into
        // this list.
        QCOMPARE(
            question.choices,
            (QStringList { QStringLiteral("Odustani"), QStringLiteral("Samo pročitaj"), QStringLiteral("Štampaj") }));
    }

    // A receipt handed to a printer that is busy with something that never ends (a command it keeps sending)
    // fails once its time-out from the hand-off has passed, with the printer's message.
    void waitingReceiptTimesOutFromTheHandOff_data()
    {
        QTest::addColumn<QString>("driverError");
        QTest::addColumn<QString>("error");
        // With no error set the receipt gets a general message; an error the driver has already
        // left is kept, as in the next row.
        QTest::newRow("nothing said yet") << QString() << QStringLiteral("Fiskalni stampac ne odgovara");
        QTest::newRow("the driver's own text") << QStringLiteral("Fiskalni stampac ne odgovara na komandu")
                                               << QStringLiteral("Fiskalni stampac ne odgovara na komandu");
    }
    void waitingReceiptTimesOutFromTheHandOff()
    {
        QFETCH(QString, driverError);
        QFETCH(QString, error);
        TestClock clock;
        FakeFiscalPrinter printer;
        printer.setReceiptTimeout(10000);
        // An article read the printer never answers: sent again and again.
        printer.commands.append(FiscalPrinterCommand());
        printer.setWaitingResponse(true);
        if (!driverError.isEmpty())
            printer.setLastError(driverError);
        FPReceipt receipt(nullptr);
        fill(&receipt, 5, 2, { 2 });
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        LogCapture log;
        printer.printReceipt(&receipt);
        // A tick at time 0 must neither take the receipt up, since a command is pending, nor let
        // it expire.
        printer.onTimer();
        // One millisecond short of the limit of 10000, so the receipt must still be waiting. The
        // next step of 1 ms reaches the limit exactly, which already counts as expired.
        clock.step(9999);
        printer.onTimer();
        QVERIFY(receipt.isQueued());
        QCOMPARE(failed.count(), 0);
        clock.step(1);
        printer.onTimer();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!receipt.isQueued() && !receipt.isPrinting());
        // The receipt never went to the driver, so there is no doubt about its outcome, unlike a
        // failure after the close was sent.
        QVERIFY(!receipt.unresolved);
        QCOMPARE(receipt.error, error);
        QCOMPARE(printer.lastError(), error);
        QVERIFY(printer.receiptQueue.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Racun nije odstampan 5"), QtCriticalMsg));
        // The driver's work goes on; nothing of the receipt reached it.
        QVERIFY(printer.calls.isEmpty());
        // An expired waiting receipt leaves the driver's command in place, whereas giving up a
        // receipt in print clears the commands.
        QCOMPARE(printer.commands.size(), 1);
    }

    // Behind a receipt in print a waiting one does not expire; its wait starts again when that one ends.
    void waitBehindAReceiptInPrint()
    {
        TestClock clock;
        FakeFiscalPrinter printer;
        printer.answerReceipts = false;
        printer.setReceiptTimeout(1000);
        FPReceipt first(nullptr);
        FPReceipt second(nullptr);
        fill(&first, 1, 1, { 1 });
        fill(&second, 2, 1, { 1 });
        QSignalSpy secondFailed(&second, &FPReceipt::failed);
        printer.printReceipt(&first);
        printer.printReceipt(&second);
        printer.onTimer();
        QCOMPARE(printer.currentReceipt, &first);
        // Five times the limit. The second receipt must survive it, because the first one is what
        // keeps it waiting.
        clock.step(5000);
        printer.onTimer();
        QCOMPARE(secondFailed.count(), 0);
        printer.setLastReceiptId(40);
        printer.completeReceipt(true);
        // 5999 ms after the hand-off but only 999 ms after the first receipt ended, so the second
        // is still within its 1000 ms and is taken up by this tick.
        clock.step(999);
        printer.onTimer();
        QCOMPARE(printer.currentReceipt, &second);
        QCOMPARE(secondFailed.count(), 0);
    }

    // A receipt that fails after its close went out may be printed: it is kept unresolved, the printer is
    // asked before anything else prints, and the outcome is announced.
    void receiptThatMayBePrinted()
    {
        FakeFiscalPrinter printer;
        printer.answerReceipts = false;
        FPReceipt first(nullptr);
        FPReceipt second(nullptr);
        fill(&first, 7, 1, { 1 });
        fill(&second, 8, 1, { 1 });
        QSignalSpy firstFailed(&first, &FPReceipt::failed);
        QSignalSpy resolved(&printer, &FiscalPrinter::receiptResolved);
        QSignalSpy unresolvedCount(&printer, &FiscalPrinter::unresolvedCountChanged);
        LogCapture log;
        printer.printReceipt(&first);
        printer.onTimer();
        // Set by hand in place of a driver that has sent the close. It has to be set after the
        // tick has put the receipt in print and before cancelAll, which decides the outcome by it.
        printer.receiptMayBePrinted = true;
        printer.setLastError(QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
        printer.cancelAll();
        QCOMPARE(firstFailed.count(), 1);
        QVERIFY(first.unresolved);
        QCOMPARE(first.error, QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
        QVERIFY(!first.isQueued());
        // The doubtful receipt is remembered by its id in the printer, although it has left the
        // queue and its owner has already been told that it failed.
        QVERIFY(printer.isUnresolved(7));
        QCOMPARE(printer.unresolvedReceipts(), QList<uint> { 7 });
        QCOMPARE(unresolvedCount.count(), 1);
        // The log must not state that the receipt was not printed while that is still unknown.
        QVERIFY(!log.contains(QStringLiteral("Racun nije odstampan 7"), QtCriticalMsg));
        // The next receipt waits for the answer; this printer cannot ask and counts it printed without number.
        printer.printReceipt(&second);
        printer.onTimer();
        // This tick is spent on settling the first receipt. The second is taken up by the next one
        // at the earliest, so it cannot print while the question is open.
        QVERIFY(!printer.currentReceipt);
        QCOMPARE(resolved.count(), 1);
        QCOMPARE(resolved.at(0).at(0).toUInt(), 7u);
        // The second argument is the fiscal number; here -1 means that the receipt counts as
        // printed but its number is not known.
        QCOMPARE(resolved.at(0).at(1).toInt(), -1);
        QVERIFY(!printer.isUnresolved(7));
        printer.onTimer();
        QCOMPARE(printer.currentReceipt, &second);
        // Failing without its close sent: plainly not printed.
        printer.cancelAll();
        // Also shows that the mark set for the first receipt does not carry over to the next one.
        QVERIFY(!second.unresolved);
        QVERIFY(printer.unresolvedReceipts().isEmpty());
    }

    // What the printer cannot print never reaches its queue.
    void beyondPrinterLimits_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QString>("error");
        QTest::newRow("quantity 1e9") << 1e9 << 1.0 << true
                                      << QStringLiteral("Kolicina 1000000000.000 artikla Artikal je van granica "
                                                        "fiskalnog stampaca (najvise 99999.999)");
        QTest::newRow("price") << 1.0 << 1e7 << true
                               << QStringLiteral("Cijena 10000000.00 artikla Artikal je van granica fiskalnog "
                                                 "stampaca (najvise 9999999.99)");
        // Quantity and price are each within their limits, but 2 x 6000000 gives 12000000, so the
        // product needs its own check.
        QTest::newRow("line amount") << 2.0 << 6e6 << true
                                     << QStringLiteral("Iznos 12000000.00 artikla Artikal je van granica fiskalnog "
                                                       "stampaca (najvise 9999999.99)");
        // Comparisons with a NaN are false, so a check of the form "greater than the maximum"
        // would let it through. The limit has to be tested in a way that refuses it.
        QTest::newRow("not a number") << qQNaN() << 1.0 << true
                                      << QStringLiteral("Kolicina nan artikla Artikal je van granica fiskalnog "
                                                        "stampaca (najvise 99999.999)");
        QTest::newRow("negative fiscal receipt")
            << -1.0 << 2.0 << true << QStringLiteral("Fiskalni racun ne moze imati negativan iznos -2.00");
        QTest::newRow("negative estimate") << -1.0 << 2.0 << false << QString();
        // 99999.999 x 99.99 is about 9998999.90, so the largest quantity passes as long as the
        // line amount stays below 9999999.99. The next row gives 9999990.00, closer still.
        QTest::newRow("the largest quantity") << 99999.999 << 99.99 << true << QString();
        QTest::newRow("just inside") << 1000.0 << 9999.99 << true << QString();
    }
    void beyondPrinterLimits()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(bool, fiscal);
        QFETCH(QString, error);
        FakeFiscalPrinter printer;
        FPReceipt receipt(nullptr);
        receipt.id = 3;
        receipt.fiscal = fiscal;
        receipt.sales.append(sale(QStringLiteral("Artikal"), 1, quantity, price));
        // A payment of 0 pays the rest, so no row can fail for underpayment instead of for its
        // limit.
        receipt.payments.append(payment(QStringLiteral("Gotovina"), 0));
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        printer.printReceipt(&receipt);
        QCOMPARE(failed.count(), error.isEmpty() ? 0 : 1);
        QCOMPARE(receipt.isQueued(), error.isEmpty());
        QCOMPARE(printer.lastError(), error);
        // The reason is kept on the receipt as well as in the printer, whose lastError the next
        // receipt may change.
        QCOMPARE(receipt.error, error);
    }

    void reportDialogAskedInThePrinterThread()
    {
        ScriptedPrompt prompt;
        // Position 2 in the X report's choices is the printed report.
        prompt.choose(2);
        // The open day starts with a total of 0, so the 12.5 found at the end must have come from
        // the report.
        auto *open = new FiscalClosure();
        open->loadJsonObject({ { "id", 1 }, { "total", 0 } });
        FiscalClosureModel::one->setMap({ { 1, open } });
        FakeFiscalPrinter printer;
        printer.xTotal = 12.5;
        printer.start();
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        QThread *reportThread = nullptr;
        // The direct connection runs the lambda in the thread that emits the signal, which is what
        // it records. An automatic connection would run it on this object's thread and so always
        // report this one.
        connect(
            &printer, &FiscalPrinter::xReportCompleted, this, [&]() { reportThread = QThread::currentThread(); },
            Qt::DirectConnection);
        // Connected after the lambda above. Slots run in the order of connection, so the thread is
        // already recorded when the spy counts the signal.
        QSignalSpy day(&printer, &FiscalPrinter::xReportCompleted);
        // Queued, so that xReportUser begins in the printer's thread and the dialog has to be
        // brought over to this one. The wait on the next line keeps this event loop running to
        // serve it.
        QMetaObject::invokeMethod(&printer, "xReportUser", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(day.count(), 1, 60000);
        // The dialog on this thread, the report in the printer's.
        QCOMPARE(prompt.threads(), QList<QThread *> { QThread::currentThread() });
        QCOMPARE(reportThread, printer.thread());
        // The day's running total follows the report.
        QTRY_COMPARE_WITH_TIMEOUT(FiscalClosureModel::one->at(0)->value("total").toDouble(), 12.5, 60000);
    }
};

// Creates the application object and runs the private slots as tests. The class with Q_OBJECT is
// defined in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestFiscalPrinterWorker)
#include "tst_fiscalprinterworker.moc"
