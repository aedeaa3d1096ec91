/*
 * Checks how the list of open documents chooses, replaces, saves and drops the document being
 * worked on. Most tests store a few documents, load a model and then compare three things: the
 * listed ids, the current document and the documents kept aside. The list and the current document
 * are separate, so a document can leave the list or the table and still be current. The document
 * type comes from a list filled by hand in init(), and the clock can be fixed, so that a new
 * document has known values.
 */
#include "core/clock.h"
#include "documentlines.h"
#include "documentlists.h"
#include "documents/documentitemmodel.h"
#include "documents/opendocumentmodel.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QSignalSpy>
#include <QTest>

namespace {

int countRows(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

// Documents of the table with their status; 6 has a line.
bool storeDocuments(const QString &rows)
{
    // The name of one column comes from customerColumn(), so it is filled in. The type is inserted
    // first, then the documents, then the line, and && stops at the first statement that fails.
    return TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync) VALUES (1, 'Racun', 'invoice', 0, -1, 1, 0, 0, "
                                             "0, 0)")
                                  .arg(customerColumn()))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document (id, issue_date, status, description) VALUES ")
                              + rows)
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO document_item (id, document_id, description, quantity, price) VALUES (1, 6, 'A', 2, 5)"));
}

// Ends without a separator, so that a test can append one more row after a comma.
const QString fourAndSix
    = QStringLiteral("(4, '2026-03-15 10:00:00', 'open', 'Cetiri'), (6, '2026-03-15 11:00:00', 'open', 'Sest')");

// Reads column 0 from the top down, so a comparison checks the order of the rows as well as the
// ids.
QList<int> listedIds(const OpenDocumentModel &model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data().toInt());
    return ids;
}

} // namespace

