/*
 * Takes the discount model through loading from the database, filtering down to the discounts
 * active today and merging a server array, both on the model's own thread and from a worker. The
 * process-wide instance loads the table on its first use, so a slot stores its rows before it
 * calls instance(). After a merge the slots compare the model's rows and the table read back by
 * storedDiscounts(), one of them the write queues as well. The clock is fixed because both the
 * model's last column and the proxy depend on the day.
 */
#include "catalogue.h"
#include "catalogue/discountmodel.h"
#include "catalogue/discountmodelfiltered.h"
#include "core/clock.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

// Gives one text per row, such as "2 Rucni O", in id order. A failed query gives an empty list,
// which then shows up as a mismatch in the caller's comparison.
QStringList storedDiscounts()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, name, type FROM discount ORDER BY id"));
    QStringList list;
    while (query.next())
        list.append(QStringLiteral("%1 %2 %3")
                        .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString()));
    return list;
}

// Each row is a case of its own: 1 has no dates, 2 is of type P, 3 is valid today alone and marked
// deleted, 4 ended yesterday and 5 starts tomorrow. On the fixed day 1 and 3 are active.
bool storeDiscounts()
{
    // Out of id order; today is 2026-03-15.
    return TestDatabase::exec(QStringLiteral(
        "INSERT INTO discount (id, name, type, edit, percent, amount, valid_from, valid_until, reference, deleted) "
        "VALUES (4, 'Istekao', 'O', 1, 5, NULL, NULL, '2026-03-14', NULL, 0), "
        "(1, 'Penzioneri', 'O', 0, 10, NULL, NULL, NULL, NULL, 0), "
        "(3, 'Obrisan', 'O', 1, NULL, 2.50, '2026-03-15', '2026-03-15', 'Broj kartice', 1), "
        "(2, 'Rucni', 'P', 1, 0, 0, NULL, NULL, NULL, 0), "
        "(5, 'Od sjutra', 'O', 1, 7, NULL, '2026-03-16', NULL, NULL, 0)"));
}

} // namespace

