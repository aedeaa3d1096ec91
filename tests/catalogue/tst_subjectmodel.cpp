/*
 * Runs SubjectModel against a real subject table and checks both what the model shows and what the
 * table holds afterwards. The tests fill the table first and then load it, through
 * SubjectModel::instance() or through loadTable() on a local model. Tests with driverRows() data
 * run once per database driver row, while the two that drop the table to force an error use SQLite
 * alone. A LogCapture must exist before the call whose messages it is to see, so its place in a
 * test decides which load is checked.
 */
#include "catalogue.h"
#include "catalogue/subjectmodel.h"
#include "core/serviceowner.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

namespace {

// The rows go in with id 7 before id 3, a name with leading blanks and NULL in code and version,
// so a load has to sort, trim and replace missing values before the cells can match.
bool storeSubjects()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code, version) VALUES "
                                             "(7, 'Zeta', 'store', 'M7', 3), (3, '  Alfa', 'partner', NULL, NULL)"));
}

} // namespace

// The process-wide subject table: its first load, its columns, renaming and the server's merge.
class TestSubjectModel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each data row. firstInstanceLoads() expects one load message per
    // driver row, which needs the instance of the row before to be gone.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void firstInstanceLoads_data() { TestDatabase::driverRows(); }
    void firstInstanceLoads()
    {
        const auto database = openCatalogueDatabase();
        // A null database ends the row here, before a statement could run without a connection.
        if (!database)
            return;
        QVERIFY(storeSubjects());
        // The first instance() call does the loading, so the capture has to start before it.
        LogCapture log;
        SubjectModel *model = SubjectModel::instance();
        QCOMPARE(SubjectModel::one, model);
        QCOMPARE(model->objectName(), QStringLiteral("SubjectModel"));
        QCOMPARE(SubjectModel::instance(), model);
        // Two instance() calls have been made by now, and a count of 1 shows that the second
        // returned the held model without reading the table again.
        QCOMPARE(log.count(QStringLiteral("\"SubjectModel\" Učitavanje subjekata..."), QtDebugMsg), 1);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 5);
        // Rows in id order; the name trimmed.
        QCOMPARE(columnCells(model, 0), (QStringList { "3", "7" }));
        QCOMPARE(columnCells(model, 1), (QStringList { "Alfa", "Zeta" }));
        QCOMPARE(columnCells(model, 2), (QStringList { "partner", "store" }));
        QCOMPARE(columnCells(model, 3), (QStringList { "", "M7" }));
        // The NULL version of subject 3 reads as the number 0, not as an empty value.
        QCOMPARE(model->data(model->index(0, 4)), QVariant(0));
        QCOMPARE(model->data(model->index(1, 4)), QVariant(3));
        QCOMPARE(model->data(model->index(1, 1), Qt::EditRole), QVariant("Zeta"));
        QCOMPARE(model->data(model->index(1, 1), Qt::ToolTipRole), QVariant());
        QCOMPARE(model->data(QModelIndex()), QVariant());
        QCOMPARE(model->idMap.value(7)->name(), QStringLiteral("Zeta"));
    }

    void installedModelIsNotLoaded()
    {
        auto *installed = new SubjectModel();
        // With a model already in place, instance() returns it as it is. The missing load message
        // proves that, and no database is opened here.
        ServiceOwner::install(SubjectModel::one, installed, ServiceOwner::Table);
        LogCapture log;
        QCOMPARE(SubjectModel::instance(), installed);
        QVERIFY(!log.contains(QStringLiteral("Učitavanje subjekata")));
    }

    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QVariant>("text");
        QTest::newRow("0") << 0 << QVariant("id");
        QTest::newRow("1") << 1 << QVariant("naziv");
        QTest::newRow("2") << 2 << QVariant("vrsta");
        QTest::newRow("3") << 3 << QVariant("sifra");
        QTest::newRow("4") << 4 << QVariant("verzija");
        // Section 5 is one past the last of the five columns and gets an empty value.
        QTest::newRow("5") << 5 << QVariant();
    }
    void headers()
    {
        QFETCH(int, section);
        QFETCH(QVariant, text);
        SubjectModel model;
        QCOMPARE(model.headerData(section, Qt::Horizontal), text);
        QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole),
                 QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)));
        QCOMPARE(model.headerData(section, Qt::Vertical), QVariant());
        QCOMPARE(model.headerData(section, Qt::Vertical, Qt::TextAlignmentRole), QVariant());
    }

    void renameSavesAtOnce_data() { TestDatabase::driverRows(); }
    void renameSavesAtOnce()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeSubjects());
        SubjectModel *model = SubjectModel::instance();
        // Three refusals: column 3 is not editable, DisplayRole is not an editing role, and an
        // invalid index names no row. The row must stay unmodified after all of them, or a later
        // save could write a rejected value.
        QVERIFY(!model->setData(model->index(1, 3), QStringLiteral("X1")));
        QVERIFY(!model->setData(model->index(1, 1), QStringLiteral("Omega"), Qt::DisplayRole));
        QVERIFY(!model->setData(QModelIndex(), QStringLiteral("Omega")));
        QVERIFY(!model->idMap.value(7)->isModified());
        // Row 1 is subject 7, because rows follow the id: 3, then 7. The role left out here is
        // Qt::EditRole.
        QVERIFY(model->setData(model->index(1, 1), QStringLiteral("Omega")));
        // Reading the table directly shows that setData() has written the name before returning,
        // with no separate save step. The code is read as well, since the save must not lose the
        // columns that were not edited.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM subject WHERE id = 7")).toString(),
                 QStringLiteral("Omega"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT code FROM subject WHERE id = 7")).toString(),
                 QStringLiteral("M7"));
        QCOMPARE(model->data(model->index(1, 1)), QVariant("Omega"));
    }

    void failedRenameKeepsThePendingName()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeSubjects());
        SubjectModel model;
        model.loadTable();
        // Without its table the save must fail, while the rows already loaded stay in memory.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE subject")));
        // False does not mean that the cell is unchanged: when the save fails, the new name stays
        // in the row and the row stays marked as modified.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("Beta")));
        QCOMPARE(model.data(model.index(0, 1)), QVariant("Beta"));
        QVERIFY(model.idMap.value(3)->isModified());
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeSubjects());
        SubjectModel model;
        model.loadTable();
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE subject")));
        // The capture starts after the good load, so the error can only come from the second one.
        LogCapture log;
        model.loadTable();
        QVERIFY(log.contains(QStringLiteral("\"SubjectModel\" Greska ucitavanja subjekata iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 2);
    }

    void mergeKeepsTheLaterOfOneId_data() { TestDatabase::driverRows(); }
    void mergeKeepsTheLaterOfOneId()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeSubjects());
        SubjectModel *model = SubjectModel::instance();
        LogCapture log;
        model->loadJson(QJsonArray { QJsonObject { { "id", 7 }, { "name", "Prvi" }, { "type", "store" } },
                                     QJsonObject { { "id", 3 }, { "name", "  Alfa" }, { "type", "partner" } },
                                     QJsonObject { { "id", 7 }, { "name", "Drugi" }, { "type", "store" } } });
        // The 3 counts the objects received, not the different ids, of which there are two.
        QVERIFY(log.contains(QStringLiteral("\"SubjectModel\" json update 3"), QtDebugMsg));
        QCOMPARE(columnCells(model, 1), (QStringList { "Alfa", "Drugi" }));
        QCOMPARE(model->dbSaveErrorCount(), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM subject WHERE id = 7")).toString(),
                 QStringLiteral("Drugi"));
    }

    // The server's subjects arrive on a worker thread; the model changes on its own thread.
    void mergeFromAWorkerThread()
    {
        SubjectModel model;
        QThread *resetOn = nullptr;
        // A direct connection runs the lambda on the thread that emits the signal. A queued one
        // would run on the model's thread whatever thread made the change, and the check would
        // prove nothing.
        connect(
            &model, &QAbstractItemModel::modelReset, &model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        QScopedPointer<QThread> worker(QThread::create([&model]() {
            model.loadJson(QJsonArray { QJsonObject { { "id", 6 }, { "name", "Magacin" } } });
        }));
        worker->start();
        // This macro keeps processing events while it waits. A blocking wait() would stop this
        // thread from running the change that the worker passes to it.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(columnCells(&model, 1), QStringList { "Magacin" });
    }
};

QTEST_MAIN(TestSubjectModel)
#include "tst_subjectmodel.moc"
