/*
 * Tests how the sales screen closes, stores and changes a sale, from the database row to the
 * fiscal printer's queue. A typical test opens a shop, puts lines and a payment on the engine's
 * current document, triggers a slot, button or key of Retail and then compares the engine, the
 * stored row and the captured log. Data functions repeat many of the tests for the database
 * drivers. A close replaces the engine's current document, so tests read the sale's id beforehand
 * and look up the row by it.
 */
#include "catalogue/subjectmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymenttypemodel.h"
#include "fakefiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "retailshop.h"
#include "sale/documentprintform.h"
#include "sale/subjectsearchform.h"
#include "screens/retail.h"
#include "scriptedprompt.h"
#include "testprogram.h"
#include "users/prijava.h"
#include "users/user.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace retailshop;

namespace {

// The fake printer records its calls as text. An entry that contains this call name counts as one
// receipt handed over, so two receipts give 2.
int receiptsLoaded(const FakeFiscalPrinter &printer)
{
    return int(printer.calls.filter(QStringLiteral("loadReceipt(")).size());
}

// How often the engine's receipt went to the printer's queue.
int timesQueued(const QSignalSpy &spy)
{
    // The signal carries the new state as its first argument. A change to false is not counted, so
    // true, false and true again gives 2.
    int queued = 0;
    for (const QList<QVariant> &change : spy)
        queued += change.first().toBool() ? 1 : 0;
    return queued;
}

// Cash for the whole of the sale.
void payInCash(Document *sale)
{
    // The amount is the sale's total at this moment, so the lines have to be added before the
    // payment. A line added later would leave part of the sale unpaid.
    auto *payment = new DocumentPayment();
    payment->setPaymentType(PaymentTypeModel::instance()->at(0));
    payment->setAmount(sale->total());
    // Received equals the amount, so there is no change to give back.
    payment->setReceived(sale->total());
    sale->payments->add(payment);
}

QList<Prompt::Question> confirmations(const ScriptedPrompt &prompt)
{
    // Prompts of another kind are dropped, so a test can count the confirmations exactly, whatever
    // else was asked.
    QList<Prompt::Question> asked;
    for (const Prompt::Question &question : prompt.questions()) {
        if (question.kind == Prompt::Confirm)
            asked.append(question);
    }
    return asked;
}

} // namespace

// QObject stands first among the bases because moc requires it. The tests read completes from the
// CountingPos engine to tell a refused close from one that ran.
class TestRetailClose : public QObject, public ShopFixture<CountingPos>
{
    Q_OBJECT

private:
    // Destroyed before the fixture's engine: the receipt it holds goes first.
    std::unique_ptr<FakeFiscalPrinter> printer;

    // The tests return at once on false, before they touch the engine or the database. A printer
    // is wanted where a receipt should stay queued; without one a second sale can be closed
    // straight after the first, as reentrantClose does.
    bool openShop(bool withPrinter = false)
    {
        if (!retailshop::open(databases, database, engine, [] { return storeShop(); }))
            return false;
        if (withPrinter) {
            // Never started: it takes receipts and answers none, as a printer that went silent.
            printer = std::make_unique<FakeFiscalPrinter>();
            // The name in the registry and the id given to the engine have to match. The registry
            // gets a bare pointer, while the member keeps the printer alive.
            ObjectModel::instance()->registerObject(QStringLiteral("/fp"), printer.get());
            engine->setFiscalPrinterId(QStringLiteral("/fp"));
        }
        return true;
    }

    // Two lines, 4 x 2.50 and 1 x 2.50, paid in cash.
    Document *paidSale()
    {
        // The lines go to whatever document is current in the engine, so calling this again after
        // a close fills the new sale and not the closed one. The total is 10.00 + 2.50 = 12.50.
        Document *sale = engine->document();
        sale->items->add(line(1, 4, 2.5));
        sale->items->add(line(2, 1, 2.5));
        payInCash(sale);
        return sale;
    }

