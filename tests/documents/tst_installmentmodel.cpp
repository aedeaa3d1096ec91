/*
 * Checks the model that holds the instalments of one document: its cells and sums, the document id
 * it stamps on its rows, loading, and saving a detached copy. The first two tests build rows from
 * JSON without a database. The others store a small set with storeInstallments() and run once per
 * driver. load() replaces the rows and takes over the document id, while setDocumentId() changes
 * the rows already held, which dbSave() then writes.
 */
#include "../catalogue/catalogue.h"
#include "documents/installmentmodel.h"
#include "logcapture.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

namespace {

bool storeInstallments()
{
    // Document 1 gets its instalments as 7, 2, 5, so a load that does not sort by id shows.
    // Document 2 has one row that must not leak into document 1, and document 3 has none. The
    // instalments are stored only if the documents were.
    return TestDatabase::exec(QStringLiteral(
               "INSERT INTO document (id, issue_date) VALUES (1, '2026-03-15 10:00:00'), (2, '2026-03-15 11:00:00'), "
               "(3, '2026-03-15 12:00:00')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO installment (id, document_id, due_date, amount, payment_date, note) VALUES "
            "(7, 1, '2026-06-15 00:00:00', 30.50, NULL, 'zadnja'), (2, 1, '2026-04-15 00:00:00', 40, '2026-04-10', "
            "NULL), (5, 1, '2026-05-15 00:00:00', 40, NULL, NULL), (3, 2, '2026-04-15 00:00:00', 99, NULL, NULL)"));
}

// Reads the ids from the cells of column 0 and not from the records, so it sees the rows as a view
// would.
QList<int> ids(const InstallmentModel &model)
{
    QList<int> list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row, 0)).toInt());
    return list;
}

} // namespace

