/*
 * Checks a two-column table model filled from the migration table of a test database, where the
 * driver is available. Rows are stored out of order, loaded, and compared as joined text, while
 * Qt's model tester watches the model. A fresh Migration record is also checked alone and reports
 * the id 0.
 */
#include "database/baza.h"
#include "database/migrationmodel.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QSqlQuery>
#include <QTest>

// The applied schema changes as a table keyed by version.
class TestMigrationModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, so no connection left open by one test reaches the next.
    void cleanup() { TestDatabase::closeAll(); }

    void recordHasNoIdOfItsOwn()
    {
        Migration migration;
        QCOMPARE(migration.tableName(), QStringLiteral("migration"));
        QCOMPARE(migration.id(), 0);
    }

    void loadsEveryVersionInOrder_data() { TestDatabase::driverRows(); }
    void loadsEveryVersionInOrder()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        // The table is emptied first so that the three rows below are its whole content, whatever
        // the schema setup wrote there.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM migration")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES "
                                          "('20180101120000', 1514808000), ('20170710170324', 0), "
                                          "('20190505050505', 7)")));
        MigrationModel model;
        QCOMPARE(model.objectName(), QStringLiteral("MigrationModel"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load();
        QCOMPARE(model.rowCount(), 3);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.data(model.index(row, 0)).toString() + '@' + model.data(model.index(row, 1)).toString());
        // Ordered by version: the row stored second comes first, and each text joins version and
        // apply time with "@".
        QCOMPARE(shown, QStringList({ "20170710170324@0", "20180101120000@1514808000", "20190505050505@7" }));
        QCOMPARE(model.findOne(QStringLiteral("version"), QStringLiteral("20180101120000")), model.at(1));
        // The column count stays 2 even when asked below a valid cell.
        QCOMPARE(model.columnCount(model.index(0, 0)), 2);
        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole), QVariant());
        QCOMPARE(model.data(QModelIndex()), QVariant());

        // A failed query leaves the rows as they were.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE migration")));
        model.load();
        QCOMPARE(model.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestMigrationModel)
#include "tst_migrationmodel.moc"
