/*
 * Checks how AccessModel loads the access rows of one document, passes its document id on to them,
 * detaches them so that they can be saved as new rows, and reacts to a failed load. The database
 * tests open a database, fill it through storeAccessRows and compare the model with the table; the
 * others build their rows from JSON and need no database. The databases are closed after every
 * test row, so a test that needs stored rows has to open and fill its own.
 */
#include "../catalogue/catalogue.h"
#include "documents/accessmodel.h"
#include "logcapture.h"
#include "schemainfo.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <QTest>

namespace {

// Subject and document go in before access, whose rows refer to them, and && stops at the first
// insert that fails. Access row 3 is stored before row 1, so a load that kept the insertion order
// instead of the id order would show up. Document 1 gets rows 1 and 3, document 2 gets row 2.
bool storeAccessRows()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (2, 'Marko Marković')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, issue_date) VALUES (1, '2026-03-15 10:00:00'), (2, '2026-03-15 11:00:00')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO access (id, subject_id, document_id, access_time) VALUES (3, 2, 1, '2026-03-15 10:00:00'), "
            "(1, 2, 1, '2026-03-15 10:05:00'), (2, 2, 2, '2026-03-15 11:00:00')"));
}

// Counts in the table itself, past the model, so the numbers show what dbSave wrote.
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
    // Qt Test runs this after every data row, also when a check has failed and left the test
    // early.
    void cleanup() { TestDatabase::closeAll(); }

    void loadsAndDetaches_data() { TestDatabase::driverRows(); }
    void loadsAndDetaches()
    {
        // The helper cannot return from its caller, so the test itself has to leave when there is
        // no database.
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeAccessRows());
        AccessModel model;
        QCOMPARE(model.objectName(), QStringLiteral("AccessModel"));
        model.loadTable(1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.at(0)->id(), 1);
        QCOMPARE(model.documentId(), 1);
        QVERIFY(!model.at(0)->isModified());
        // Detaching takes both the id and the document id off the rows, so the next save has to
        // insert. The new document id must be set before that save. Document 1 keeps its 2 rows
        // and document 2 goes from 1 to 3; an update of the old rows would have left 0 and 3.
        model.dbDetach();
        QVERIFY(!model.at(0)->contains(QStringLiteral("document_id")));
        QCOMPARE(model.at(0)->id(), 0);
        model.setDocumentId(2);
        QVERIFY(model.dbSave());
        QCOMPARE(storedRows(1), 2);
        QCOMPARE(storedRows(2), 3);
    }

    // Runs three documents on every driver. The expected ids are in ascending order, and document
    // 7 is not stored at all, which must give an empty list.
    void loadTable_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("document");
        QTest::addColumn<QList<int>>("rows");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "document with rows") << driver.second << 1 << QList<int> { 1, 3 };
            QTest::newRow(driver.first + "another document") << driver.second << 2 << QList<int> { 2 };
            QTest::newRow(driver.first + "document without rows") << driver.second << 7 << QList<int> {};
        }
    }
    void loadTable()
    {
        QFETCH(int, document);
        QFETCH(QList<int>, rows);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeAccessRows());
        AccessModel model;
        // The model already holds two rows before the load under test, so that load has to replace
        // them: document 7 must leave none, and loading document 1 again must not make four.
        model.loadTable(1);
        // Capturing starts after the first load, so the message can come only from the second one.
        LogCapture log;
        model.loadTable(document);
        QVERIFY(
            log.contains(QStringLiteral("\"AccessModel\" Učitavanje stavki za dokument %1").arg(document), QtDebugMsg));
        // Column 0 holds the id. Comparing whole lists checks the number of rows and their order
        // at once.
        QList<int> found;
        for (int row = 0; row < model.rowCount(); ++row)
            found.append(model.data(model.index(row, 0)).toInt());
        QCOMPARE(found, rows);
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(!model.at(row)->isModified());
    }

    // The model has 9 columns, so 8 is the last valid one and 9 lies just past it. The entered
    // area is shown as code and name joined by a space, the same for display and edit.
    void columns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("id") << 0 << int(Qt::DisplayRole) << QVariant(4);
        QTest::newRow("id to edit") << 0 << int(Qt::EditRole) << QVariant(4);
        QTest::newRow("entered area") << 1 << int(Qt::DisplayRole) << QVariant("A1 Parking A");
        QTest::newRow("entered area to edit") << 1 << int(Qt::EditRole) << QVariant("A1 Parking A");
        QTest::newRow("column without data") << 2 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("last column") << 8 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("past the last column") << 9 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("tool tip") << 0 << int(Qt::ToolTipRole) << QVariant();
    }
    void columns()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        // Subject 40 is what enter_area_id 40 of the access row points to; column 1 gets its text
        // through the shared subject list.
        auto *area = new Subject();
        area->loadJsonObject({ { "id", 40 }, { "code", "A1" }, { "name", "Parking A" } });
        installRows(SubjectModel::one, QList<Subject *> { area });
        AccessModel model;
        model.loadJsonArray(QJsonDocument::fromJson(R"([{"id": 4, "enter_area_id": 40}])").array());
        QCOMPARE(model.columnCount(), 9);
        QCOMPARE(model.data(model.index(0, column), role), value);
        // The subject was put into a list shared by the process, so it is taken out again for the
        // tests that follow.
        resetCatalogue();
    }

    void rowOutsideTheTable()
    {
        AccessModel model;
        model.loadJsonArray(QJsonDocument::fromJson(R"([{"id": 4}, {"id": 5}])").array());
        // A plain QModelIndex does not follow changes in the model. After clear() it still says
        // row 1, and data() must check the row against the present count before reading it.
        const QModelIndex last = model.index(1, 0);
        model.clear();
        LogCapture log;
        QVERIFY(!model.data(last).isValid());
        QVERIFY(log.contains(QStringLiteral("invalid list index  1"), QtDebugMsg));
    }

    void setDocumentId_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QList<int>>("emissions");
        QTest::newRow("same id") << 3 << 3 << QList<int> {};
        QTest::newRow("new id") << 3 << 8 << QList<int> { 8 };
        QTest::newRow("from none") << 0 << 8 << QList<int> { 8 };
    }
    // The rows are loaded with document id 1 and with none, yet both must end with the document's
    // id. This holds for "same id" too: no signal is sent, but the rows must read 3.
    void setDocumentId()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QList<int>, emissions);
        AccessModel model;
        QCOMPARE(model.documentId(), 0);
        model.setDocumentId(before);
        model.loadJsonArray(QJsonDocument::fromJson(R"([{"id": 4, "document_id": 1}, {"id": 5}])").array());
        // The spy is made after the first setDocumentId, so the change from 0 to the starting id
        // is not counted.
        QSignalSpy spy(&model, &AccessModel::documentIdChanged);
        // Setting by name goes through the meta-object; setProperty returns true only for a
        // property declared with Q_PROPERTY.
        QVERIFY(model.setProperty("documentId", after));
        QList<int> emitted;
        for (const QList<QVariant> &arguments : qAsConst(spy))
            emitted.append(arguments.at(0).toInt());
        QCOMPARE(emitted, emissions);
        QCOMPARE(model.documentId(), after);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.at(row)->value(QStringLiteral("document_id")).toInt(), after);
    }

    // With no rows to detach, the model must still keep its document id, ready for rows added
    // later.
    void detachEmpty()
    {
        AccessModel model;
        model.setDocumentId(3);
        model.dbDetach();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.idMap.isEmpty());
        QCOMPARE(model.documentId(), 3);
    }

    // Both schema scripts declare the same keys and constraint names.
    void schema_data() { TestDatabase::driverRows(); }
    void schema()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // The whole list is compared, so a key added to, dropped from or renamed in a schema
        // script must be changed here as well. Only the document key cascades. The indexed columns
        // below are the same seven that carry a foreign key.
        QCOMPARE(SchemaInfo::foreignKeys(QStringLiteral("access")),
                 (QStringList {
                     "access_access_id_fk access_id -> access.id",
                     "access_document_id_fk document_id -> document.id CASCADE CASCADE",
                     "access_enter_area_id_fk enter_area_id -> subject.id", "access_gate_id_fk gate_id -> object.id",
                     "access_leave_area_id_fk leave_area_id -> subject.id",
                     "access_subject_id_fk subject_id -> subject.id", "access_user_id_fk user_id -> user.id" }));
        QCOMPARE(SchemaInfo::indexedColumns(QStringLiteral("access")),
                 (QStringList { "access_id", "document_id", "enter_area_id", "gate_id", "leave_area_id", "subject_id",
                                "user_id" }));
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeAccessRows());
        AccessModel model;
        model.loadTable(1);
        // Renaming the table makes the next query fail while the connection stays open.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE access RENAME TO access_old")));
        LogCapture log;
        model.loadTable(2);
        QVERIFY(
            log.contains(QStringLiteral("\"AccessModel\" Greska ucitavanja pristupa za dokument  2"), QtCriticalMsg));
        // Rows and document id must stay in step: after the failed load of document 2 both still
        // belong to document 1.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.documentId(), 1);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestAccessModel)
#include "tst_accessmodel.moc"