    // A closed sale, made current again as a stored document.
    Document *closedSale(Retail &screen)
    {
        Document *sale = paidSale();
        sale->setNote(QStringLiteral("Hvala"));
        sale->setDescription(QStringLiteral("interno"));
        screen.saveDocument();
        // Read after the save, because an unsaved document has id 0, and before the close, because
        // the engine then moves on to another document.
        const int id = sale->id();
        screen.on_printDocument_clicked();
        // The stored status tells whether the close went through. If it did not, null is returned,
        // and the caller has to check for it before using the result.
        if (documentValue(id, QStringLiteral("status")).toString() != QLatin1String("ok"))
            return nullptr;
        // The close has put a new open sale in the engine, so the closed one is read back from its
        // row into a new object and made current.
        auto *stored = new Document();
        stored->dbSelect(id);
        engine->openDocumentModel()->setCurrent(stored);
        return stored;
    }

private slots:
    // Registering the pointer type lets Qt carry it in queued signals and in the variants of a
    // signal spy.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    // The databases are handed to each openShop and kept between the tests, so they are dropped
    // once, after the last one.
    void cleanupTestCase() { databases.clear(); }
    void cleanup()
    {
        // The handler is static and would stay set for the next test, while the one from the
        // customer test refers to that test's local variables.
        SubjectSearchForm::setExecHandler({});
        // The printer first: it stops before the engine's receipt goes away.
        printer.reset();
        releaseShop();
    }

