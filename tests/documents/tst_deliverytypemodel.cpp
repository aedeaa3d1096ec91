/*
 * Tests a list of delivery types from its rows in the database to the changes it writes back. The
 * shared list loads on first request, a JSON snapshot is then merged into it, and the differences
 * wait in update, insert and delete queues until they are saved. The merge depends on a comparison
 * of two types, tested here by itself. Other tests cover the cells, the debug text, a merge
 * started on another thread and a failed reload.
 */
#include "../catalogue/catalogue.h"
#include "core/serviceowner.h"
#include "documents/address.h"
#include "documents/deliverytypemodel.h"
#include "logcapture.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

// The caller owns the result until a model takes it: changeTest() wraps it in a unique_ptr, while
// cellsAndDebugForm() passes it straight to add().
DeliveryType *type(const QJsonObject &object)
{
    return fromRow<DeliveryType>(object);
}

// Reads the table itself, not the model, as "id:name:version" entries in id order, such as
// "1:Kurir:1 2:Pošta:2". A null version is written as "null" so it differs from 0, and a failed
// query gives "unreadable" so it differs from an empty table.
QString storedTypes()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT id, name, version FROM delivery_type ORDER BY id")))
        return QStringLiteral("unreadable");
    QStringList rows;
    while (query.next())
        rows.append(QStringLiteral("%1:%2:%3")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toString())
                        .arg(query.value(2).isNull() ? QStringLiteral("null") : query.value(2).toString()));
    return rows.join(QLatin1Char(' '));
}

} // namespace

