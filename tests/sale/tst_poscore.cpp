/*
 * Runs PosCore, the object that joins the catalogue, documents, cards, users and fiscal printer,
 * against a real test database. Each test opens and fills the database first and builds the engine
 * afterwards, since the engine loads its models while it is constructed. Actions are then checked
 * on several sides: the models, the emitted signals, the log and the stored rows. Tests that need
 * a failing query rename a table for a moment and name it back before they go on.
 */
#include "../documents/documentlists.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/itembarcode.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/opendocumentmodel.h"
#include "enginedatabase.h"
#include "fakefiscalprinter.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A fake printer that keeps the sales shown on its customer display.
class DisplayPrinter : public FakeFiscalPrinter
{
public:
    // One entry per call, in call order: the sale passed in and the total passed with it.
    QList<QPair<FPSale, double>> shown;
    // QObject::receivers() is protected, so the count is offered from this subclass. It counts
    // connections, which means that a slot connected twice counts as two.
    int verifiedReceivers() const { return receivers(SIGNAL(itemVerified(Item *))); }
    void doDisplayFPSale(FPSale sale, double total) override { shown.append({ sale, total }); }
};

// Items 1 and 2 with fiscal ids 11 and 12; store 5, company 6; user 1 in shift 3; documents 4 and 6 open, 6
// has lines of item 2 then item 1.
bool storeSale()
{
    // The && chain stops at the first statement that fails, and the caller then gets false. Rows
    // that others refer to go in first: the tax before the items, the user before the shift, the
    // documents before their lines. The two documents differ by an hour, and only 6 has lines,
    // worth 1 x 20 + 2 x 3 = 26.
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id, fiscal_id) VALUES "
                                             "(1, 'A1', 'Majica', 3, 1, 11), (2, 'B2', 'Kapa', 20, 1, 12)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES "
                                             "(5, 'Centar', 'store', 'C'), (6, 'Firma', 'partner', 'F')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES (1, 1, 5, 7)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO user (id, username, password_hash) VALUES (1, 'ana', 'x')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (3, 1, '2026-12-01 08:00:00')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync) VALUES (1, 'Racun', 'invoice', 0, -1, 1, 0, 0, "
                                             "0, 0)")
                                  .arg(customerColumn()))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document (id, issue_date, status, description) VALUES "
                                             "(4, '2026-03-15 10:00:00', 'open', 'Cetiri'), "
                                             "(6, '2026-03-15 11:00:00', 'open', 'Sest')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, "
                                             "quantity, price) VALUES (1, 6, 2, 'Kapa', 1, 20), "
                                             "(2, 6, 1, 'Majica', 2, 3)"));
}

// Builds a line that has no parent and is not stored. The tests pass it straight on to the engine
// or to a document's items and do not delete it themselves.
DocumentItem *line(int itemId, double quantity, double price, const QString &description)
{
    auto *item = new DocumentItem();
    item->setItemId(itemId);
    item->setQuantity(quantity);
    item->setPrice(price);
    item->setDescription(description);
    return item;
}

// The fiscal ids of the verification log lines, in order.
QStringList checkedItems(const LogCapture &log)
{
    // Keeps the part of each matching message after the fixed words, so a check of item 2 comes
    // out as 2 "Kapa", with the quotes that the log puts round the name. Other messages are
    // skipped.
    QStringList names;
    for (const auto &message : log.messages())
        if (message.second.contains(QStringLiteral("Provjera artikla ")))
            names.append(message.second.section(QStringLiteral("Provjera artikla "), 1).trimmed());
    return names;
}

} // namespace

// Nearly every slot is paired with a _data slot that supplies the database drivers, so one test
// body runs once for each of them. Nothing is carried over between runs: the database is filled
// anew and the engine is a local of the test.
class TestPosCore : public QObject
{
    Q_OBJECT

private:
    // Held by the class and not by the test, so that it outlives the test's engine and is released
    // in cleanup().
    std::unique_ptr<TestDatabase> database;

