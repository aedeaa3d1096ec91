#include "core/object.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QSqlQuery>
#include <QtTest>

class Part : public Object
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Part(QObject *parent = nullptr)
        : Object(parent)
    {
    }
};

// The registry's table face: one row per loaded row of table object, no columns.
class TestObjectRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ObjectModel::instance()->registerMetaObject(&Part::staticMetaObject); }
    void cleanup()
    {
        qDeleteAll(ObjectModel::instance()->pathMap);
        ObjectModel::instance()->pathMap.clear();
        ObjectModel::instance()->clear();
        TestDatabase::closeAll();
    }

    void loadedRowsAreTheRegistrysRows_data() { TestDatabase::driverRows(); }
    void loadedRowsAreTheRegistrysRows()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY2(
            query.exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, active) VALUES "
                                      "(9, '/b', 'g', 'Part', 'b', 1), (4, '/a', 'g', 'Part', 'a', 1), "
                                      "(6, '/x', 'g', 'NoSuchClass', 'x', 1), (7, '/off', 'g', 'Part', 'off', 0)")),
            qPrintable(query.lastError().text()));
        ObjectModel *registry = ObjectModel::instance();
        QAbstractItemModelTester tester(registry, QAbstractItemModelTester::FailureReportingMode::QtTest);
        registry->loadTable();
        QCOMPARE(registry->rowCount(), 2);
        QCOMPARE(registry->columnCount(), 0);
        QCOMPARE(registry->rows.at(0)->tableName(), QStringLiteral("object"));
        QCOMPARE(registry->rows.at(0)->id(), 4);
        QCOMPARE(registry->rows.at(1)->value(QStringLiteral("path")).toString(), QStringLiteral("/b"));
        QCOMPARE(registry->idMap.keys(), QList<int>({ 4, 9 }));
        QCOMPARE(registry->minId, 0);
        QVERIFY(!registry->data(registry->index(0, 0)).isValid());

        // Loading again replaces the rows.
        qDeleteAll(registry->pathMap);
        registry->pathMap.clear();
        registry->loadTable();
        QCOMPARE(registry->rowCount(), 2);
    }
};

QTEST_MAIN(TestObjectRows)
#include "tst_objectrows.moc"
