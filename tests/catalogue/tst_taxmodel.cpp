/*
 * Runs TaxModel through its load, its cells and headers, and the merge of the server's rows, along
 * with fiscalMap, which maps a tax group to its percent. The map is derived from the rows by
 * generateFiscalMap(): a load that finds rows rebuilds it, while update() leaves it alone, so
 * after a merge it is out of step until it is generated again. Some tests hand rows straight to
 * setMap(), others go through a database and compare the stored rows as well.
 */
#include "catalogue.h"
#include "catalogue/taxmodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

using Groups = QList<QPair<int, double>>;
// QTest::addColumn() needs a registered type. The alias is needed because the comma in QPair<int,
// double> would split the macro's argument in two.
Q_DECLARE_METATYPE(Groups)
Q_DECLARE_METATYPE(Tax *)

namespace {

// An undefined group leaves the member out, while QJsonValue() is null and is inserted as null.
// The tax is a plain pointer that the callers put into a model's map.
Tax *tax(int id, const QString &name, const QJsonValue &percent, const QJsonValue &group)
{
    QJsonObject object { { "id", id }, { "name", name }, { "percent", percent } };
    if (!group.isUndefined())
        object.insert(QStringLiteral("tax_group"), group);
    return fromJson<Tax>(object);
}

// Reads the table past the model, one line per tax, such as "1 PDV 21 21 2" for id 1, name "PDV
// 21", percent 21 and group 2. A NULL group also prints as 0, so these lines cannot tell it from
// group 0.
QStringList storedTaxes()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, name, percent, tax_group FROM tax ORDER BY id"));
    QStringList list;
    while (query.next())
        list.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toString())
                        .arg(query.value(2).toDouble())
                        .arg(query.value(3).toInt()));
    return list;
}

} // namespace