    // Passes storeSale along as the step that fills the database. On false the tests return at
    // once, because an engine without these rows would only produce follow-on failures.
    bool openSale() { return enginedatabase::open(database, storeSale); }

private slots:
    void initTestCase()
    {
        // QSignalSpy can only record argument types known to the meta-type system. Without this
        // the pointers could not be read back from the recorded signals.
        qRegisterMetaType<Document *>();
        qRegisterMetaType<Card *>();
    }
    // The order matters: the tables are reset while the database object still exists, then that
    // object is destroyed, and closeAll() comes last. The engine, a local of the test, is already
    // gone by now.
    void cleanup()
    {
        enginedatabase::resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // One row per database driver, supplied by the shared helper; the other _data slots here do
    // the same.
    void construction_data() { TestDatabase::driverRows(); }
    void construction()
    {
        if (!openSale())
            return;
        // Also shows that the engine of an earlier run gave up its place as the instance when it
        // was destroyed.
        QVERIFY(!PosCore::instance());
        PosCore engine;
        QCOMPARE(PosCore::instance(), &engine);
        {
            // The first engine stays the instance. A second one neither takes the place over nor
            // clears it when it goes out of scope.
            PosCore second;
            QCOMPARE(PosCore::instance(), &engine);
        }
        QCOMPARE(PosCore::instance(), &engine);
        // These models are shared ones, reached through their static pointers, and the engine only
        // hands them out. The models in the loop below belong to the engine.
        QCOMPARE(engine.taxModel(), TaxModel::one);
        QCOMPARE(engine.cardModel(), CardModel::one);
        QCOMPARE(engine.documentTypeModel(), DocumentTypeModel::one);
        QCOMPARE(engine.fiscalClosureModel(), FiscalClosureModel::one);
        QCOMPARE(engine.userModel(), UserModel::one);
        QCOMPARE(engine.itemModel(), ItemModel::one);
        QCOMPARE(engine.itemModel()->rowCount(), 2);
        // Being children of the engine, these are destroyed with it, so no caller may keep them
        // longer.
        for (QObject *own : std::initializer_list<QObject *> { engine.collectionModel(), engine.collectionGraphModel(),
                                                               engine.itemBarcodeModel(), engine.collectionItemModel(),
                                                               engine.itemStockModel(), engine.remoteStockModel(),
                                                               engine.openDocumentModel(), engine.receipt() })
            QCOMPARE(own->parent(), &engine);
        QVERIFY(engine.document());
        QCOMPARE(engine.document(), engine.openDocumentModel()->current());
        // Document 4 is in row 0 and 6 in row 1; the engine starts on the last of them.
        QCOMPARE(engine.document()->id(), 6);
        // The lines need the engine's own stock model, not another instance, to see the stock that
        // was loaded for the store.
        QCOMPARE(engine.document()->items->stockModel, engine.itemStockModel());
        QVERIFY(!engine.busy());
        QVERIFY(!engine.currentCard());
        QCOMPARE(engine.receipt()->sales.size(), 0);

        // The open-documents model's next current document is the engine's.
        QSignalSpy changed(&engine, &PosCore::documentChanged);
        // Row 0 is document 4, so the change must arrive once and carry the new document as its
        // argument.
        engine.openDocumentModel()->setCurrentRow(0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(engine.document()->id(), 4);
        QCOMPARE(changed.first().first().value<Document *>(), engine.document());

        // busy follows the engine receipt's place in the printer queue.
        QSignalSpy busy(&engine, &PosCore::busyChanged);
        // Going into the queue and coming out of it each emit the signal once, which makes two.
        engine.receipt()->setQueued(true);
        QVERIFY(engine.busy());
        engine.receipt()->setQueued(false);
        QVERIFY(!engine.busy());
        QCOMPARE(busy.count(), 2);
    }

    void storeAndCompany_data() { TestDatabase::driverRows(); }
    void storeAndCompany()
    {
        if (!openSale())
            return;
        PosCore engine;
        QSignalSpy store(&engine, &PosCore::storeIdChanged);
        // A model reset stands for a reload of the stock, so this spy shows whether the second,
        // equal id causes another query.
        QSignalSpy stockLoads(engine.itemStockModel(), &QAbstractItemModel::modelReset);
        engine.setStoreId(QStringLiteral("5"));
        engine.setStoreId(QStringLiteral("5"));
        QCOMPARE(store.count(), 1);
        QCOMPARE(stockLoads.count(), 1);
        QCOMPARE(engine.store()->name(), QStringLiteral("Centar"));
        // The only stock row belongs to subject 5, the store that was just set.
        QCOMPARE(engine.itemStockModel()->rowCount(), 1);
        QSignalSpy company(&engine, &PosCore::companyIdChanged);
        engine.setCompanyId(QStringLiteral("6"));
        engine.setCompanyId(QStringLiteral("6"));
        QCOMPARE(company.count(), 1);
        QCOMPARE(engine.company()->name(), QStringLiteral("Firma"));
    }

    void fiscalPrinter_data() { TestDatabase::driverRows(); }
    void fiscalPrinter()
    {
        if (!openSale())
            return;
        PosCore engine;
        DisplayPrinter printer;
        QObject other;
        other.setObjectName(QStringLiteral("Vaga"));
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        ObjectModel::instance()->registerObject(QStringLiteral("/vaga"), &other);
        QSignalSpy changed(&engine, &PosCore::fiscalPrinterIdChanged);
        // Capturing has to start before the printer is set, because setting it checks the lines of
        // the current document right away.
        LogCapture log;
        engine.setFiscalPrinterId(QStringLiteral("/fp"));
        // The current document's lines in line order: item 2 (fiscal 12), then item 1 (fiscal 11).
        QCOMPARE(checkedItems(log), (QStringList { "2 \"Kapa\"", "1 \"Majica\"" }));
        // The entries are keyed by fiscal id, 11 for item 1 and 12 for item 2. They are compared
        // in rising order here, unlike the log, which follows the order of the lines.
        QCOMPARE(printer.itemsToRead.keys(), (QList<int> { 11, 12 }));
        // Unlike the store id, an equal printer id is not ignored: the signal is emitted again and
        // the printer is connected again.
        engine.setFiscalPrinterId(QStringLiteral("/fp"));
        QCOMPARE(changed.count(), 2);
        // Connected twice: one verification reaches the engine twice.
        QCOMPARE(printer.verifiedReceivers(), 2);

        // An unknown path and an object that is no fiscal printer are both refused with a critical
        // message, and the earlier printer, its id and the signal count remain.
        engine.setFiscalPrinterId(QStringLiteral("/nema"));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen uredjaj id =  \"/nema\""), QtCriticalMsg));
        engine.setFiscalPrinterId(QStringLiteral("/vaga"));
        QVERIFY(log.contains(QStringLiteral("\"Vaga\" nije fiskalni stampac"), QtCriticalMsg));
        QCOMPARE(engine.fiscalPrinter(), &printer);
        QCOMPARE(engine.fiscalPrinterId(), QStringLiteral("/fp"));
        QCOMPARE(changed.count(), 2);

