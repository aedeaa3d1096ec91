/*
 * Checks that a list of cities is read from the database in id order, shows an id and a name with
 * an icon, and survives a reload that fails. The rows are inserted before the shared list is first
 * asked for, because that first call does the loading. The lists are reset before the connections
 * close.
 */
#include "documentlists.h"
#include "documents/citymodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QTest>

// The process-wide list of cities.
class TestCityModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsEveryCity_data() { TestDatabase::driverRows(); }
    void loadsEveryCity()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        resetDocumentLists();
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES (1, 'Crna Gora', 'ME', 'MNE')")));
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO city (id, country_id, name) VALUES (18, 1, 'Podgorica'), (2, 1, 'Bar'), (13, 1, 'Nikšić')")));
        LogCapture log;
        CityModel *model = CityModel::instance();
        QCOMPARE(CityModel::instance(), model);
        QVERIFY(log.contains(QStringLiteral("\"\" Učitavanje gradova..."), QtDebugMsg));
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 2);
        // Three columns are read from a model that has two, so each row ends in an empty cell:
        // "2|Bar|" and then the separator before 13. A country column added later would show up
        // there.
        const QStringList cells = tableCells(model, 3);
        // The country is not a column.
        QCOMPARE(cells.join(QLatin1Char('|')), QStringLiteral("2|Bar||13|Nikšić||18|Podgorica|"));
        QCOMPARE(model->data(model->index(0, 0)).type(), QVariant::Int);
        // The null check matters: without it a missing picture would give two empty images, which
        // compare as equal.
        const QImage city = iconImage(QStringLiteral(":/RES/city.png"));
        QVERIFY(!city.isNull());
        QCOMPARE(iconImage(model->data(model->index(2, 1), Qt::DecorationRole)), city);
        QCOMPARE(model->data(model->index(0, 1), Qt::ToolTipRole), QVariant());
    }

    void failedLoadKeepsTheCities()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES (1, 'Crna Gora', 'ME', 'MNE')")));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO city (id, country_id, name) VALUES (2, 1, 'Bar')")));
        CityModel model;
        model.load();
        // The first load has filled the model with one city. Renaming the table makes the second
        // query fail, and that city must still be there afterwards.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE city RENAME TO city_old")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"\" Greska ucitavanja gradova iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 1);
    }
};

QTEST_MAIN(TestCityModel)
#include "tst_citymodel.moc"