    // F10 hands the sale to the printer once; while that receipt waits, a second F10 closes nothing.
    void closesOnce_data() { TestDatabase::driverRows(); }
    void closesOnce()
    {
        if (!openShop(true))
            return;
        Retail screen;
        Document *sale = paidSale();
        screen.saveDocument();
        const int id = sale->id();
        auto *button = child<QToolButton>(screen, "printDocument");
        QVERIFY(button->isEnabled());
        // The spy has to exist before the click, since the receipt is queued while the click is
        // still being handled.
        QSignalSpy queued(engine->receipt(), &FPReceipt::queuedChanged);
        LogCapture log;
        button->click();
        QCOMPARE(engine->completes, 1);
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(timesQueued(queued), 1);
        QVERIFY(engine->receipt()->isQueued());
        QVERIFY(log.contains(QStringLiteral("Zaključi i odštampaj "), QtInfoMsg));
        QVERIFY(log.contains(QStringLiteral("Zakljuci i odstampaj... mutex unlocked"), QtDebugMsg));
        // The screen shows the engine's new open sale.
        QVERIFY(screen.document() != nullptr);
        QCOMPARE(screen.document(), engine->document());
        QCOMPARE(screen.document()->status(), QStringLiteral("open"));
        QVERIFY(!screen.readOnly());

        // The printer has not answered: the next sale stays open, nothing more reaches the printer.
        Document *next = paidSale();
        log.clear();
        screen.on_printDocument_clicked();
        // The suffix tells which guard refused: "queued" means an earlier receipt still waits,
        // "mutex" means a close is still running.
        QVERIFY(log.contains(QStringLiteral("Sprijeceno paralelno kreiranje dokumenta (queued)"), QtDebugMsg));
        QCOMPARE(engine->completes, 1);
        QCOMPARE(timesQueued(queued), 1);
        // The refused attempt has stored the sale all the same: it has an id and stays open, which
        // makes two rows together with the closed one.
        QVERIFY(next->id() != 0);
        QCOMPARE(documentValue(next->id(), QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(screen.document(), next);
        QCOMPARE(count(QStringLiteral("document")), 2);

        // The printer wakes up: the first sale is printed once and gets its number.
        QSignalSpy completed(engine.get(), &PosCore::fiscalReceiptCompleted);
        printer->start();
        // The printer's answer arrives through the event loop, so the test keeps that running for
        // up to 60 seconds. Starting the printer is enough to get the waiting receipt printed; no
        // further key press is needed.
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QCOMPARE(receiptsLoaded(*printer), 1);
        QCOMPARE(documentValue(id, QStringLiteral("fiscal_id")).toInt(), 100);
        QVERIFY(!engine->receipt()->isQueued());
        // Now the waiting sale closes, as the next receipt.
        screen.on_printDocument_clicked();
        QCOMPARE(engine->completes, 2);
        QCOMPARE(documentValue(next->id(), QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, 60000);
        QCOMPARE(receiptsLoaded(*printer), 2);
    }

    // The key closes the ready sale before it returns (no animated click in between), and the sale is written once
    // on the way to the close: one save, then the close.
    void keyClosesAtOnce_data() { TestDatabase::driverRows(); }
    void keyClosesAtOnce()
    {
        if (!openShop(true))
            return;
        Retail screen;
        Document *sale = paidSale();
        screen.saveDocument();
        const int id = sale->id();
        screen.show();
        QApplication::setActiveWindow(&screen);
        // A shortcut fires in an active window, so the test waits for the activation before it
        // sends the key.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(child<QToolButton>(screen, "printDocument")->isEnabled());
        // Capturing starts after the explicit save above, so the one save message counted below
        // comes from the close.
        LogCapture log;
        QTest::keyClick(&screen, Qt::Key_F10);
        // Compared without waiting, as the close has to be finished when keyClick returns. A close
        // started later by a timer would still show 0 here.
        QCOMPARE(engine->completes, 1);
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QVERIFY(engine->receipt()->isQueued());
        QCOMPARE(log.count(QStringLiteral("Sačuvane izmjene za dokument"), QtDebugMsg), 1);
        QVERIFY(log.contains(QStringLiteral("Zakljuci i odstampaj... mutex unlocked"), QtDebugMsg));
        QCOMPARE(screen.document(), engine->document());
        QCOMPARE(screen.document()->status(), QStringLiteral("open"));
    }

    // A second F10 while the first is still closing is refused by the lock.
    void reentrantClose_data() { TestDatabase::driverRows(); }
    void reentrantClose()
    {
        // No printer here: a receipt left waiting in its queue would refuse the last close for
        // another reason than the lock.
        if (!openShop())
            return;
        Retail screen;
        paidSale();
        screen.saveDocument();
        LogCapture log;
        // Makes the handler act once. It is cleared before the nested call, because the same
        // signal can come again with a later change of document.
        bool again = true;
        // The engine announces the document change while the close still holds its lock, so
        // calling the slot from this handler acts as a second key press at exactly that moment.
        connect(engine.get(), &PosCore::documentChanged, this, [&]() {
            if (!again)
                return;
            again = false;
            screen.on_printDocument_clicked();
        });
        screen.on_printDocument_clicked();
        QVERIFY(!again);
        QVERIFY(log.contains(QStringLiteral("Sprijeceno paralelno kreiranje dokumenta (mutex)"), QtDebugMsg));
        QCOMPARE(engine->completes, 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document WHERE status = 'ok'")).toInt(), 1);
        // The lock is free again afterwards.
        paidSale();
        screen.on_printDocument_clicked();
        QCOMPARE(engine->completes, 2);
    }

    // The rows differ in the reason for the refusal. The missing sum in the message is that of the
    // single line, 4 x 2.50 = 10.00.
    void refusals_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "empty")
                << driver.second << false << false << QStringLiteral("Dokument bez stavki se ne moze zakljuciti");
            QTest::newRow(driver.first + "unpaid")
                << driver.second << true << false
                << QStringLiteral("Dokument nije zaključen: nedostaje plaćanje od 10.00 (F9 gotovina, F6 kartica, "
                                  "F7 virman)");
        }
    }
    void refusals()
    {
        QFETCH(bool, withLines);
        QFETCH(bool, paid);
        QFETCH(QString, message);
        if (!openShop(true))
            return;
        Retail screen;
        Document *sale = engine->document();
        if (withLines) {
            sale->items->add(line(1, 4, 2.5));
            if (paid)
                payInCash(sale);
        }
        QSignalSpy queued(engine->receipt(), &FPReceipt::queuedChanged);
        LogCapture log;
        screen.on_printDocument_clicked();
        // The message has to appear exactly once, so a refusal reported twice on its way to the
        // screen fails here.
        QCOMPARE(log.count(message, QtCriticalMsg), 1);
        // Without the object name in front.
        bool bare = false;
        // One entry has to equal the message in full. An entry with a prefix would satisfy the
        // count above but not this.
        for (const auto &logged : log.messages())
            bare = bare || logged.second == message;
        QVERIFY(bare);
        QCOMPARE(engine->completes, 0);
        QCOMPARE(timesQueued(queued), 0);
        // Stored all the same, still open.
        QVERIFY(sale->id() != 0);
        QCOMPARE(documentValue(sale->id(), QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(screen.document(), sale);
    }

    // A save that fails does not close; the sale closes once when the database is back.
    void failedSave_data() { TestDatabase::driverRows(); }
    void failedSave()
    {
        if (!openShop(true))
            return;
        Retail screen;
        // Left unsaved, so that the close itself makes the first attempt to write the sale.
        Document *sale = paidSale();
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // The id is asked over the test's own connection, and that connection is then killed
            // through the root one, so the next statement sent on it finds the link gone.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // SQLite has no server link to cut. With query_only on, reads still work and writes
            // fail, which makes the save the step that breaks.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        QSignalSpy queued(engine->receipt(), &FPReceipt::queuedChanged);
        LogCapture log;
        screen.on_printDocument_clicked();
        // The SQLite failure is certain and is checked in full. After a lost MySQL link either
        // outcome is accepted: the first call closed the sale, or nothing was queued and the call
        // further down closes it.
        if (!server) {
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
            QVERIFY(log.contains(QStringLiteral("Dokument nije sačuvan, provjerite poruke"), QtCriticalMsg));
            QCOMPARE(engine->completes, 0);
            QCOMPARE(count(QStringLiteral("document")), 0);
        }
        // Whatever the lost link let through, nothing was printed twice or closed half.
        QVERIFY(timesQueued(queued) <= 1);
        // After a successful first call the screen already holds a new empty sale, so the close is
        // repeated just when nothing was queued.
        if (timesQueued(queued) == 0) {
            QCOMPARE(screen.document(), sale);
            screen.on_printDocument_clicked();
        }
        QCOMPARE(timesQueued(queued), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document WHERE status = 'ok'")).toInt(), 1);
        // Two lines and one payment show that the repeated save did not double rows from the
        // failed attempt.
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("payment")), 1);
    }

    void confirmation_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("accept");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "Esc") << driver.second << false;
            QTest::newRow(driver.first + "Zaključi") << driver.second << true;
        }
    }
    void confirmation()
    {
        QFETCH(bool, accept);
        if (!openShop())
            return;
        Retail screen;
        screen.setObjectName(QStringLiteral("kasa1"));
        // Asking is a setting of the screen. The close in closesOnce leaves it alone and scripts
        // no answer.
        screen.setUserConfirm(true);
        paidSale();
        // The answer is scripted before the slot is called, as the question is asked and answered
        // inside that call.
        ScriptedPrompt prompt;
        if (accept)
            prompt.answer(QString());
        else
            prompt.cancel();
        screen.on_printDocument_clicked();
        const QList<Prompt::Question> asked = confirmations(prompt);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().label, QStringLiteral("Da li zelite da zakljucite dokument?"));
        // The title is the object name given to the screen above.
        QCOMPARE(asked.first().title, QStringLiteral("kasa1"));
        QCOMPARE(asked.first().cancelText, QStringLiteral("Odustani"));
        QCOMPARE(asked.first().okText, QStringLiteral("Zaključi"));
        QCOMPARE(engine->completes, accept ? 1 : 0);
        // Declining leaves no row at all, so the question has to come before the first save.
        QCOMPARE(count(QStringLiteral("document")), accept ? 1 : 0);
    }

    // The sale starts with customer 10. The columns are the dialog's result, the id it had
    // selected, the customer expected afterwards and the message: the refused customer 9 leaves
    // 10, while accepting with nobody selected gives 0.
    void customer_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "chosen") << driver.second << true << 8 << 8 << QString();
            QTest::newRow(driver.first + "no sale")
                << driver.second << true << 9 << 10
                << QStringLiteral("Dužnik nema odobrenu prodaju, klijent nije izmijenjen");
            // "b" is not the blocking mark.
            QTest::newRow(driver.first + "small b") << driver.second << true << 10 << 10 << QString();
            QTest::newRow(driver.first + "none") << driver.second << true << 0 << 0 << QString();
            QTest::newRow(driver.first + "cancelled") << driver.second << false << 8 << 10 << QString();
        }
    }
    void customer()
    {
        QFETCH(bool, accepted);
        QFETCH(int, chosen);
        QFETCH(int, customer);
        QFETCH(QString, message);
        if (!openShop())
            return;
        Retail screen;
        Document *sale = engine->document();
        sale->setCustomerId(10);
        // Takes the place of the dialog's exec. The selection is set even when the dialog is
        // cancelled, so the row with 8 and a rejected result shows that the result decides and not
        // the selection.
        SubjectSearchForm::setExecHandler([&](SubjectSearchForm *form) {
            form->selectedSubject = chosen ? SubjectModel::instance()->findOne(QStringLiteral("id"), chosen) : nullptr;
            return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        LogCapture log;
        screen.on_customerSearch_clicked();
        QCOMPARE(sale->customerId(), customer);
        if (!message.isEmpty())
            QVERIFY(log.contains(message, QtCriticalMsg));
        // Customer 10 is already on the sale, so in the "small b" row the id cannot show whether
        // the choice was accepted. The missing refusal does.
        QCOMPARE(log.count(QStringLiteral("nema odobrenu prodaju"), QtCriticalMsg), message.isEmpty() ? 0 : 1);
        // Saved in every case, the label following the customer.
        QVERIFY(sale->id() != 0);
        QCOMPARE(documentValue(sale->id(), QStringLiteral("customer_id")).toInt(), customer);
        // With customer 0 the label has to be empty and must not keep the name shown before.
        QCOMPARE(child<QLabel>(screen, "customer")->text(),
                 customer ? SubjectModel::instance()->findOne(QStringLiteral("id"), customer)->name() : QString());
    }

    // Ctrl+N stores the sale as it is, still open, and shows a new one.
    void newDocument_data() { TestDatabase::driverRows(); }
    void newDocument()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *sale = engine->document();
        sale->items->add(line(1, 2, 2.5));
        child<QToolButton>(screen, "insert")->click();
        // The test itself never saved the sale, so a nonzero id shows that the button stored it
        // before a new one was shown.
        QVERIFY(sale->id() != 0);
        QCOMPARE(documentValue(sale->id(), QStringLiteral("status")).toString(), QStringLiteral("open"));
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(sale->id()))
                     .toInt(),
                 1);
        QVERIFY(screen.document() != sale);
        QCOMPARE(screen.document(), engine->document());
        QCOMPARE(screen.document()->items->rowCount(), 0);
        // The old sale stays among the open documents under its id, from where it can be made
        // current again.
        QVERIFY(engine->openDocumentModel()->idMap.contains(sale->id()));
    }

    // Ctrl+R empties the sale, asked first when the screen confirms.
    void clear_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("accept");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "Odustani") << driver.second << false;
            QTest::newRow(driver.first + "Poništi") << driver.second << true;
        }
    }
    void clear()
    {
        QFETCH(bool, accept);
        if (!openShop())
            return;
        Retail screen;
        screen.setUserConfirm(true);
        Document *sale = paidSale();
        // Type and customer are moved away from the values expected after clearing, 1 and 0, so
        // that the reset can be seen.
        sale->setTypeId(3);
        sale->setCustomerId(8);
        screen.saveDocument();
        child<QLineEdit>(screen, "searchString")->setText(QStringLiteral("12*"));
        ScriptedPrompt prompt;
        // With no answer scripted the question counts as declined, and the lines and the search
        // text have to stay as they were.
        if (accept)
            prompt.answer(QString());
        screen.on_clear_clicked();
        QCOMPARE(confirmations(prompt).size(), 1);
        QCOMPARE(confirmations(prompt).first().label, QStringLiteral("Da li zelite da poništite dokument?"));
        QCOMPARE(confirmations(prompt).first().okText, QStringLiteral("Poništi"));
        const int id = sale->id();
        if (!accept) {
            QCOMPARE(sale->items->rowCount(), 2);
            QCOMPARE(child<QLineEdit>(screen, "searchString")->text(), QStringLiteral("12*"));
            return;
        }
        QCOMPARE(sale->items->rowCount(), 0);
        QCOMPARE(sale->payments->rowCount(), 0);
        QCOMPARE(sale->typeId(), 1);
        QCOMPARE(sale->customerId(), 0);
        QCOMPARE(child<QLineEdit>(screen, "searchString")->text(), QString());
        // The lines are gone from the database too, although the test calls no save after
        // clearing.
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(id))
                .toInt(),
            0);
        QCOMPARE(documentValue(id, QStringLiteral("type_id")).toInt(), 1);
    }

    // A closed document changes through none of the commands; the fields go back to what it holds.
    void closedDocument_data() { TestDatabase::driverRows(); }
    void closedDocument()
    {
        if (!openShop())
            return;
        Retail screen;
        // Price editing is switched on so that the refusals of editItemPrice and editItemTotal
        // come from the closed state and not from this setting.
        screen.setPriceEditable(true);
        Document *stored = closedSale(screen);
        QVERIFY(stored);
        QCOMPARE(screen.document(), stored);
        QVERIFY(screen.readOnly());
        const int id = stored->id();
        const QString refused = QStringLiteral("Dokument je zaključen i ne može se mijenjati");
        // The refusal has to come before the dialog opens. qFail is called directly because the
        // QFAIL macro contains a return without a value, which does not fit a lambda that returns
        // int.
        SubjectSearchForm::setExecHandler([](SubjectSearchForm *) {
            QTest::qFail("the partner search opened", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        });
        QCOMPARE(child<QPlainTextEdit>(screen, "noteText")->toPlainText(), QStringLiteral("Hvala"));
        QCOMPARE(child<QLineEdit>(screen, "description")->text(), QStringLiteral("interno"));
        LogCapture log;
        screen.on_clear_clicked();
        screen.on_customerSearch_clicked();
        QCOMPARE(log.count(refused, QtCriticalMsg), 2);
        // Setting the text from code sends the same change signal as typing. The screen refuses
        // and puts the document's own text back, and that write must not count as another refusal:
        // note, description and saveNote add 3 to the first 2, which gives 5.
        child<QPlainTextEdit>(screen, "noteText")->setPlainText(QStringLiteral("nova napomena"));
        QCOMPARE(child<QPlainTextEdit>(screen, "noteText")->toPlainText(), QStringLiteral("Hvala"));
        child<QLineEdit>(screen, "description")->setText(QStringLiteral("novi opis"));
        QCOMPARE(child<QLineEdit>(screen, "description")->text(), QStringLiteral("interno"));
        screen.saveNote();
        QCOMPARE(log.count(refused, QtCriticalMsg), 5);
        // The refusal of a type change carries the document id and a flag after the common text,
        // so it still counts as one of them: 5 so far, then type, price and total make 8.
        child<QComboBox>(screen, "type")->setCurrentIndex(2);
        QVERIFY(
            log.contains(refused + QStringLiteral(" ") + QString::number(id) + QStringLiteral(" true"), QtCriticalMsg));
        screen.editItemPrice(0);
        screen.editItemTotal(0);
        QCOMPARE(log.count(refused, QtCriticalMsg), 8);
        // Showing it again asks nothing and refuses nothing.
        log.clear();
        // Filling the fields from the document can send the same change signals as an edit, and
        // these must not be taken for one.
        screen.repaintDocument();
        QCOMPARE(log.count(refused), 0);
        QCOMPARE(stored->items->rowCount(), 2);
        QCOMPARE(stored->note(), QStringLiteral("Hvala"));
        QCOMPARE(stored->description(), QStringLiteral("interno"));
        QCOMPARE(stored->typeId(), 1);
        // The row is checked as well as the object, because a command could restore the one and
        // still have written the other.
        QCOMPARE(documentValue(id, QStringLiteral("note")).toString(), QStringLiteral("Hvala"));
        QCOMPARE(documentValue(id, QStringLiteral("type_id")).toInt(), 1);
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
    }

    // Typing into the note and description changes the open sale; saveNote stores them.
    void noteAndDescription_data() { TestDatabase::driverRows(); }
    void noteAndDescription()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *sale = engine->document();
        child<QPlainTextEdit>(screen, "noteText")->setPlainText(QStringLiteral("Dostava do 10h"));
        child<QLineEdit>(screen, "description")->setText(QStringLiteral("stalni kupac"));
        QCOMPARE(sale->note(), QStringLiteral("Dostava do 10h"));
        QCOMPARE(sale->description(), QStringLiteral("stalni kupac"));
        // Typing changes the object in memory; the row appears with saveNote.
        QCOMPARE(sale->id(), 0);
        screen.saveNote();
        QVERIFY(sale->id() != 0);
        QCOMPARE(documentValue(sale->id(), QStringLiteral("note")).toString(), QStringLiteral("Dostava do 10h"));
        QCOMPARE(documentValue(sale->id(), QStringLiteral("description")).toString(), QStringLiteral("stalni kupac"));
        // Closing keeps them: the type taken again does not bring the type's own note.
        sale->items->add(line(1, 1, 2.5));
        payInCash(sale);
        const int id = sale->id();
        screen.on_printDocument_clicked();
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(documentValue(id, QStringLiteral("note")).toString(), QStringLiteral("Dostava do 10h"));
    }

    // The type box gives the sale its type and saves it; a row outside the list changes nothing.
    void documentType_data() { TestDatabase::driverRows(); }
    void documentType()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *sale = engine->document();
        // Rows count from 0, and row 2 holds the type with id 3.
        child<QComboBox>(screen, "type")->setCurrentIndex(2);
        QCOMPARE(sale->typeId(), 3);
        QVERIFY(sale->id() != 0);
        QCOMPARE(documentValue(sale->id(), QStringLiteral("type_id")).toInt(), 3);
        // The slot is called directly, because the box cannot be put on a row it does not have.
        // The value -1 is the index Qt reports when nothing is selected.
        screen.on_type_currentIndexChanged(7);
        screen.on_type_currentIndexChanged(-1);
        QCOMPARE(sale->typeId(), 3);
    }

    void paymentKeys_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("button");
        // Gives one row for each pair of driver and button. The button's object name is the data,
        // and the test finds the widget by it.
        for (const auto &driver : TestDatabase::drivers()) {
            for (const char *name : { "setCash", "setDebit", "setVirman" })
                QTest::newRow(qPrintable(driver.first + name)) << driver.second << QString::fromLatin1(name);
        }
    }
    void paymentKeys()
    {
        QFETCH(QString, button);
        if (!openShop())
            return;
        Retail screen;
        auto *tabs = child<QTabWidget>(screen, "documentTab");
        QCOMPARE(tabs->currentIndex(), 0);
        screen.findChild<QToolButton *>(button)->click();
        // A payment button has to bring the second page forward, whichever of the three it is.
        QCOMPARE(tabs->currentIndex(), 1);
    }

    // The open-documents page: one row chosen becomes current or goes to the print dialog; none is refused.
    void openDocuments_data() { TestDatabase::driverRows(); }
    void openDocuments()
    {
        if (!openShop())
            return;
        Retail screen;
        Document *first = engine->document();
        first->items->add(line(1, 1, 2.5));
        // The first sale stays open while the second becomes current, which gives the table a row
        // that is not the current document.
        screen.on_insert_clicked();
        Document *second = engine->document();
        QVERIFY(first != second);
        auto *table = child<QTableView>(screen, "documentTable");
        LogCapture log;
        screen.on_selectDocument_clicked();
        screen.on_printOpenDocument_clicked();
        QCOMPARE(log.count(QStringLiteral("Niste odabrali dokument"), QtCriticalMsg), 2);
        // The row is looked up by the object, since the test does not rely on the order of the
        // model. A document that is absent would give -1.
        const int row = int(engine->openDocumentModel()->rows.indexOf(first));
        QVERIFY(row >= 0);

        table->selectRow(row);
        Document *shown = nullptr;
        // Starts with a pointer value that no printer has, so a null printer in the engine cannot
        // match unless the callback ran. It is compared and never dereferenced.
        FiscalPrinter *given = reinterpret_cast<FiscalPrinter *>(1);
        // The print dialog blocks inside the slot, so the callback is set up before the call. It
        // notes what the dialog was given and rejects it, which lets the slot return.
        whenShown<DocumentPrintForm>([&](DocumentPrintForm *form) {
            shown = form->currentDocument;
            given = form->printer;
            form->reject();
        });
        screen.on_printOpenDocument_clicked();
        QCOMPARE(shown, first);
        QCOMPARE(given, engine->fiscalPrinter());
        // Opening the print dialog for another document does not make that document current.
        QCOMPARE(screen.document(), second);

        // Selected again, so that this step does not depend on the selection surviving the dialog.
        table->selectRow(row);
        screen.on_selectDocument_clicked();
        QVERIFY(log.contains(QStringLiteral("Odabran dokument iz otvorenih, red "), QtDebugMsg));
        QCOMPARE(screen.document(), first);
        QCOMPARE(engine->document(), first);
    }

    // No open shift and a refused login: the program ends. Runs in a child process.
    void refusedLogin()
    {
        // The function plays two parts. The parent sets the variable and starts the same program
        // for this one test; the child finds it set and takes this branch. The end of the program
        // can so be observed without ending the test run.
        if (qEnvironmentVariableIsSet("KASA_REFUSED_LOGIN")) {
            resetTables();
            own = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
            database = own.get();
            QVERIFY(database->open());
            QVERIFY(storeShop(false));
            QCOMPARE(count(QStringLiteral("shift")), 0);
            CountingPos engine;
            // The login dialog is cancelled as soon as it shows.
            whenShown<QDialog>([](QDialog *dialog) { dialog->reject(); });
            // The login is asked for in the constructor, and the process is expected to end there,
            // before the next statement.
            Retail screen;
            QFAIL("the screen was built without a shift");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KASA_REFUSED_LOGIN"), QStringLiteral("1"));
        // Offscreen, so the child opens no window on a desktop and needs no display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        // Both output channels are joined, so the message is found whichever of them it was
        // written to.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(testprogram::program(), testprogram::arguments({ QStringLiteral("refusedLogin") }));
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(output.contains(QStringLiteral("Prijava odbijena")), qPrintable(output));
        // A failed check in the child also gives a nonzero exit code, so the code alone would not
        // prove a refused login. The text of the QFAIL has to be absent as well.
        QVERIFY(!output.contains(QStringLiteral("the screen was built without a shift")));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    }

    // An open shift asks for nothing; neither does a database that cannot answer.
    void openShift_data() { TestDatabase::driverRows(); }
    void openShift()
    {
        if (!openShop())
            return;
        // Makes sure the shop really has an open shift. MySQL by default reads the double-quoted
        // word as a string and not as a column; a string is never null, so the count would be 0
        // there, and that driver is exempt.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE \"end\" IS NULL")).toInt() > 0
                || database->driver() == QLatin1String("QMYSQL"));
        LogCapture log;
        Retail screen;
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!log.contains(QStringLiteral("Prijava odbijena")));
        // A shift query that one of the drivers cannot parse would show up here as a logged syntax
        // error.
        QVERIFY(!log.contains(QStringLiteral("syntax")));
    }

    // An open shift of a user the table does not hold would put nobody on the receipts: the screen asks for a
    // login, and the open shift is then the logged-in user's.
    void shiftOfUnknownUser()
    {
        resetTables();
        TestDatabase::closeAll();
        own = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        database = own.get();
        QVERIFY(database->open());
        QVERIFY(storeShop(false));
        // The stored digest is made from the same password that is typed into the login form
        // below, so the login can succeed.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES "
                                                  "(2, 'marko', '%1')")
                                       .arg(User::passwordDigest(QStringLiteral("tajna")))));
        // The shift belongs to user 7, while the user added above has id 2. Its end is left out
        // and stays null, which is what marks a shift as open in the queries below.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (3, 7, '2026-12-01 08:00:00')")));
        engine = std::make_unique<CountingPos>();
        engine->setStoreId(QStringLiteral("2"));
        engine->load();
        bool asked = false;
        // The callback fills in the login form by its object names and presses the button while
        // the constructor of the screen waits for the dialog. The QPointer turns null if the timer
        // is deleted once it has done its work.
        QPointer<QTimer> watch = whenShown<Prijava>([&asked](Prijava *login) {
            asked = true;
            login->findChild<QLineEdit *>(QStringLiteral("Korisnik"))->setText(QStringLiteral("marko"));
            login->findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(QStringLiteral("tajna"));
            QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("Prijavi")), Qt::LeftButton);
        });
        Retail screen;
        // If no login appeared, the timer would still be watching. It is removed so that it cannot
        // act on a dialog of a later test.
        if (watch)
            watch->deleteLater();
        QVERIFY(asked);
        // The open shift now has to be that of user 2, and the count after it has to be 1: a shift
        // opened beside the old one would give 2.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT user_id FROM shift WHERE \"end\" IS NULL")).toInt(), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM shift WHERE \"end\" IS NULL")).toInt(), 1);
    }

    // The sample shop of run.sh: a barcode and F10 close a sale, and a new open sale shows.
    void scenario()
    {
        resetTables();
        TestDatabase::closeAll();
        own = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        database = own.get();
        QVERIFY(database->open());
        {
            // The scenario asks its first user's password.
            ScriptedPrompt prompt;
            prompt.answer(QStringLiteral("tajna"));
            Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
        }
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
        // Takes a barcode that stands for a quantity of one; the ordering by id picks the same one
        // on each run.
        const QString barcode
            = TestDatabase::value(QStringLiteral("SELECT barcode FROM item_barcode WHERE quantity = 1 ORDER BY id"))
                  .toString();
        QVERIFY(!barcode.isEmpty());
        engine = std::make_unique<CountingPos>();
        engine->setStoreId(QStringLiteral("2"));
        engine->setCompanyId(QStringLiteral("1"));
        engine->load();
        Retail screen;
        screen.setCompanyId(QStringLiteral("1"));
        Document *sale = screen.document();
        QVERIFY(sale);
        auto *search = child<QLineEdit>(screen, "searchString");
        search->setText(barcode);
        // Return in the search field submits the code, as a scanner does that ends its input with
        // that key. The sale then has to hold one line.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(sale->items->rowCount(), 1);
        // The payment comes before the close, because a sale with an amount missing is refused.
        screen.payCash();
        screen.saveDocument();
        const int id = sale->id();
        QVERIFY(child<QToolButton>(screen, "printDocument")->isEnabled());
        screen.on_printDocument_clicked();
        QCOMPARE(documentValue(id, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QVERIFY(screen.document() != sale);
        QCOMPARE(screen.document()->status(), QStringLiteral("open"));
        QCOMPARE(screen.document()->items->rowCount(), 0);
    }
};

// Creates the QApplication the widgets need and runs the test slots in the order of their
// declaration. The moc output is included after it because the class with Q_OBJECT is defined in
// this source and not in a header.
QTEST_MAIN(TestRetailClose)
#include "tst_retailclose.moc"