        // Another current document is verified in its line order too.
        log.clear();
        engine.openDocumentModel()->setCurrentRow(0);
        QCOMPARE(engine.document()->id(), 4);
        // Document 4 has no lines, so switching to it checks nothing.
        QCOMPARE(checkedItems(log), QStringList());
        // Emptied so that ids 11 and 12 are not still waiting from the first pass when document 6
        // becomes current again.
        printer.itemsToRead.clear();
        engine.openDocumentModel()->setCurrentRow(1);
        QCOMPARE(checkedItems(log), (QStringList { "2 \"Kapa\"", "1 \"Majica\"" }));
    }

    void mergeDocumentItem_data() { TestDatabase::driverRows(); }
    void mergeDocumentItem()
    {
        if (!openSale())
            return;
        PosCore engine;
        Document *sale = engine.document();
        QCOMPARE(sale->items->rowCount(), 2);
        // Without a printer the line is only merged.
        LogCapture log;
        // The item is already in the document, so its line grows from 2 to 3 and no row is added.
        // The total becomes 20 + 3 x 3 = 29.
        engine.mergeDocumentItem(line(1, 1, 3, QStringLiteral("Majica")));
        QCOMPARE(sale->items->rowCount(), 2);
        QCOMPARE(sale->total(), 29.0);
        QCOMPARE(checkedItems(log), QStringList());

        DisplayPrinter printer;
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        engine.setFiscalPrinterId(QStringLiteral("/fp"));
        // Setting the printer has just checked the whole document. Both records are emptied so
        // that only the effect of the next merge is seen.
        printer.itemsToRead.clear();
        log.clear();
        // The line goes from 3 to 5, and only this line is checked again, not the other one.
        engine.mergeDocumentItem(line(1, 2, 3, QStringLiteral("Majica")));
        QCOMPARE(sale->items->rowCount(), 2);
        QCOMPARE(checkedItems(log), QStringList { "1 \"Majica\"" });
        QCOMPARE(printer.shown.size(), 1);
        // The display gets the merged line with its full quantity of 5, not the 2 just added. The
        // item field reads 1, which is not the fiscal id 11.
        const FPSale shown = printer.shown.first().first;
        QCOMPARE(shown.id, 0);
        QCOMPARE(shown.item, 1);
        QCOMPARE(shown.quantity, 5.0);
        QCOMPARE(shown.price, 3.0);
        QCOMPARE(shown.discountPrice, 0.0);
        QCOMPARE(shown.discountPercent, 0.0);
        QCOMPARE(shown.name, QStringLiteral("Majica"));
        // The second value is the total of the whole document: 20 + 5 x 3 = 35.
        QCOMPARE(printer.shown.first().second, 35.0);
    }

    // A document that fails validation is saved all the same, stamped, and reported as not ready.
    void saveCurrent_data() { TestDatabase::driverRows(); }
    void saveCurrent()
    {
        if (!openSale())
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // The new document becomes the current one at once. Its id stays 0 until it is stored,
        // which is how the test can tell later that a row was written.
        engine.openDocumentModel()->newDocument();
        Document *sale = engine.document();
        QCOMPARE(sale->id(), 0);
        // No type: validation fails.
        sale->insert(QStringLiteral("document_type_id"), QVariant());
        sale->items->add(line(1, 1, 3, QStringLiteral("Majica")));
        // False here means only that the sale is not ready to go on. The positive id on the next
        // line shows that it was stored.
        QVERIFY(!engine.saveCurrent());
        QVERIFY(sale->id() > 0);
        // The test sets nothing but the store, which is saved as the supplier. Shift 3 and user 1
        // must be filled in by the engine.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document WHERE id = %1 AND status = 'open' "
                                                    "AND supplier_id = 5 AND shift_id = 3 AND user_id = 1")
                                         .arg(sale->id()))
                     .toInt(),
                 1);
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(sale->id()))
                     .toInt(),
                 1);
    }

    // A save that fails leaves no part of the sale in the database and reports false; the sale stays current.
    void saveCurrentUnderAFailingQuery_data() { TestDatabase::driverRows(); }
    void saveCurrentUnderAFailingQuery()
    {
        if (!openSale())
            return;
        PosCore engine;
        engine.openDocumentModel()->newDocument();
        Document *sale = engine.document();
        sale->items->add(line(1, 1, 3, QStringLiteral("Majica")));
        // Counted before the failing save, as the starting point for both checks below.
        const int documents = TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document")).toInt();
        // The document table is still there, so the sale itself could be written and only its line
        // fails. The unchanged count afterwards proves that no document without lines is left
        // behind.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item RENAME TO document_item_gone")));
        QVERIFY(!engine.saveCurrent());
        // The name is restored before the checks, and the second save needs it as well.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item_gone RENAME TO document_item")));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document")).toInt(), documents);
        QCOMPARE(engine.document(), sale);
        QCOMPARE(sale->items->rowCount(), 1);
        // Mended, the same sale saves whole.
        engine.saveCurrent();
        QVERIFY(sale->id() > 0);
        // Exactly one more than before: the failed attempt left nothing that the second one would
        // double.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document")).toInt(), documents + 1);
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(sale->id()))
                     .toInt(),
                 1);
    }

    void loadDocuments_data() { TestDatabase::driverRows(); }
    void loadDocuments()
    {
        if (!openSale())
            return;
        // Lines are deleted before the documents they point to, and both before the engine is
        // built, so that none of them is loaded at the start.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM document_item")));
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM document")));
        PosCore engine;
        // Inserted after the engine is built, so these can only come into the model through
        // loadDocuments().
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, issue_date, status) VALUES "
                                                  "(1, '2026-03-15 10:00:00', 'open'), "
                                                  "(2, '2026-03-15 10:00:00', 'pending'), "
                                                  "(3, '2026-03-15 10:00:00', 'ok'), "
                                                  "(4, '2026-03-15 10:00:00', 'failed'), "
                                                  "(5, '2026-03-15 10:00:00', 'deleted')")));
        // The model may already hold rows of its own, so the loaded ones are read from this
        // position on.
        const int before = engine.openDocumentModel()->rowCount();
        engine.loadDocuments();
        QList<int> ids;
        for (int row = before; row < engine.openDocumentModel()->rowCount(); ++row)
            ids.append(engine.openDocumentModel()->at(row)->id());
        // Document 3 is left out because its status is ok; every other status here is loaded,
        // deleted included.
        QCOMPARE(ids, (QList<int> { 1, 2, 4, 5 }));

        LogCapture log;
        const int rows = engine.openDocumentModel()->rowCount();
        // Document 2 is the second one loaded, which puts it at before + 1. If the id is not
        // known, the pointer stays null and no row is read.
        Document *open
            = engine.openDocumentModel()->idMap.value(2) ? engine.openDocumentModel()->at(before + 1) : nullptr;
        // A second object for an id that is already open is refused, and the model keeps the first
        // one. Two objects for one document could otherwise drift apart.
        auto *again = new Document();
        again->dbSelect(2);
        engine.addExternalDocument(again);
        QVERIFY(log.contains(QStringLiteral("Dokument vec postoji u otvorenim 2")));
        QCOMPARE(engine.openDocumentModel()->rowCount(), rows);
        QCOMPARE(engine.openDocumentModel()->idMap.value(2), open);
        // The refused object never entered the model, so the test still has to delete it.
        delete again;

        // loadDocuments() passed over document 3, so its id is free and the object is accepted. It
        // now sits in the model and is not deleted here.
        auto *external = new Document();
        external->dbSelect(3);
        engine.addExternalDocument(external);
        QVERIFY(log.contains(QStringLiteral("Eksterni dokument prihvacen 3")));
        QCOMPARE(engine.openDocumentModel()->rowCount(), rows + 1);
        QCOMPARE(engine.openDocumentModel()->idMap.value(3), external);
    }

    void loadDocumentsOfAFailedQuery_data() { TestDatabase::driverRows(); }
    void loadDocumentsOfAFailedQuery()
    {
        if (!openSale())
            return;
        PosCore engine;
        const int rows = engine.openDocumentModel()->rowCount();
        // With the table gone the query fails, and the documents already open must stay as they
        // are instead of being cleared.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document RENAME TO document_gone")));
        engine.loadDocuments();
        QCOMPARE(engine.openDocumentModel()->rowCount(), rows);
        // Named back so that the schema is whole again when cleanup() runs.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_gone RENAME TO document")));
    }

    void findCard_data() { TestDatabase::driverRows(); }
    void findCard()
    {
        if (!openSale())
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO card (id, vendor_id, code, type, name) VALUES "
                                                  "(1, 5, '123', 'barcode', 'Marko'), (2, 5, '456', 'rfid', 'Ana')")));
        PosCore engine;
        QSignalSpy changed(&engine, &PosCore::currentCardChanged);
        // Without a type the search finds the barcode card.
        engine.findCard(QStringLiteral("123"));
        QVERIFY(engine.currentCard());
        QCOMPARE(engine.currentCard()->id(), 1);
        QCOMPARE(engine.property("currentCard").value<Card *>(), engine.currentCard());
        Card *found = engine.currentCard();
        // Code 456 exists only as an rfid card, so a search without a type misses it. A miss keeps
        // the card found before and emits nothing.
        engine.findCard(QStringLiteral("456"));
        QCOMPARE(engine.currentCard(), found);
        engine.findCard(QStringLiteral("999"), QStringLiteral("barcode"));
        QCOMPARE(engine.currentCard(), found);
        QCOMPARE(changed.count(), 1);
        // With the type given the same code is found, and this is the second change in all.
        engine.findCard(QStringLiteral("456"), QStringLiteral("rfid"));
        QCOMPARE(engine.currentCard()->id(), 2);
        QCOMPARE(changed.count(), 2);
    }

    void insertSubjectAndBarcode_data() { TestDatabase::driverRows(); }
    void insertSubjectAndBarcode()
    {
        if (!openSale())
            return;
        PosCore engine;
        const int subjects = engine.subjectModel()->rowCount();
        // Made on the heap because the model keeps this very object: its map returns the same
        // pointer under the new id.
        auto *subject = new Subject();
        subject->setName(QStringLiteral("Novi kupac"));
        QVERIFY(engine.insertSubject(subject));
        QVERIFY(subject->id() > 0);
        QCOMPARE(engine.subjectModel()->rowCount(), subjects + 1);
        QCOMPARE(engine.subjectModel()->idMap.value(subject->id()), subject);
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT name FROM subject WHERE id = %1").arg(subject->id())).toString(),
            QStringLiteral("Novi kupac"));

        auto *barcode = new ItemBarcode();
        barcode->insert(QStringLiteral("item_id"), 1);
        barcode->insert(QStringLiteral("barcode"), QStringLiteral("3890001"));
        barcode->insert(QStringLiteral("quantity"), 1);
        // As with the subject, a successful save also puts the object into the engine's own model
        // under its new id.
        QVERIFY(engine.insertItemBarcode(barcode));
        QCOMPARE(engine.itemBarcodeModel()->idMap.value(barcode->id()), barcode);

        // Refused saves: the tables are gone.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE subject RENAME TO subject_gone")));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_barcode RENAME TO item_barcode_gone")));
        LogCapture log;
        // This one can live on the stack, as a refused save must not leave a pointer to it in the
        // model. The unchanged row count checks that.
        Subject refused;
        refused.setName(QStringLiteral("Odbijen"));
        QVERIFY(!engine.insertSubject(&refused));
        QVERIFY(log.contains(QStringLiteral("Subjekat nije unesen u bazu "), QtCriticalMsg));
        QCOMPARE(engine.subjectModel()->rowCount(), subjects + 1);
        ItemBarcode refusedBarcode;
        refusedBarcode.insert(QStringLiteral("item_id"), 1);
        refusedBarcode.insert(QStringLiteral("barcode"), QStringLiteral("3890002"));
        refusedBarcode.insert(QStringLiteral("quantity"), 1);
        // Counted after the successful insert above, so that only a row added by the refused save
        // would show.
        const int barcodes = engine.itemBarcodeModel()->rowCount();
        QVERIFY(!engine.insertItemBarcode(&refusedBarcode));
        QVERIFY(log.contains(QStringLiteral("Barkod nije sacuvan "), QtCriticalMsg));
        QCOMPARE(engine.itemBarcodeModel()->rowCount(), barcodes);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE subject_gone RENAME TO subject")));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_barcode_gone RENAME TO item_barcode")));
    }

    void refreshStockAndDiscount_data() { TestDatabase::driverRows(); }
    void refreshStockAndDiscount()
    {
        if (!openSale())
            return;
        PosCore engine;
        // Taken before the refresh, to show below that the remote stock does not add to the stored
        // items.
        const int items = TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item")).toInt();
        engine.refreshStock();
        RemoteStockModel *stock = engine.remoteStockModel();
        QCOMPARE(stock->rowCount(), 1);
        // Neither stored item has this name, so the row comes from the refresh and not from the
        // local tables.
        QCOMPARE(stock->data(stock->index(0, 1)).toString(), QStringLiteral("TestArtikal 1"));
        QCOMPARE(stock->data(stock->index(0, 2)).toString(), QStringLiteral("Test magacin"));
        // Columns 5 and 6 give their numbers as text with two decimals, so a change of format
        // would show up here too.
        QCOMPARE(stock->data(stock->index(0, 5)).toString(), QStringLiteral("1.00"));
        QCOMPARE(stock->data(stock->index(0, 6)).toString(), QStringLiteral("10.00"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), items);
        // The refresh fills only its own model, and the items for sale are still the two from
        // storeSale().
        QCOMPARE(engine.itemModel()->rowCount(), 2);
        QVERIFY(engine.checkoutDiscountJob(nullptr));
    }
};

QTEST_MAIN(TestPosCore)
#include "tst_poscore.moc"