// The instalments of a document: cells, sums and loading in id order.
class TestInstallmentModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestDatabase::closeAll(); }

    void cellsAndFlags()
    {
        InstallmentModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.objectName(), QStringLiteral("InstallmentModel"));
        QCOMPARE(model.sum(), 0.0);
        model.add(fromRow<Installment>(QJsonObject { { "id", 4 },
                                                     { "document_id", 9 },
                                                     { "due_date", "2026-04-15 00:00:00" },
                                                     { "amount", 40 },
                                                     { "payment_date", "2026-04-10" },
                                                     { "note", "prva" } }));
        // JSON null stands for an empty database column: this instalment has no payment date and
        // no note.
        model.add(fromRow<Installment>(QJsonObject { { "id", 6 },
                                                     { "document_id", 9 },
                                                     { "due_date", "2026-05-15 00:00:00" },
                                                     { "amount", 25.5 },
                                                     { "payment_date", QJsonValue::Null },
                                                     { "note", QJsonValue::Null } }));
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.sum(), 65.5);
        QCOMPARE(model.total(), 65.5);
        QCOMPARE(model.data(model.index(0, 1)).toInt(), 9);
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("40.00"));
        QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("25.50"));
        QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("prva"));
        // Column 6 has no field of its own in the row. It follows the payment date: 2 when there
        // is one and 0 when there is none.
        QCOMPARE(model.data(model.index(0, 6)).toInt(), 2);
        QCOMPARE(model.data(model.index(1, 6)).toInt(), 0);
        QCOMPARE(qvariant_cast<QFont>(model.data(model.index(0, 3), Qt::FontRole)).weight(), 75);
        QVERIFY(!model.data(model.index(0, 6), Qt::FontRole).isValid());
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!model.data(model.index(0, 3), Qt::ToolTipRole).isValid());
        // The rows are for display only: no column can be selected or edited.
        for (int column = 0; column < 7; ++column)
            QCOMPARE(model.flags(model.index(1, column)), Qt::ItemFlags(Qt::ItemIsEnabled));
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("datum plaćanja"));
        QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("plaćena"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        // The model has 2 rows, so row 2 gives an invalid index, and data() must answer it with an
        // empty value.
        QVERIFY(!model.data(model.index(2, 0)).isValid());
    }

    void setDocumentIdStampsEveryRow()
    {
        InstallmentModel model;
        // Adding a row does not pass its document id on to the model, so the first
        // setDocumentId(3) below is still a change and sends the signal.
        model.add(fromRow<Installment>(QJsonObject { { "id", 1 }, { "document_id", 3 }, { "amount", 10 } }));
        QSignalSpy changed(&model, &InstallmentModel::documentIdChanged);
        model.setDocumentId(3);
        QCOMPARE(changed.count(), 1);
        // Setting the same id again is no change and stays silent.
        model.setDocumentId(3);
        QCOMPARE(changed.count(), 1);
        model.setDocumentId(8);
        QCOMPARE(changed.count(), 2);
        // The new id is written into the row, which marks it as modified.
        QVERIFY(model.at(0)->isModified());
        QCOMPARE(model.at(0)->value(QStringLiteral("document_id")).toInt(), 8);
    }

    void loadsInIdOrder_data() { TestDatabase::driverRows(); }
    void loadsInIdOrder()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeInstallments());
        InstallmentModel model;
        QSignalSpy changed(&model, &InstallmentModel::documentIdChanged);
        model.load(1);
        QCOMPARE(ids(model), (QList<int> { 2, 5, 7 }));
        QCOMPARE(model.documentId(), 1);
        QCOMPARE(changed.count(), 1);
        // 40 + 40 + 30.50, without the 99 that belongs to document 2.
        QCOMPARE(model.sum(), 110.5);
        // Sorted by id, row 0 is instalment 2, the only one stored with a payment date.
        QCOMPARE(model.data(model.index(0, 6)).toInt(), 2);
        QCOMPARE(model.data(model.index(1, 6)).toInt(), 0);
        // Rows fresh from the database count as unmodified, although the load also sets the
        // document id of the model.
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(!model.at(row)->isModified());
        // A document without instalments is no failure: the old rows go and the new id is taken.
        model.load(3);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.documentId(), 3);
    }

    // Detached instalments are saved as new rows of the other document; the first document keeps its own.
    void detachedSaveAsNewRows_data() { TestDatabase::driverRows(); }
    void detachedSaveAsNewRows()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeInstallments());
        InstallmentModel model;
        model.load(1);
        // Detaching cuts the rows off from their stored ids, which is why the id map is empty
        // afterwards. The new document id must then be set before the save, or the copies would go
        // to document 1.
        model.dbDetach();
        QVERIFY(model.idMap.isEmpty());
        model.setDocumentId(3);
        QVERIFY(model.dbSave());
        const auto count = [](int document) {
            return TestDatabase::value(
                       QStringLiteral("SELECT COUNT(*) FROM installment WHERE document_id = %1").arg(document))
                .toInt();
        };
        // Both counts are needed: had the rows kept their ids, saving would have moved them and
        // left document 1 with none.
        QCOMPARE(count(1), 3);
        QCOMPARE(count(3), 3);
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT SUM(amount) FROM installment WHERE document_id = 3")).toDouble(),
            110.5);
    }

    void failedLoadKeepsTheRows_data() { TestDatabase::driverRows(); }
    void failedLoadKeepsTheRows()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeInstallments());
        InstallmentModel model;
        model.load(1);
        // With the table renamed, the next load fails on a connection that still works.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE installment RENAME TO installment_old")));
        LogCapture log;
        model.load(2);
        QVERIFY(log.contains(QStringLiteral("\"InstallmentModel\" Greska ucitavanja rata iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 3);
        // The id stays 1 although load(2) was asked for, so the rows kept and the document id
        // still belong together.
        QCOMPARE(model.documentId(), 1);
    }
};

QTEST_MAIN(TestInstallmentModel)
#include "tst_installmentmodel.moc"
