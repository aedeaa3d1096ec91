/*
 * Exercises the path a sale document takes to the fiscal printer and back: its lines, payments and
 * operator are copied into a receipt, the receipt waits in the printer's queue, and the number or
 * error returns to the engine and the document row. A test fills a small shop database, builds an
 * engine with a fake printer registered under /fp, then checks engine state, signals, log text and
 * stored columns. The printer answers from its own thread, so tests that start it wait for
 * signals, while tests that leave it stopped inspect the queued receipt or end it by hand.
 */
#include "../documents/documentlists.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/opendocumentmodel.h"
#include "enginedatabase.h"
#include "fakefiscalprinter.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/fiscalhandoff.h"
#include "sale/poscore.h"
#include "scriptedprompt.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Items 1 and 2 with fiscal ids 11 and 12; user 1 "ana" in shift 3; payment types cash and card; fiscal type 1.
// Document 6 (closed): item 1, item 2, item 1 again, paid in cash and by card. Document 7 (closed): one line of
// item 2 and no payment. Document 8 is open: one line of item 1 paid in cash.
bool storeDocuments()
{
    // The amounts agree on purpose: document 6 comes to 2 x 3 = 6, 20 - 2 = 18 and 3 - 0.5 = 2.5,
    // together 26.5, which equals 6.5 in cash plus 20 by card. A changed price here needs a
    // matching payment, because a receipt paid short is refused.
    const QStringList statements = enginedatabase::fiscalShopStatements()
        + QStringList {
              QStringLiteral("INSERT INTO document (id, type, type_id, number, code, issue_date, status) VALUES "
                             "(6, 'invoice', 1, 5, 'R-5', '2026-03-15 10:00:00', 'ok'), "
                             "(7, 'invoice', 1, 6, 'R-6', '2026-03-15 11:00:00', 'ok'), "
                             "(8, 'invoice', 1, 0, NULL, '2026-03-15 12:00:00', 'open')"),
              QStringLiteral(
                  "INSERT INTO document_item (id, document_id, item_id, description, quantity, price, discount) "
                  "VALUES (21, 6, 1, 'Majica', 2, 3, 0), (22, 6, 2, 'Kapa', 1, 20, 2), "
                  "(23, 6, 1, 'Majica', 1, 3, 0.5), (24, 7, 2, 'Kapa', 1, 20, 0), (25, 8, 1, 'Majica', 1, 3, 0)"),
              QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, received, price) VALUES "
                             "(31, 6, 1, 0, 10, 6.5), (32, 6, 3, 3, 20, 20), (33, 8, 1, 0, 3, 3)"),
          };
    // A completion writes fiscal_closure_id, so the column is added before the rows go in.
    if (!enginedatabase::addClosureColumn())
        return false;
    // The first failing statement ends the setup with false, so no test runs against a half-filled
    // shop.
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    // The documents above carry no user_id, so user 1 of this shift becomes their operator on the
    // receipt.
    return TestDatabase::exec(
        QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (3, 1, '2026-12-01 08:00:00')"));
}

// Reads the stored row, not a Document in memory, which lets a test tell a saved number from one
// that is merely held. The column name and id are pasted into the SQL text, so pass constants. A
// NULL column can be seen with isNull, while toInt turns it into 0.
QVariant documentValue(int id, const QString &column)
{
    return TestDatabase::value(QStringLiteral("SELECT %1 FROM document WHERE id = %2").arg(column).arg(id));
}

// Articles asked of the printer: checked now, or already waiting for its answer.
int verifications(const LogCapture &log)
{
    // Both texts are added up, so a repeated request for an article is counted also while the
    // first one is still unanswered.
    return log.count(QStringLiteral("Provjera artikla ")) + log.count(QStringLiteral("Verifikacija artikla u toku"));
}