// The process-wide tax table and its fiscal map.
class TestTaxModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, so that the next driver row gets a newly loaded instance instead
    // of the rows of the one before.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void fiscalMap_data()
    {
        QTest::addColumn<QList<Tax *>>("taxes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<Groups>("map");
        QTest::addColumn<bool>("warning");
        QTest::newRow("21.00 and 21.0 in one group")
            << QList<Tax *> { tax(1, "PDV", "21.00", 0), tax(2, "PDV 2", 21.0, 0) } << true << Groups { { 0, 21 } }
            << false;
        // One group cannot stand for two percents. The result is then false and the whole map is
        // empty, not left with the first percent found.
        QTest::newRow("21 and 19 in one group")
            << QList<Tax *> { tax(1, "PDV", 21, 0), tax(2, "Snizeni", 19, 0) } << false << Groups() << true;
        // The reverse is allowed: two groups may share a percent, and both get an entry.
        QTest::newRow("one percent in two groups") << QList<Tax *> { tax(1, "A", 21, 0), tax(2, "B", 21, 1) } << true
                                                   << Groups { { 0, 21 }, { 1, 21 } } << false;
        // A tax without a group is no error: it is skipped and the result stays true.
        QTest::newRow("a tax without a group stays out")
            << QList<Tax *> { tax(1, "A", 7, 3), tax(2, "Bez", 0, QJsonValue()) } << true << Groups { { 3, 7 } }
            << false;
        QTest::newRow("no taxes") << QList<Tax *>() << true << Groups() << false;
    }
    void fiscalMap()
    {
        QFETCH(QList<Tax *>, taxes);
        QFETCH(bool, result);
        QFETCH(Groups, map);
        QFETCH(bool, warning);
        TaxModel model;
        // QMap sorts by id, so the rows follow the ids whatever the order of the list. The check
        // on at(1) below relies on that to reach tax 2.
        QMap<int, Record *> rows;
        for (Tax *one : taxes)
            rows.insert(one->id(), one);
        model.setMap(rows);
        // A leftover entry for group 5, which no row uses. It has to be gone in every case, also
        // with no taxes or a conflict, which shows that the map is cleared before it is filled.
        model.fiscalMap.insert(5, 1.0);
        LogCapture log;
        QCOMPARE(model.generateFiscalMap(), result);
        QMap<int, double> expected;
        for (const auto &group : map)
            expected.insert(group.first, group.second);
        QCOMPARE(model.fiscalMap, expected);
        // The warning names the later tax in id order, the one that disagrees with the percent
        // already entered for the group.
        QCOMPARE(log.contains(QStringLiteral("\"TaxModel\" \"Snizeni\" Nije ispravna fiskalna grupa jer sa istom "
                                             "oznakom postoji druga vrijednost poreza"),
                              QtWarningMsg),
                 warning);
        // Only the row with "Bez" gets here, as its second tax has group -1. Its message is a
        // debug one, not a warning.
        if (model.rowCount() == 2 && model.at(1)->fiscalId() < 0)
            QVERIFY(log.contains(QStringLiteral("\"TaxModel\" \"Bez\" Nema mapiranu poresku stopu na fiskalnom"),
                                 QtDebugMsg));
    }

    void loadsTheTableAndItsMap_data() { TestDatabase::driverRows(); }
    void loadsTheTableAndItsMap()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // Inserted as ids 3, 1, 0 to show the sorting. Id 0 and percent 0 are ordinary values, and
        // group 7 must get an entry with 0.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent, tax_group, version) VALUES "
                                                  "(3, 'PDV 21%', 21.00, 0, 1), (1, 'PDV 7%', 7, 1, 1), "
                                                  "(0, 'Oslobodjeno', 0, 7, NULL)")));
        LogCapture log;
        TaxModel *model = TaxModel::instance();
        QCOMPARE(TaxModel::one, model);
        QCOMPARE(model->objectName(), QStringLiteral("TaxModel"));
        QVERIFY(log.contains(QStringLiteral("\"TaxModel\" Učitavanje poreza..."), QtDebugMsg));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->at(0)->id(), 0);
        QCOMPARE(model->at(2)->name(), QStringLiteral("PDV 21%"));
        QCOMPARE(model->fiscalMap, (QMap<int, double> { { 0, 21 }, { 1, 7 }, { 7, 0 } }));
        QVERIFY(!log.contains(QStringLiteral("nisu ispravno mapirani")));
        QCOMPARE(TaxModel::instance(), model);

        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Six cells are asked of a model with five columns, so the joined text ends in a separator
        // followed by an empty cell.
        const QStringList cells = rowCells(model, 2, 6);
        QCOMPARE(cells.join(QLatin1Char('|')), QStringLiteral("3|PDV 21%|21|A|1|"));
        // The group is shown as a letter counted from A, so 7 gives 65 + 7 = 72, which is H.
        QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("H"));
        // The id cell holds a number, not text.
        QCOMPARE(model->data(model->index(2, 0)).type(), QVariant::Int);
    }

    void conflictingGroupsAreReportedAtLoad_data() { TestDatabase::driverRows(); }
    void conflictingGroupsAreReportedAtLoad()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent, tax_group) VALUES "
                                                  "(1, 'PDV', 21, 0), (2, 'Snizeni', 19, 0)")));
        LogCapture log;
        TaxModel *model = TaxModel::instance();
        QCOMPARE(model->rowCount(), 2);
        // The conflict costs only the map: both rows are loaded and usable, and the critical
        // message is the sign that fiscalMap must not be relied on.
        QVERIFY(model->fiscalMap.isEmpty());
        QVERIFY(
            log.contains(QStringLiteral("\"TaxModel\" Porezi na racunaru nisu ispravno mapirani sa fiskalnim stopama"),
                         QtCriticalMsg));
    }

    void emptyTableBuildsNoMap()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        TaxModel model;
        // generateFiscalMap() would remove this entry, as fiscalMap() shows with no taxes. That it
        // survives means load() does not call it when the table has no rows.
        model.fiscalMap.insert(2, 5.0);
        LogCapture log;
        model.load();
        QCOMPARE(model.rowCount(), 0);
        // The map of an empty table is not rebuilt.
        QCOMPARE(model.fiscalMap, (QMap<int, double> { { 2, 5.0 } }));
        QVERIFY(!log.contains(QStringLiteral("nisu ispravno mapirani")));
    }

    void failedLoadKeepsRowsAndMap()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent, tax_group) VALUES "
                                                  "(1, 'PDV', 21, 0)")));
        TaxModel model;
        model.load();
        // The first load filled the rows and the map. With the table gone the second must fail,
        // and it has to leave both as they were instead of clearing them first.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE tax")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"TaxModel\" Greska ucitavanja poreza iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.fiscalMap, (QMap<int, double> { { 0, 21 } }));
    }

    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QVariant>("text");
        QTest::newRow("0") << 0 << QVariant(QStringLiteral("id"));
        QTest::newRow("1") << 1 << QVariant(QStringLiteral("porez"));
        QTest::newRow("2") << 2 << QVariant(QStringLiteral("procenat"));
        QTest::newRow("3") << 3 << QVariant(QStringLiteral("grupa"));
        QTest::newRow("4") << 4 << QVariant(QStringLiteral("verzija"));
        QTest::newRow("past the columns") << 5 << QVariant();
    }
    void headers()
    {
        QFETCH(int, section);
        QFETCH(QVariant, text);
        TaxModel model;
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(section, Qt::Horizontal), text);
        QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole),
                 QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)));
        QCOMPARE(model.headerData(section, Qt::Vertical), QVariant());
        QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    }

    void alignment_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("alignment");
        QTest::newRow("id") << 0 << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("name") << 1 << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("percent") << 2 << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("group") << 3 << int(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("version") << 4 << int(Qt::AlignRight | Qt::AlignVCenter);
    }
    void alignment()
    {
        QFETCH(int, column);
        QFETCH(int, alignment);
        TaxModel model;
        // An index is only valid when the model has a row, so one tax is put in before the cells
        // are asked.
        model.setMap({ { 1, tax(1, "PDV", 21, 0) } });
        QCOMPARE(model.data(model.index(0, column), Qt::TextAlignmentRole), QVariant(alignment));
        QCOMPARE(model.data(model.index(0, column), Qt::ToolTipRole), QVariant());
    }

    void staleIndexGivesNothing()
    {
        TaxModel model;
        model.setMap({ { 1, tax(1, "A", 21, 0) }, { 2, tax(2, "B", 7, 1) } });
        // A plain QModelIndex is not adjusted when the model changes, so it still says row 1 after
        // the model has shrunk to one row.
        const QModelIndex last = model.index(1, 1);
        model.setMap({ { 1, tax(1, "A", 21, 0) } });
        LogCapture log;
        // data() has to compare the row with the present row count itself, since the index still
        // looks valid. It returns an empty value and logs the row number.
        QCOMPARE(model.data(last), QVariant());
        QVERIFY(log.contains(QStringLiteral("invalid list index  1"), QtDebugMsg));
    }

    void mergeTakesHeldFields_data() { TestDatabase::driverRows(); }
    void mergeTakesHeldFields()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent, tax_group, version) VALUES "
                                                  "(1, 'PDV', 21, 2, 1), (2, 'Staro', 7, 1, 1)")));
        TaxModel *model = TaxModel::instance();
        // Tax 1 comes without its group and keeps the held one; tax 5 is new and has none.
        model->update(
            QJsonArray { QJsonObject { { "id", 1 }, { "name", "PDV 21" }, { "percent", 21 }, { "version", 2 } },
                         QJsonObject { { "id", 5 }, { "name", "Novi" }, { "percent", 0 }, { "version", 1 } } });
        // The array is the full set of taxes: tax 2 is not in it and is dropped, which leaves 1
        // and 5.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->at(0)->fiscalId(), 2);
        QCOMPARE(model->at(1)->fiscalId(), -1);
        // The letter is computed without a check for a missing group: 65 + (-1) = 64, the
        // character before A.
        QCOMPARE(model->data(model->index(1, 3)).toString(), QString(QChar(64)));
        // Tax 1 has changed, tax 5 is new and tax 2 was not sent, which puts one entry in each
        // queue.
        QCOMPARE(model->updateQueue.size(), 1);
        QCOMPARE(model->insertQueue.size(), 1);
        QCOMPARE(model->deleteQueue.size(), 1);
        // The map describes the last load until it is rebuilt.
        QCOMPARE(model->fiscalMap, (QMap<int, double> { { 1, 7 }, { 2, 21 } }));
        QCOMPARE(model->dbSaveErrorCount(), 0);
        // The same merge seen in the table. Tax 1 has its new name and still group 2, so the group
        // taken from the held row was saved with it.
        QCOMPARE(storedTaxes(), (QStringList { "1 PDV 21 21 2", "5 Novi 0 0" }));
        // Group 1 went with tax 2 and tax 5 has no group, so only group 2 remains, and the missing
        // group does not make the result false.
        QVERIFY(model->generateFiscalMap());
        QCOMPARE(model->fiscalMap, (QMap<int, double> { { 2, 21 } }));
    }

    // The server's taxes arrive on a worker thread; the model changes on its own thread.
    void mergeFromAWorkerThread_data() { TestDatabase::driverRows(); }
    void mergeFromAWorkerThread()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // Created here before the worker starts, so that the model belongs to this thread and not
        // to the worker.
        TaxModel *model = TaxModel::instance();
        QThread *resetOn = nullptr;
        connect(
            model, &QAbstractItemModel::modelReset, model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        // Starts at -1 so that a worker that never stored its count cannot pass for one without
        // errors.
        int errors = -1;
        // The lambda writes errors by reference from the worker. This thread reads it only after
        // the worker has finished, so the two never use it at once.
        QScopedPointer<QThread> worker(QThread::create([model, &errors]() {
            model->update(QJsonArray { QJsonObject {
                { "id", 4 }, { "name", "PDV" }, { "percent", 21 }, { "tax_group", 0 }, { "version", 1 } } });
            errors = model->dbSaveErrorCount();
        }));
        worker->start();
        // Events must keep running here while the worker is busy, because the model's reset takes
        // place on this thread.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(errors, 0);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(storedTaxes(), QStringList { "4 PDV 21 0" });
    }
};

QTEST_MAIN(TestTaxModel)
#include "tst_taxmodel.moc"
