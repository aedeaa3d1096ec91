/*
 * Checks the process-wide list of document types: which rows of document_type it loads and in what
 * order, how a type reads its fields, and what the model shows per cell. Rows go in through
 * storeType and come back through instance() or load(). The loading test runs once per database
 * driver, while the others use SQLite or fill the types from JSON without a database. The shared
 * instance outlives a single test, so the lists are reset between tests.
 */
#include "documentlists.h"
#include "documents/documenttypemodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Stores one document type and returns whether the statement succeeded, so callers wrap it in
// QVERIFY. Stock -1, payment 1 and code 2 are fixed, and the loading test relies on these values.
bool storeType(int id, const QString &name, const QString &kind, int active, int fiscal = 1, int report = 1)
{
    // Each arg() call fills the lowest marker still left, so the order of the calls is the order
    // of the numbers. Report is %5 and fiscal %6, the reverse of the parameter list. Name and kind
    // go in with one call, so a marker inside the name is not filled by the kind.
    return TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, contact, note, active) VALUES "
                                             "(%2, '%3', '%4', 1, -1, 1, 2, %5, %6, 1, 1, 'Napomena %2', %7)")
                                  .arg(customerColumn())
                                  .arg(id)
                                  .arg(name, kind)
                                  .arg(report)
                                  .arg(fiscal)
                                  .arg(active));
}

} // namespace

// The process-wide list of active document types.
class TestDocumentTypeModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, so types or catalogue rows of one driver do not
    // reach the next.
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsActiveTypesInIdOrder_data() { TestDatabase::driverRows(); }
    void loadsActiveTypesInIdOrder()
    {
        const auto database = openCatalogueDatabase();
        // A skip or failed check inside a helper returns only from that helper, so the test has to
        // leave by itself when it gets no database.
        if (!database)
            return;
        // The lists are reset before the rows are stored so that the first instance() call below
        // does the loading; the captured log message proves that it does.
        resetDocumentLists();
        // The rows go in as 2, 3, 1, 4 to show that the model sorts by id. The active values 1, 2
        // and 3 all count as active; only the 0 of type 4 keeps a type out.
        QVERIFY(storeType(2, "Račun bez PDV-a", "invoice-tax-free", 1));
        QVERIFY(storeType(3, "Povrat", "return", 2, 0, 5));
        QVERIFY(storeType(1, "Fiskalni račun", "invoice", 3, 5));
        QVERIFY(storeType(4, "Predracun", "estimate", 0));
        LogCapture log;
        DocumentTypeModel *model = DocumentTypeModel::instance();
        QCOMPARE(DocumentTypeModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("DocumentTypeModel"));
        QVERIFY(log.contains(QStringLiteral("\"DocumentTypeModel\" Učitavanje vrsta dokumenata..."), QtDebugMsg));
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(columnCells(model, 0), (QStringList { "1", "2", "3" }));
        QCOMPARE(columnCells(model, 1), (QStringList { "Fiskalni račun", "Račun bez PDV-a", "Povrat" }));
        // The comparison above works on text, so the type of the id cell needs its own check.
        QCOMPARE(model->data(model->index(0, 0)).type(), QVariant::Int);
        QVERIFY(!model->idMap.contains(4));

        // The map hands out record pointers that need a cast to the real type, and gives null for
        // an id it does not hold, hence the check before use.
        const auto *first = static_cast<const DocumentType *>(model->idMap.value(1));
        QVERIFY(first);
        // Type 1 was stored with fiscal 5: a value other than 0 counts as true, not just 1.
        QVERIFY(first->fiscal());
        QCOMPARE(first->code(), 2);
        QCOMPARE(first->report(), 1);
        QCOMPARE(first->sync(), 1);
        QVERIFY(first->payment());
        // A server database the migrations have not reached has no customer column: no type needs a customer.
        QCOMPARE(first->customer(), customerColumn() == QLatin1String("customer"));
        QVERIFY(first->contact());
        QCOMPARE(first->type(), QStringLiteral("invoice"));
        QCOMPARE(first->note(), QStringLiteral("Napomena 1"));
        QCOMPARE(first->stock(), -1);
        const auto *last = static_cast<const DocumentType *>(model->idMap.value(3));
        QVERIFY(!last->fiscal());
        QCOMPARE(last->report(), 5);

        // The resources carry no icon per kind: every type shows the invoice.
        const QImage invoice = iconImage(QStringLiteral(":/RES/Invoice.png"));
        QVERIFY(!invoice.isNull());
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int col = 0; col < 2; ++col)
                QCOMPARE(iconImage(model->data(model->index(row, col), Qt::DecorationRole)), invoice);
        }
        QCOMPARE(model->data(model->index(0, 1), Qt::ToolTipRole), QVariant());
        QCOMPARE(model->data(QModelIndex()), QVariant());
    }

    // A type with no fields loaded must answer with 0, false or an empty text, so callers can read
    // it without asking which columns exist.
    void missingColumnsReadAsNothing()
    {
        DocumentType type;
        QCOMPARE(type.code(), 0);
        QCOMPARE(type.stock(), 0);
        QVERIFY(!type.fiscal());
        QVERIFY(!type.customer());
        QVERIFY(!type.payment());
        QCOMPARE(type.type(), QString());
        QCOMPARE(type.note(), QString());
        // The flag is read from the migrated column only.
        type.loadJsonObject(QJsonObject { { "client", 1 } });
        QVERIFY(!type.customer());
        // Flags are true for values other than 0, whatever their form: 2, a negative -1 and the
        // text "5" all count.
        type.loadJsonObject(QJsonObject { { "customer", 2 }, { "payment", -1 }, { "fiscal", "5" } });
        QVERIFY(type.customer());
        QVERIFY(type.payment());
        QVERIFY(type.fiscal());
    }

    void debugForm()
    {
        DocumentType type;
        type.loadJsonObject(QJsonObject { { "id", 3 }, { "name", "Povrat" } });
        QString text;
        QDebug(&text) << type;
        // The trailing space is part of the expected output.
        QCOMPARE(text, QStringLiteral("Vrsta dokumenta: 3 - Povrat "));
    }

    void failedLoadKeepsTheTypes()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeType(1, "Fiskalni račun", "invoice", 1));
        DocumentTypeModel model;
        model.load();
        QCOMPARE(model.rowCount(), 1);
        // Renaming the table makes the next select fail while the connection stays open.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_type RENAME TO document_type_old")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"DocumentTypeModel\" Greska ucitavanja vrsta dokumenata iz baze"),
                             QtCriticalMsg));
        // A failed load must not empty the list: the type from the first load is still there with
        // its name.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.at(0)->name(), QStringLiteral("Fiskalni račun"));
    }

    void rowPastTheListGivesNothing()
    {
        DocumentTypeModel model;
        auto *type = new DocumentType();
        type->loadJsonObject(QJsonObject { { "id", 1 }, { "name", "A" }, { "type", "invoice" } });
        model.setMap({ { 1, type } });
        // The index is taken while row 0 exists and stays valid by itself after the map is
        // emptied. data() therefore has to check the row against the current list, or it would
        // read past the end.
        const QModelIndex stale = model.index(0, 1);
        model.setMap({});
        LogCapture log;
        QCOMPARE(model.data(stale), QVariant());
        QCOMPARE(model.data(stale, Qt::DecorationRole), QVariant());
        QVERIFY(log.contains(QStringLiteral("invalid list index  0"), QtDebugMsg));
    }
};

QTEST_MAIN(TestDocumentTypeModel)
#include "tst_documenttypemodel.moc"