// The engine's printer, answering receipts from its own thread; receipt numbers from 314.
class Shop
{
public:
    Shop()
    {
        // The registry outlives the Shop, so the next Shop puts its own printer under the same
        // path.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        // The tests rely on this start: the first receipt that succeeds gets 314 and the next one
        // 315.
        printer.nextReceiptId = 314;
    }
    bool start()
    {
        // A non-null workTimer shows that the printer has got going. The wait gives up after a
        // minute and returns false, so callers wrap this in QVERIFY.
        printer.start();
        return QTest::qWaitFor([this]() { return printer.workTimer != nullptr; }, 60000);
    }
    // Until this call the engine has no printer, and its hand-offs are skipped as noPrinter shows.
    void connect() { engine.setFiscalPrinterId(QStringLiteral("/fp")); }
    // Returns a plain new Document without an owner. A test that just converts it keeps it in a
    // unique_ptr; a test that prints it passes it to the engine, where the open-documents model
    // and the receipt hold it as observers.
    Document *load(int id)
    {
        auto *d = new Document();
        d->dbSelect(id);
        return d;
    }

    PosCore engine;
    // Declared after the engine: it stops before the engine's receipt goes away.
    FakeFiscalPrinter printer;
};

} // namespace

// Qt Test runs the private slots in turn, and a slot with a _data partner once per row. A test
// opens its own database instead of sharing one from initTestCase, because the rows run over
// several database drivers.
class TestFiscalHandoff : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

    // storeDocuments is passed as the function that fills the new database. The tests return on
    // false before they build a Shop, since the engine works on these tables.
    bool openShop() { return enginedatabase::open(database, storeDocuments); }