// The process-wide list of delivery types: loading, cells, the change test and the server's snapshot.
class TestDeliveryTypeModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        ServiceOwner::resetTables();
        TestDatabase::closeAll();
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject base { { "id", 1 }, { "name", "Kurir" }, { "version", 4 } };
        // Returns a copy of base with one key replaced, so each row below differs from base in
        // just the field it names.
        const auto with = [&](const char *key, const QJsonValue &value) {
            QJsonObject object = base;
            object.insert(QLatin1String(key), value);
            return object;
        };
        QTest::newRow("same") << base << base << false;
        QTest::newRow("newer version") << with("version", 5) << base << true;
        // The operator > means "changed", not "newer": a lower incoming version counts as well.
        // Different ids give false whatever else differs, and a null version is read as 0, so null
        // against 0 is no change but null against 4 is.
        QTest::newRow("older version") << base << with("version", 5) << true;
        QTest::newRow("name case") << with("name", "KURIR") << base << true;
        QTest::newRow("other id") << with("id", 2) << with("name", "Posta") << false;
        QTest::newRow("null version against 0") << with("version", QJsonValue::Null) << with("version", 0) << false;
        QTest::newRow("null version against 4") << with("version", QJsonValue::Null) << base << true;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        const std::unique_ptr<DeliveryType> a(type(incoming));
        const std::unique_ptr<DeliveryType> b(type(held));
        QCOMPARE(*a > *b, changed);
    }

    void cellsAndDebugForm()
    {
        DeliveryTypeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The tester is attached before this row is added, so it also watches the insertion. The
        // spaces around the name must survive in the cell but not in the debug text, and the null
        // version must show as 0.
        model.add(type({ { "id", 3 }, { "name", "  Licno preuzimanje " }, { "version", QJsonValue::Null } }));
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 3);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("  Licno preuzimanje "));
        QCOMPARE(model.data(model.index(0, 2)), QVariant(0));
        const QImage icon = QIcon(QStringLiteral(":/RES/Delivery.png")).pixmap(32, 32).toImage();
        QVERIFY(!icon.isNull());
        for (int column = 0; column < 3; ++column)
            QCOMPARE(
                qvariant_cast<QIcon>(model.data(model.index(0, column), Qt::DecorationRole)).pixmap(32, 32).toImage(),
                icon);
        QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
        QString text;
        QDebug(&text) << *model.at(0);
        QCOMPARE(text, QStringLiteral("Način isporuke: 3 - \"Licno preuzimanje\" "));
        Address address;
        address.insert(QStringLiteral("address"), QStringLiteral("Njegoseva 1"));
        // QDebug appends to the string it is given, so the first text has to go. Each temporary
        // QDebug ends with its statement, which leaves the text complete for the comparison.
        text.clear();
        QDebug(&text) << address;
        QCOMPARE(text, QStringLiteral("Address: 0 - QVariant(QString, \"Njegoseva 1\") "));
    }

    void instanceLoadsOnce_data() { TestDatabase::driverRows(); }
    void instanceLoadsOnce()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        ServiceOwner::resetTables();
        DeliveryTypeModel *empty = DeliveryTypeModel::instance();
        QCOMPARE(empty->rowCount(), 0);
        QCOMPARE(empty->columnCount(), 3);
        // Without this reset instance() would hand back the list that was loaded from the empty
        // table, and the two types inserted next would not be seen.
        ServiceOwner::resetTables();
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO delivery_type (id, name, version) VALUES (4, 'Posta', 2), (1, 'Kurir', NULL)")));
        DeliveryTypeModel *model = DeliveryTypeModel::instance();
        QCOMPARE(DeliveryTypeModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("DeliveryTypeModel"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->at(0)->id(), 1);
        QCOMPARE(model->data(model->index(1, 2)).toInt(), 2);
        QCOMPARE(model->thread(), QCoreApplication::instance()->thread());
    }

    // The server renames one type, drops one and adds one; the queues saved write exactly that.
    void snapshotIsSaved_data() { TestDatabase::driverRows(); }
    void snapshotIsSaved()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO delivery_type (id, name, version) VALUES (1, 'Kurir', 1), (2, 'Posta', 1), (3, 'Brza', 1)")));
        DeliveryTypeModel *model = DeliveryTypeModel::instance();
        const QJsonArray snapshot { QJsonObject { { "id", 1 }, { "name", "Kurir" }, { "version", 1 } },
                                    QJsonObject { { "id", 2 }, { "name", "Pošta" }, { "version", 2 } },
                                    QJsonObject { { "id", 5 }, { "name", "Dostava" }, { "version", 1 } } };
        // Id 1 is identical and enters no queue, id 2 has a new name and version, 5 is new and 3
        // is left out. That gives one entry in each queue and three rows: 1, 2 and 5.
        model->update(snapshot);
        QCOMPARE(model->updateQueue.size(), 1);
        QCOMPARE(model->insertQueue.size(), 1);
        QCOMPARE(model->deleteQueue.size(), 1);
        QCOMPARE(model->rowCount(), 3);
        // The result is a count of failed saves, so 0 means success. The table is read after this
        // call and must then match the snapshot, with id 3 gone.
        QCOMPARE(model->dbSaveErrorCount(), 0);
        QCOMPARE(storedTypes(), QStringLiteral("1:Kurir:1 2:Pošta:2 5:Dostava:1"));
    }

    // A merge handed in from a worker thread runs on the model's thread.
    void updateFromAWorkerThread()
    {
        // Puts an empty model in the shared place directly, so no database is opened and the merge
        // is the sole source of rows.
        ServiceOwner::install(DeliveryTypeModel::one, new DeliveryTypeModel(), ServiceOwner::Table);
        DeliveryTypeModel *model = DeliveryTypeModel::one;
        QThread *worker = QThread::create([model] {
            model->update(QJsonArray { QJsonObject { { "id", 1 }, { "name", "Kurir" } } });
        });
        worker->start();
        // This wait keeps the main thread's event loop turning, so work passed from the worker to
        // the model's thread can run. A plain QThread::wait() here would block that loop, and a
        // worker waiting for the model would not finish. The thread is deleted only once finished,
        // as QThread requires.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        delete worker;
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->insertQueue.size(), 1);
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO delivery_type (id, name) VALUES (1, 'Kurir')")));
        DeliveryTypeModel *model = DeliveryTypeModel::instance();
        // The list has already loaded its one row, so the failed reload must log a critical
        // message and keep that row.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE delivery_type")));
        LogCapture log;
        model->load();
        QVERIFY(log.contains(QStringLiteral("\"DeliveryTypeModel\" Greska ucitavanja nacina isporuke iz baze"),
                             QtCriticalMsg));
        QCOMPARE(model->rowCount(), 1);
    }
};

// Icons are turned into pixmaps in these tests, which needs a GUI application and not just a
// QCoreApplication.
QTEST_MAIN(TestDeliveryTypeModel)
#include "tst_deliverytypemodel.moc"