class TestOpenDocumentModel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        installLineCatalogue();
        installPaymentLists();
        // The note is given here and not in the row that storeDocuments() inserts, so a new
        // document that carries "Hvala" took it from this list.
        installRows(DocumentTypeModel::one,
                    QList<DocumentType *> { fromRow<DocumentType>(QJsonObject {
                        { "id", 1 }, { "name", "Racun" }, { "type", "invoice" }, { "note", "Hvala" } }) });
    }
    void cleanup()
    {
        // A time fixed by one test must not reach the next one.
        Clock::reset();
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void newestOpenDocumentIsCurrent_data() { TestDatabase::driverRows(); }
    void newestOpenDocumentIsCurrent()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeDocuments(fourAndSix));
        OpenDocumentModel model;
        // The spy is made before load(), so the signal that load() sends is counted.
        QSignalSpy changes(&model, &OpenDocumentModel::currentChanged);
        model.load();
        QCOMPARE(listedIds(model), QList<int>({ 4, 6 }));
        QVERIFY(model.current());
        // Both documents are open, and 6 has the higher id.
        QCOMPARE(model.current()->id(), 6);
        QCOMPARE(model.current()->items->rowCount(), 1);
        QCOMPARE(model.index(1, 4).data().toInt(), 1);
        // Row 1 is document 6. Its one line has quantity 2 and price 5, which gives 10.
        QCOMPARE(model.index(1, 8).data().toDouble(), 10.0);
        QVERIFY(model.keptDocuments.isEmpty());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(model.maxId, 6);

        // A document from another form is current for a while; the next document is the one it replaced.
        Document *current = model.current();
        auto *other = new Document();
        // setCurrent() puts the replaced document into keptDocuments, and nextDocument() takes it
        // out again, so the list of kept documents ends empty.
        model.setCurrent(other);
        QCOMPARE(model.current(), other);
        QCOMPARE(model.keptDocuments, QList<Document *>({ current }));
        model.nextDocument();
        QCOMPARE(model.current(), current);
        QVERIFY(model.keptDocuments.isEmpty());

        // A row past the end changes nothing.
        {
            LogCapture log;
            // With two documents the rows are 0 and 1, so 2 is the first row past the end.
            model.setCurrentRow(2);
            QVERIFY(log.contains(QStringLiteral("invalid list index ")));
        }
        QCOMPARE(model.current(), current);

        // Deleted from the database and the list, the document is still there for the one who works on it.
        model.deleteCurrent();
        QCOMPARE(listedIds(model), QList<int>({ 4 }));
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document WHERE id = 6")), 0);
        // The same pointer is still current, so deleting must not destroy the object.
        QCOMPARE(model.current(), current);
        QCOMPARE(model.current()->items->rowCount(), 1);
        {
            LogCapture log;
            // The current document is no longer in the list, so a second delete finds no id and
            // reports it.
            model.deleteCurrent();
            QVERIFY(log.contains(QStringLiteral("ID nije pronadjen za brisanje "), QtCriticalMsg));
        }
        model.setCurrentRow(0);
        QCOMPARE(model.current()->id(), 4);
        // Unlike deleteCurrent(), this takes the document out of the list and leaves its row in
        // the table, as the last count shows.
        model.removeCurrent();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.current()->description(), QStringLiteral("Cetiri"));
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document WHERE id = 4")), 1);
    }

    void newerFinishedDocumentGivesANewOne_data() { TestDatabase::driverRows(); }
    void newerFinishedDocumentGivesANewOne()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        // Document 8 is finished, so it is not listed, but it still counts for maxId. As 8 is
        // higher than the newest open id, 6, load() starts a new document instead of taking up 6.
        QVERIFY(storeDocuments(fourAndSix + QStringLiteral(", (8, '2026-03-15 12:00:00', 'ok', 'Osam')")));
        const QDateTime now(QDate(2026, 3, 16), QTime(9, 30));
        // Set before load(), which creates the new document, so that its issue date can be
        // compared exactly.
        Clock::setNow(now);
        OpenDocumentModel model;
        model.load();
        QCOMPARE(listedIds(model), QList<int>({ 4, 6 }));
        QCOMPARE(model.maxId, 8);
        Document *fresh = model.current();
        QVERIFY(fresh);
        // Id 0 marks a document that has no row yet.
        QCOMPARE(fresh->id(), 0);
        QCOMPARE(fresh->status(), QStringLiteral("open"));
        QCOMPARE(fresh->type(), QStringLiteral("invoice"));
        QCOMPARE(fresh->note(), QStringLiteral("Hvala"));
        QCOMPARE(fresh->issueDate(), now);
        QVERIFY(model.keptDocuments.isEmpty());

        // Saved, the new document joins the list once.
        QVERIFY(model.saveCurrent());
        QCOMPARE(model.rowCount(), 3);
        // The table already holds ids up to 8, so the new row must get a higher one.
        QVERIFY(fresh->id() > 8);
        QVERIFY(model.saveCurrent());
        QCOMPARE(model.rowCount(), 3);
        // Three rows were stored at the start and the first save added one; the second save must
        // not add another.
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document")), 4);

        // Another new document keeps the saved one.
        model.newDocument();
        QCOMPARE(model.keptDocuments, QList<Document *>({ fresh }));
        model.nextDocument();
        QCOMPARE(model.current(), fresh);
    }

    void noOpenDocument_data() { TestDatabase::driverRows(); }
    void noOpenDocument()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        // Nothing was stored, yet load() must still leave a current document to work on, a new one
        // with id 0.
        OpenDocumentModel model;
        model.load();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.current());
        QCOMPARE(model.current()->id(), 0);
        QVERIFY(model.keptDocuments.isEmpty());
    }

    void failedLoadChangesNothing_data() { TestDatabase::driverRows(); }
    void failedLoadChangesNothing()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeDocuments(fourAndSix));
        OpenDocumentModel model;
        model.load();
        Document *current = model.current();
        // With the table renamed, the next query on it fails while the connection itself stays
        // good.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document RENAME TO document_old")));
        {
            LogCapture log;
            model.load();
            QVERIFY(log.contains(QStringLiteral("Greska ucitavanja nezavrsenih dokumenata"), QtCriticalMsg));
        }
        QCOMPARE(listedIds(model), QList<int>({ 4, 6 }));
        // The pointer must be the same one: a failed load may not replace the document or read it
        // again.
        QCOMPARE(model.current(), current);
        // Saving fails: the list is unchanged.
        model.newDocument();
        // The new document is current but could not be stored, so it must not join the two listed
        // ones.
        QVERIFY(!model.saveCurrent());
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_MAIN(TestOpenDocumentModel)
#include "tst_opendocumentmodel.moc"