// The process-wide discount table and the proxy of the discounts active today.
class TestDiscountModel : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0))); }
    // The shared catalogue is reset while the connections are still open, so that the next slot's
    // instance() loads its own rows.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
        Clock::reset();
    }

    void loadsEveryRow_data() { TestDatabase::driverRows(); }
    void loadsEveryRow()
    {
        // Qt Test runs the slot once for each row added by driverRows(). When no database comes
        // back the slot ends here, before it touches the model.
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        // The capture has to begin before instance(), whose first call loads the rows and logs it.
        LogCapture log;
        DiscountModel *model = DiscountModel::instance();
        QCOMPARE(DiscountModel::one, model);
        QCOMPARE(DiscountModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("DiscountModel"));
        QVERIFY(log.contains(QStringLiteral("\"DiscountModel\" Učitavanje popusta..."), QtDebugMsg));
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 8);
        // The rows come out in id order although they were inserted as 4, 1, 3, 2, 5.
        QCOMPARE(columnCells(model, 0), (QStringList { "1", "2", "3", "4", "5" }));
        QCOMPARE(columnCells(model, 1), (QStringList { "Penzioneri", "Rucni", "Obrisan", "Istekao", "Od sjutra" }));
        QCOMPARE(columnCells(model, 4), (QStringList { "0", "1", "1", "1", "1" }));
        QCOMPARE(columnCells(model, 5), (QStringList { "O", "P", "O", "O", "O" }));
        QCOMPARE(columnCells(model, 6), (QStringList { "", "", "Broj kartice", "", "" }));
        // The last column is the active test: discount 3 is true on its only day in spite of its
        // deleted flag, discount 2 is false because of its type.
        QCOMPARE(columnCells(model, 7), (QStringList { "true", "false", "true", "false", "false" }));
        // Compared as numbers, since the text of a value such as 2.50 could vary with the database
        // driver.
        QCOMPARE(model->data(model->index(0, 2)).toDouble(), 10.0);
        QCOMPARE(model->data(model->index(2, 3)).toDouble(), 2.5);
        QCOMPARE(model->data(model->index(0, 7)).type(), QVariant::Bool);
        // The edit role gives an invalid QVariant even for a cell that has text to display.
        QCOMPARE(model->data(model->index(0, 1), Qt::EditRole), QVariant());
        QCOMPARE(model->headerData(0, Qt::Horizontal), QVariant(1));

        // Each call hands out the same proxy; the model is its parent and so deletes it.
        QSortFilterProxyModel *active = model->filterModel();
        QCOMPARE(model->filterModel(), active);
        QCOMPARE(active->parent(), model);
        QCOMPARE(active->sourceModel(), model);
        QCOMPARE(columnCells(active, 1), (QStringList { "Penzioneri", "Obrisan" }));

        // A new day is seen when the proxy filters again.
        Clock::setNow(QDateTime(QDate(2026, 3, 16), QTime(8, 0)));
        QCOMPARE(active->rowCount(), 2);
        // Moving the clock sends no model signal, so the proxy still shows the two rows of the
        // 15th until it is told to filter again. Then discount 3 has ended and discount 5 has
        // begun.
        active->invalidate();
        QCOMPARE(columnCells(active, 1), (QStringList { "Penzioneri", "Od sjutra" }));
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeDiscounts());
        DiscountModel model;
        model.load();
        // Dropping the table between the two loads makes the second query fail; the five rows of
        // the first load must survive it.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE discount")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"DiscountModel\" Greska ucitavanja popusta iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 5);
    }

    void proxyRefusesRowsItCannotFind()
    {
        DiscountModel model;
        model.setMap({ { 1, fromJson<Discount>({ { "id", 1 }, { "type", "O" } }) } });
        DiscountModelFiltered proxy(&model);
        QCOMPARE(proxy.discountModel, &model);
        QCOMPARE(proxy.rowCount(), 1);
        LogCapture log;
        // The proxy asks its own test directly for a row the model does not have.
        struct Probe : DiscountModelFiltered
        {
            using DiscountModelFiltered::DiscountModelFiltered;
            using DiscountModelFiltered::filterAcceptsRow;
        };
        Probe probe(&model);
        // Row 1 is one past the end of this one-row model. It must be refused and logged, not
        // looked up.
        QVERIFY(!probe.filterAcceptsRow(1, QModelIndex()));
        QVERIFY(log.contains(QStringLiteral("invalid list index  1"), QtDebugMsg));
    }

    void mergeQueuesTheServerRows_data() { TestDatabase::driverRows(); }
    void mergeQueuesTheServerRows()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeDiscounts());
        DiscountModel *model = DiscountModel::instance();
        QSortFilterProxyModel *active = model->filterModel();
        // The array counts as the full list: ids 3, 4 and 5 are absent and get deleted, 9 is new,
        // 1 and 2 are matched by id. That leaves 5 - 3 + 1 = 3 rows.
        model->update(QJsonArray {
            QJsonObject { { "id", 1 },
                          { "name", "Penzioneri" },
                          { "type", "O" },
                          { "edit", 0 },
                          { "percent", 10 },
                          { "amount", QJsonValue::Null },
                          { "version", QJsonValue::Null } },
            QJsonObject {
                { "id", 2 }, { "name", "Rucni" }, { "type", "O" }, { "edit", 1 }, { "percent", 0 }, { "amount", 0 } },
            QJsonObject { { "id", 9 }, { "name", "Novi" }, { "type", "O" }, { "edit", 1 }, { "percent", 3 } } });
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->deleteQueue.size(), 3);
        QCOMPARE(model->insertQueue.size(), 1);
        // Discount 1 is unchanged but for its amount, which is no number on either side.
        QCOMPARE(model->updateQueue.size(), 2);
        // The proxy follows the merge without invalidate(): discount 2 went from type P to O and
        // is now active.
        QCOMPARE(columnCells(active, 1), (QStringList { "Penzioneri", "Rucni", "Novi" }));
        // Comes before the table is read back; by then the queued deletes, inserts and updates
        // must have reached it without an error.
        QCOMPARE(model->dbSaveErrorCount(), 0);
        QCOMPARE(storedDiscounts(), (QStringList { "1 Penzioneri O", "2 Rucni O", "9 Novi O" }));
    }

    // The server's discounts arrive on a worker thread; the model changes on its own thread.
    void mergeFromAWorkerThread_data() { TestDatabase::driverRows(); }
    void mergeFromAWorkerThread()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        DiscountModel *model = DiscountModel::instance();
        QThread *resetOn = nullptr;
        // A direct connection runs the lambda on the thread that emits the signal, which is what
        // the slot wants to know. A queued one would run it on the model's thread in any case and
        // prove nothing.
        connect(
            model, &QAbstractItemModel::modelReset, model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        // Starts at -1 so that a worker that never gets to the count cannot pass for one without
        // errors.
        int errors = -1;
        QScopedPointer<QThread> worker(QThread::create([model, &errors]() {
            model->update(QJsonArray { QJsonObject { { "id", 6 }, { "name", "Vikend" }, { "type", "O" } } });
            errors = model->dbSaveErrorCount();
        }));
        worker->start();
        // This wait keeps the event loop running, which the model's thread needs to take over work
        // from the worker. A blocking wait() here could leave the two threads waiting for each
        // other.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(errors, 0);
        QCOMPARE(storedDiscounts(), QStringList { "6 Vikend O" });
    }
};

QTEST_MAIN(TestDiscountModel)
#include "tst_discountmodel.moc"
