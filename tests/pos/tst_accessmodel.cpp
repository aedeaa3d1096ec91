/*
 * Checks how an AccessModel loads the rows of one document, detaches them and saves them under
 * another, and what it keeps when a load fails. The first test repeats for each driver row; the
 * second always uses SQLite. Both start from the same stored rows, and cleanup closes the
 * databases after each run.
 */
#include "catalogue.h"
#include "logcapture.h"
#include "pos/accessmodel.h"

#include <QTest>

namespace {

// Document 1 gets the rows 3 and 1, document 2 the row 2. The subject and the documents go in
// first because the access rows refer to them, and the first statement that fails stops the rest.
bool storeAccessRows()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (2, 'Marko Marković')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, issue_date) VALUES (1, '2026-03-15 10:00:00'), (2, '2026-03-15 11:00:00')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO access (id, subject_id, document_id, access_time) VALUES (3, 2, 1, '2026-03-15 10:00:00'), "
            "(1, 2, 1, '2026-03-15 10:05:00'), (2, 2, 2, '2026-03-15 11:00:00')"));
}

int storedRows(int document)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM access WHERE document_id = %1").arg(document))
        .toInt();
}

} // namespace

// The access rows a document owns.
class TestAccessModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestDatabase::closeAll(); }

    void loadsAndDetaches_data() { TestDatabase::driverRows(); }
    void loadsAndDetaches()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeAccessRows());
        AccessModel model;
        QCOMPARE(model.objectName(), QStringLiteral("AccessModel"));
        model.loadTable(1);
        QCOMPARE(model.rowCount(), 2);
        // Row 1 leads although it was stored after row 3 and has the later time: the load sorts by
        // id.
        QCOMPARE(model.at(0)->id(), 1);
        QCOMPARE(model.documentId(), 1);
        QVERIFY(!model.at(0)->isModified());
        // Detaching drops the document and sets the ids to 0, so the save adds new rows instead of
        // changing the old ones. Document 2 grows from 1 to 3, and document 1 keeps its 2.
        model.dbDetach();
        QVERIFY(!model.at(0)->contains(QStringLiteral("document_id")));
        QCOMPARE(model.at(0)->id(), 0);
        model.setDocumentId(2);
        QVERIFY(model.dbSave());
        QCOMPARE(storedRows(1), 2);
        QCOMPARE(storedRows(2), 3);
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeAccessRows());
        AccessModel model;
        model.loadTable(1);
        // With the table renamed, the next load is bound to fail.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE access RENAME TO access_old")));
        LogCapture log;
        model.loadTable(2);
        QVERIFY(log.contains(QStringLiteral("\"AccessModel\" Greska ucitavanja prolaza iz baze"), QtCriticalMsg));
        // Still the two rows of document 1, and its id with them: a failed load must not leave the
        // model half switched to document 2.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.documentId(), 1);
    }
};

QTEST_MAIN(TestAccessModel)
#include "tst_accessmodel.moc"