private slots:
    // Registers the pointer type so that queued connections and QSignalSpy can carry Document
    // arguments.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void cleanup()
    {
        // Qt Test calls cleanup after each row, also after a failed one, so the next driver starts
        // afresh. The tables are reset while the database object still exists; the object goes
        // next and the connections last.
        enginedatabase::resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // A hand-off fills and answers for its own receipt only, a child of its engine; the engine's receipt stays
    // as it was.
    void ownReceipt_data() { TestDatabase::driverRows(); }
    void ownReceipt()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        std::unique_ptr<Document> sale(shop.load(6));
        // Declared last, so it is destroyed before the sale and the engine it was built with.
        FiscalHandoff handoff(&shop.engine);
        QVERIFY(handoff.receipt() != shop.engine.receipt());
        QCOMPARE(handoff.receipt()->parent(), &shop.engine);
        // The false asks for a ticket, which leaves the receipt's fiscal flag unset.
        handoff.fill(sale.get(), false);
        QCOMPARE(handoff.receipt()->id, 6u);
        QCOMPARE(handoff.receipt()->sales.size(), 3);
        QVERIFY(!handoff.receipt()->fiscal);
        // Three sales went into the hand-off's receipt, so an empty engine receipt shows that the
        // two share nothing.
        QCOMPARE(shop.engine.receipt()->sales.size(), 0);

        // A ticket's completion stores nothing and is not announced.
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        handoff.completed(handoff.receipt());
        QCOMPARE(completed.count(), 0);
        QVERIFY(!handoff.pendingDocument());
        // The column is still NULL, which toInt reads as 0.
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_id")).toInt(), 0);
    }

    void conversion_data() { TestDatabase::driverRows(); }
    void conversion()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        std::unique_ptr<Document> sale(shop.load(6));
        LogCapture log;
        // This fills the receipt without sending it to print. With the second argument left out
        // the receipt is a fiscal one.
        shop.engine.documentToReceipt(sale.get());
        const FPReceipt *receipt = shop.engine.receipt();
        QCOMPARE(receipt->id, 6u);
        QCOMPARE(receipt->code, QStringLiteral("R-5"));
        QVERIFY(receipt->fiscal);
        QCOMPARE(receipt->user.id, 1);
        QCOMPARE(receipt->user.username, QStringLiteral("ana"));
        // The shown name equals the username here, and the password stays out of the receipt.
        QCOMPARE(receipt->user.name, QStringLiteral("ana"));
        QVERIFY(receipt->user.password.isEmpty());
        // Three lines of two articles: three sales, two articles, each verified once.
        QCOMPARE(receipt->sales.size(), 3);
        // Articles are keyed by fiscal id, so item 1 appears as 11 and item 2 as 12. A sale keeps
        // the id of its document line, such as 22, and points to the article through item.
        QCOMPARE(receipt->items.keys(), (QList<int> { 11, 12 }));
        QCOMPARE(receipt->items.value(12).name, QStringLiteral("Kapa"));
        // The third line repeats article 11 and must not ask the printer again, so three lines
        // give two requests.
        QCOMPARE(verifications(log), 2);
        const FPSale second = receipt->sales.at(1);
        QCOMPARE(second.id, 22);
        QCOMPARE(second.item, 12);
        QCOMPARE(second.quantity, 1.0);
        QCOMPARE(second.price, 20.0);
        QCOMPARE(second.discountPrice, 2.0);
        QCOMPARE(second.discountPercent, 0.0);
        QCOMPARE(second.name, QStringLiteral("Kapa"));
        QCOMPARE(receipt->sales.at(2).item, 11);
        QCOMPARE(receipt->sales.at(2).discountPrice, 0.5);
        QCOMPARE(receipt->payments.size(), 2);
        QCOMPARE(receipt->payments.at(0).type, 0);
        QCOMPARE(receipt->payments.at(0).received, 10.0);
        // Change is what was received less what was due: 10 - 6.5 = 3.5.
        QCOMPARE(receipt->payments.at(0).change, 3.5);
        QCOMPARE(receipt->payments.at(0).name, QStringLiteral("Gotovina"));
        QCOMPARE(receipt->payments.at(1).type, 3);
        QCOMPARE(receipt->payments.at(1).name, QStringLiteral("Kartica"));
        QVERIFY(log.contains(QStringLiteral("Konverzija dokumenta u fiskalni racun\n{"), QtDebugMsg));

        // Refilled for a ticket of a document without payments: nothing of the first one stays.
        std::unique_ptr<Document> unpaid(shop.load(7));
        // The engine refills the same receipt object, so the pointer taken above stays valid and
        // shows the new content.
        shop.engine.documentToReceipt(unpaid.get(), false);
        QVERIFY(!receipt->fiscal);
        QCOMPARE(receipt->sales.size(), 1);
        QCOMPARE(receipt->items.keys(), QList<int> { 12 });
        QVERIFY(receipt->payments.isEmpty());

        log.clear();
        // A null document still clears the receipt. Otherwise the sale of document 7 would remain
        // in it and could be printed later.
        shop.engine.documentToReceipt(nullptr);
        QVERIFY(log.contains(QStringLiteral("Nije odabran tekuci dokument, ne moze se napraviti fiskalni dokument"),
                             QtCriticalMsg));
        QVERIFY(receipt->sales.isEmpty());
        QCOMPARE(receipt->id, 0u);
    }

    void withoutShiftUser_data() { TestDatabase::driverRows(); }
    void withoutShiftUser()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        // A shift that names no user.
        Shift::instance()->insert(QStringLiteral("user_id"), QVariant());
        std::unique_ptr<Document> sale(shop.load(6));
        LogCapture log;
        shop.engine.documentToReceipt(sale.get());
        // Neither the document nor the shift names a user now. The conversion logs this and
        // carries on: the user is left blank with id 0, yet the three sales are there.
        QVERIFY(log.contains(QStringLiteral("Nije učitan korisnik/smjena za štampu fiskalnog računa"), QtCriticalMsg));
        QCOMPARE(shop.engine.receipt()->user.id, 0);
        QVERIFY(shop.engine.receipt()->user.username.isEmpty());
        QCOMPARE(shop.engine.receipt()->sales.size(), 3);
    }

    // The receipt names the user who made the sale, also one the table got after the engine read its users (the
    // default users of a first start); the shift's user stands in for a document saved without one.
    void operatorIsTheSeller_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QVariant>("documentUser");
        QTest::addColumn<int>("shiftUser");
        QTest::addColumn<int>("operatorId");
        QTest::addColumn<QString>("operatorName");
        // Three rows per driver. The document's user wins over the shift's: with document user 1
        // and shift user 2 the operator is ana. With a null document user and shift user 2 it is
        // marko.
        for (const auto &driver : TestDatabase::drivers()) {
            const QByteArray tag = driver.first;
            QTest::newRow(tag + "seller added after the load")
                << driver.second << QVariant(2) << 1 << 2 << QStringLiteral("marko");
            QTest::newRow(tag + "seller known from the start")
                << driver.second << QVariant(1) << 2 << 1 << QStringLiteral("ana");
            QTest::newRow(tag + "no seller, shift's user added after the load")
                << driver.second << QVariant() << 2 << 2 << QStringLiteral("marko");
        }
    }
    void operatorIsTheSeller()
    {
        QFETCH(QVariant, documentUser);
        QFETCH(int, shiftUser);
        QFETCH(int, operatorId);
        QFETCH(QString, operatorName);
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        // Proves that the user model has been read before marko is inserted. Without this order
        // the rows about a user added after the load would test nothing.
        QVERIFY(UserModel::instance()->idMap.contains(1));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (2, 'marko', 'y')")));
        // Changes the loaded shift in memory; the stored row keeps user 1.
        Shift::instance()->insert(QStringLiteral("user_id"), shiftUser);
        std::unique_ptr<Document> sale(shop.load(6));
        // Set after the load, so it overrides what the row held. A null value stands for a
        // document saved without a seller.
        sale->insert(QStringLiteral("user_id"), documentUser);
        LogCapture log;
        shop.engine.documentToReceipt(sale.get());
        QVERIFY(!log.contains(QStringLiteral("Nije učitan korisnik/smjena za štampu fiskalnog računa")));
        QCOMPARE(shop.engine.receipt()->user.id, operatorId);
        QCOMPARE(shop.engine.receipt()->user.username, operatorName);
    }

    void noPrinter_data() { TestDatabase::driverRows(); }
    void noPrinter()
    {
        if (!openShop())
            return;
        PosCore engine;
        // Taken after the engine is built, because document 8 is already among the open documents
        // by then.
        const int rows = engine.openDocumentModel()->rowCount();
        QSignalSpy failed(&engine, &PosCore::fiscalReceiptFailed);
        LogCapture log;
        // Both entry points stop before a receipt is filled, which is why the message shows
        // receipt 0 twice. A skipped receipt is logged but does not count as failed, so no failure
        // signal follows.
        engine.fiscalizeCurrentDocument();
        engine.fiscalizeDocumentId(6);
        QCOMPARE(log.count(QStringLiteral("Preskocen fiskalni racun (0), stampac nije podesen"), QtCriticalMsg), 2);
        QCOMPARE(engine.openDocumentModel()->rowCount(), rows);
        QVERIFY(!engine.pendingDocument());
        QVERIFY(!engine.busy());
        QCOMPARE(failed.count(), 0);
    }

    // The printer's number and the open day are stored on the document; the receipt lets it go.
    void completion_data() { TestDatabase::driverRows(); }
    void completion()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QVERIFY(shop.start());
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        // A QPointer turns null when its object is deleted, so the later check on sale proves that
        // the document outlived its receipt.
        QPointer<Document> sale(shop.load(6));
        shop.engine.printReceiptFP(sale);
        // A closed document from outside joins the open ones and is held by the receipt too.
        QVERIFY(shop.engine.openDocumentModel()->idMap.contains(6));
        QCOMPARE(shop.engine.pendingDocument(), sale.data());
        QVERIFY(sale->isObserver(shop.engine.receipt()));
        // The answer comes from the printer's thread, so the test has to keep the event loop
        // running until it arrives.
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        // Leaves time for a second, unwanted announcement to show up before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_id")).toInt(), 314);
        const int closure = shop.engine.fiscalClosureModel()->currentId();
        // Checked first, because a missing closure and a NULL column would both read as 0 and the
        // comparison below would pass.
        QVERIFY(closure > 0);
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_closure_id")).toInt(), closure);
        QVERIFY(!shop.engine.pendingDocument());
        QVERIFY(sale);
        // The receipt has let go of the document, while the open-documents model still keeps it
        // alive.
        QVERIFY(!sale->isObserver(shop.engine.receipt()));
        QVERIFY(!shop.engine.busy());
    }

    void ticket_data() { TestDatabase::driverRows(); }
    void ticket()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        // Held by the open-documents model once handed over.
        Document *sale = shop.load(6);
        // The printer is not started, so the ticket stays under way and the engine busy until the
        // test ends the receipt itself.
        shop.engine.printTicketFP(sale);
        QVERIFY(shop.engine.busy());
        QVERIFY(!shop.engine.receipt()->fiscal);
        QVERIFY(!shop.engine.pendingDocument());
        QVERIFY(!sale->isObserver(shop.engine.receipt()));
        LogCapture log;
        // The number has to be on the receipt before the notification, since the completion reads
        // it from there.
        shop.engine.receipt()->setFiscalId(9);
        shop.engine.receipt()->notifyCompleted();
        QVERIFY(
            log.contains(QStringLiteral("Nefiskalni racun 6 uspjesno zavrsen, dobijen fiskalni id 9 "), QtDebugMsg));
        QCOMPARE(completed.count(), 0);
        // Even with number 9 on the receipt, a ticket leaves the document's row alone.
        QVERIFY(documentValue(6, QStringLiteral("fiscal_id")).isNull());
    }

    void failure_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QString>("error");
        // Document 7 has one line of 1 x 20 and no payment, hence 0 paid for 20 in the first text.
        // The second text is given to the printer by the test.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "refused at once")
                << driver.second << true << QStringLiteral("Nedovoljno placanje 0 za iznos 20");
            QTest::newRow(driver.first + "failed by the printer")
                << driver.second << false << QStringLiteral("Nema papira");
        }
    }
    void failure()
    {
        QFETCH(bool, atOnce);
        QFETCH(QString, error);
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QVERIFY(shop.start());
        shop.printer.failReceipts = true;
        // Set in the later case alone; when the receipt is refused at once, the text must come
        // from the payment check itself.
        if (!atOnce)
            shop.printer.setLastError(error);
        ScriptedPrompt prompt;
        // The answer must be ready before the hand-off, because the message is asked during the
        // call or while the test waits below.
        prompt.answer(QString());
        QSignalSpy failed(&shop.engine, &PosCore::fiscalReceiptFailed);
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        LogCapture log;
        // Document 7 has no payment: the printer refuses it at once; document 6 it takes and fails later.
        shop.engine.fiscalizeDocumentId(atOnce ? 7 : 6);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        const QString id = atOnce ? QStringLiteral("7") : QStringLiteral("6");
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Message);
        QCOMPARE(question.title, QStringLiteral("Štampa fiskalnog računa"));
        QCOMPARE(question.label, error);
        QVERIFY(question.informativeText.startsWith(
            QStringLiteral("Desila se greška prilikom fiskalizacije dokumenta id: ") + id + QStringLiteral("\n\n")));
        QVERIFY(question.informativeText.contains(QStringLiteral("NE PRAVITI NOVI DOKUMENT ZA OVU PRODAJU")));
        QVERIFY(question.informativeText.endsWith(QStringLiteral("Pregled prodaje -> Pretraga dokumenata ") + id));
        QVERIFY(log.contains(question.informativeText, QtWarningMsg));
        QCOMPARE(completed.count(), 0);
        QVERIFY(documentValue(id.toInt(), QStringLiteral("fiscal_id")).isNull());
        // It stays pending until the next hand-off.
        QVERIFY(shop.engine.pendingDocument());
        QCOMPARE(shop.engine.pendingDocument()->id(), id.toInt());
    }

    // A hand-off while the receipt waits in the printer's queue is refused aloud, the queued one untouched.
    void whileQueued_data() { TestDatabase::driverRows(); }
    void whileQueued()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QSignalSpy failed(&shop.engine, &PosCore::fiscalReceiptFailed);
        // The printer has not been started, so the receipt of document 6 stays in the queue for as
        // long as the test needs.
        shop.engine.fiscalizeDocumentId(6);
        QVERIFY(shop.engine.receipt()->isQueued());
        Document *pending = shop.engine.pendingDocument();
        LogCapture log;
        shop.engine.fiscalizeDocumentId(7);
        QVERIFY(log.contains(QStringLiteral("Fiskalni racun u toku, dokument 7 nije poslat na stampu"), QtCriticalMsg));
        QCOMPARE(shop.engine.lastError(), QStringLiteral("Fiskalni racun u toku, dokument 7 nije poslat na stampu"));
        // A refusal counts as a failure of document 7, although the receipt it ran into is still
        // going to be printed.
        QCOMPARE(failed.count(), 1);
        // The refusal must come before the receipt is refilled, otherwise document 6 would be
        // printed with the line of document 7.
        QCOMPARE(shop.engine.receipt()->id, 6u);
        QCOMPARE(shop.engine.receipt()->sales.size(), 3);
        QCOMPARE(shop.engine.pendingDocument(), pending);
        QVERIFY(!shop.engine.openDocumentModel()->idMap.contains(7));
        // Asked again: said again.
        log.clear();
        // The error text is the same as before, so this shows that a repeated error is still
        // logged and signalled.
        shop.engine.fiscalizeDocumentId(7);
        QCOMPARE(log.count(QStringLiteral("Fiskalni racun u toku, dokument 7 nije poslat na stampu"), QtCriticalMsg),
                 1);
        QCOMPARE(failed.count(), 2);
        // The queued receipt ends as usual.
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        // Starting the printer now lets it take the queued receipt and give it 314.
        QVERIFY(shop.start());
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_id")).toInt(), 314);
        QVERIFY(documentValue(7, QStringLiteral("fiscal_id")).isNull());
    }

    // A completion that finds no pending document still stores the number, on the stored row.
    void completionWithoutPending_data() { TestDatabase::driverRows(); }
    void completionWithoutPending()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        std::unique_ptr<Document> sale(shop.load(6));
        // Converting does not make the document pending, and the reset below destroys it. The
        // completion is left with the receipt's id 6 alone and has to load the row by it.
        shop.engine.documentToReceipt(sale.get());
        sale.reset();
        LogCapture log;
        shop.engine.receipt()->setFiscalId(314);
        shop.engine.receipt()->notifyCompleted();
        QVERIFY(log.contains(QStringLiteral("Ucitavam iz baze"), QtCriticalMsg));
        QCOMPARE(completed.count(), 1);
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_id")).toInt(), 314);
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_closure_id")).toInt(),
                 shop.engine.fiscalClosureModel()->currentId());

        // A receipt of a document that is not stored: said, and not reported as done.
        shop.engine.receipt()->id = 99;
        shop.engine.receipt()->notifyCompleted();
        QCOMPARE(shop.engine.lastError(), QStringLiteral("Dokument 99 nije pronadjen, fiskalni id 314 nije sacuvan"));
        QCOMPARE(completed.count(), 1);
    }

    // The next hand-off lets go of the document of the failed one: a copy held by the receipt alone goes.
    void nextHandoffReleasesPrevious_data() { TestDatabase::driverRows(); }
    void nextHandoffReleasesPrevious()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QVERIFY(shop.start());
        ScriptedPrompt prompt;
        QSignalSpy failed(&shop.engine, &PosCore::fiscalReceiptFailed);
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        // Document 8 is open: the stored copy is held by the receipt only.
        shop.printer.failReceipts = true;
        // The model already holds another object for document 8, so the copy loaded here does not
        // join it and the receipt is its one observer.
        shop.engine.fiscalizeDocumentId(8);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QPointer<Document> copy = shop.engine.pendingDocument();
        QVERIFY(copy);
        QCOMPARE(copy->observerCount(), 1);
        shop.printer.failReceipts = false;
        shop.engine.fiscalizeDocumentId(6);
        // The copy is gone as soon as the call returns, with no turn of the event loop in between.
        QVERIFY(!copy);
        QCOMPARE(shop.engine.pendingDocument()->id(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        // The failed receipt used up no number, so document 6 still gets 314.
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_id")).toInt(), 314);
        QVERIFY(documentValue(8, QStringLiteral("fiscal_id")).isNull());
    }

    // A stored copy of a document already open: the open list is unchanged and the copy is freed once done.
    void fiscalizeOpenDocument_data() { TestDatabase::driverRows(); }
    void fiscalizeOpenDocument()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QVERIFY(shop.engine.openDocumentModel()->idMap.contains(8));
        Document *open = static_cast<Document *>(shop.engine.openDocumentModel()->idMap.value(8));
        const int rows = shop.engine.openDocumentModel()->rowCount();
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        shop.engine.fiscalizeDocumentId(8);
        QPointer<Document> copy = shop.engine.pendingDocument();
        QVERIFY(copy);
        // Two objects now stand for the same row: the sale the user has open and the copy being
        // printed.
        QVERIFY(copy.data() != open);
        QCOMPARE(copy->observerCount(), 1);
        QCOMPARE(shop.engine.openDocumentModel()->rowCount(), rows);
        QCOMPARE(shop.engine.openDocumentModel()->idMap.value(8), open);
        // Started this late so that the checks above see the pending copy before an answer can
        // release it.
        QVERIFY(shop.start());
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QVERIFY(!copy);
        QCOMPARE(shop.engine.openDocumentModel()->rowCount(), rows);
        QCOMPARE(documentValue(8, QStringLiteral("fiscal_id")).toInt(), 314);
    }

    // A receipt given up by the receipt timer: the dialog shows what the printer said, not an empty text.
    void timedOutReceiptShowsThePrinterError_data() { TestDatabase::driverRows(); }
    void timedOutReceiptShowsThePrinterError()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QVERIFY(shop.start());
        // The printer takes the receipt but stays silent, so the timeout is what ends it.
        shop.printer.answerReceipts = false;
        // The timeout and error text are set in the printer's own thread, and the blocking call
        // returns when that is done. The printer must be running first: a blocking call to a
        // receiver in the calling thread would deadlock.
        QMetaObject::invokeMethod(
            &shop.printer,
            [&]() {
                shop.printer.setReceiptTimeout(300);
                shop.printer.setLastError(QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
            },
            Qt::BlockingQueuedConnection);
        ScriptedPrompt prompt;
        prompt.answer(QString());
        QSignalSpy failed(&shop.engine, &PosCore::fiscalReceiptFailed);
        shop.engine.fiscalizeDocumentId(6);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().first().label, QStringLiteral("Fiskalni stampac ne odgovara na komandu"));
        // The engine puts the document's number before the printer's text, while the dialog's
        // label shows that text alone.
        QCOMPARE(shop.engine.lastError(),
                 QStringLiteral("Dokument 6 nije fiskalizovan: Fiskalni stampac ne odgovara na komandu"));
        QVERIFY(documentValue(6, QStringLiteral("fiscal_id")).isNull());
    }

    // A document with its fiscal number is not fiscalised again; the number printed for a stored copy of an
    // open sale reaches the sale the engine holds, so closing it prints nothing more.
    void fiscalisedOnlyOnce_data() { TestDatabase::driverRows(); }
    void fiscalisedOnlyOnce()
    {
        if (!openShop())
            return;
        // The type takes part in closing only when active.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document_type SET active = 1")));
        Shop shop;
        shop.connect();
        QVERIFY(shop.start());
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        shop.engine.fiscalizeDocumentId(8);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        auto *open = static_cast<Document *>(shop.engine.openDocumentModel()->idMap.value(8));
        QVERIFY(open);
        // The copy was printed, yet the number is also on the open object. Closing the sale looks
        // at this object, so without it a second receipt would be printed.
        QCOMPARE(open->fiscalId(), 314);
        LogCapture log;
        shop.engine.fiscalizeDocumentId(8);
        QCOMPARE(shop.engine.lastError(), QStringLiteral("Dokument 8 je vec fiskalizovan, fiskalni broj 314"));
        shop.engine.openDocumentModel()->setCurrent(open);
        QCOMPARE(shop.engine.document(), open);
        // Closing succeeds and sets the status to ok, but finds the number 314 and skips the
        // printer.
        QVERIFY(shop.engine.completeCurrentDocument());
        QVERIFY2(log.text().contains(QStringLiteral("Fiskalizacija ranije zavrsena, fiskalni id  314")),
                 qPrintable(log.text()));
        // Gives an unwanted second receipt time to reach the printer before its calls are read.
        QTest::qWait(200);
        QStringList loads;
        // The call list is read in the printer's thread, and the blocking call makes sure loads is
        // filled before it is compared.
        QMetaObject::invokeMethod(
            &shop.printer, [&]() { loads = shop.printer.calls.filter(QStringLiteral("loadReceipt")); },
            Qt::BlockingQueuedConnection);
        QCOMPARE(loads, QStringList { QStringLiteral("loadReceipt(8)") });
        QCOMPARE(documentValue(8, QStringLiteral("fiscal_id")).toInt(), 314);
        QCOMPARE(documentValue(8, QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(completed.count(), 1);
    }

    // The number arrives while the document table cannot be written: kept on the document, saved at the next
    // hand-off, never reported as stored before it is.
    void failedSaveKeepsFiscalId_data() { TestDatabase::driverRows(); }
    void failedSaveKeepsFiscalId()
    {
        if (!openShop())
            return;
        Shop shop;
        shop.connect();
        QSignalSpy completed(&shop.engine, &PosCore::fiscalReceiptCompleted);
        // The printer is still stopped, so the receipt waits while the table is renamed and its
        // number is certain to meet a failing save.
        shop.engine.fiscalizeDocumentId(6);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document RENAME TO document_gone")));
        LogCapture log;
        QVERIFY(shop.start());
        // The error text is what the test waits for, since no completion is announced for a number
        // that was not stored.
        QTRY_VERIFY_WITH_TIMEOUT(!shop.engine.lastError().isEmpty(), 60000);
        QCOMPARE(shop.engine.lastError(), QStringLiteral("Fiskalni id 314 dokumenta 6 nije sacuvan u bazi"));
        // Renamed back before the checks, because documentValue reads the same table.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_gone RENAME TO document")));
        QCOMPARE(completed.count(), 0);
        QVERIFY(documentValue(6, QStringLiteral("fiscal_id")).isNull());
        QVERIFY(shop.engine.pendingDocument());
        QCOMPARE(shop.engine.pendingDocument()->fiscalId(), 314);

        // The next hand-off saves the held number before it goes on, so 314 can be read without
        // waiting. Were the pending document dropped first, the printed number would be lost.
        shop.engine.fiscalizeDocumentId(8);
        QCOMPARE(documentValue(6, QStringLiteral("fiscal_id")).toInt(), 314);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        // Document 6 used 314, so the second receipt gets 315.
        QCOMPARE(documentValue(8, QStringLiteral("fiscal_id")).toInt(), 315);
    }
};

// Creates the application object that the event loop and the waits need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFiscalHandoff)
#include "tst_fiscalhandoff.moc"
