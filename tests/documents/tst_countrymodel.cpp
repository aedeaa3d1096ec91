/*
 * Checks that a list of countries is read from the database in id order, shows four text columns
 * and decorates them with a flag chosen by the two-letter code. Loading is tested with rows, with
 * an empty table and with a table that has gone. The flag test skips the database and sets one
 * country directly.
 */
#include "documentlists.h"
#include "documents/countrymodel.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Ids are stored out of order, and ids 1 and 2 have codes that differ only in case, so both must
// load as separate rows. The result is returned so that the caller can stop on a failed insert.
bool storeCountries()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES "
                                             "(3, 'Njemacka', 'DE', 'DEU'), (1, 'Crna Gora', 'ME', 'MNE'), "
                                             "(2, 'Mala slova', 'me', 'mne')"));
}

} // namespace

// The process-wide list of countries with their flags.
class TestCountryModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsEveryCountry_data() { TestDatabase::driverRows(); }
    void loadsEveryCountry()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        resetDocumentLists();
        // The case-insensitive unique key of MySQL refuses "me" beside "ME": that row is for SQLite alone.
        if (database->driver() == QLatin1String("QSQLITE"))
            QVERIFY(storeCountries());
        else
            QVERIFY(TestDatabase::exec(
                QStringLiteral("INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) "
                               "VALUES (3, 'Njemacka', 'DE', 'DEU'), (1, 'Crna Gora', 'ME', 'MNE')")));
        LogCapture log;
        CountryModel *model = CountryModel::instance();
        QCOMPARE(CountryModel::instance(), model);
        // The model has no name of its own.
        QVERIFY(log.contains(QStringLiteral("\"\" Učitavanje drzava..."), QtDebugMsg));
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 4);
        const QStringList cells = rowCells(model, 0, 5);
        QCOMPARE(cells.join(QLatin1Char('|')), QStringLiteral("1|Crna Gora|ME|MNE|"));
        QCOMPARE(model->data(model->index(0, 0)).type(), QVariant::Int);
        // Counting from the end finds id 3 on either driver: it is row 2 of the three countries on
        // SQLite and row 1 of the two stored otherwise.
        QCOMPARE(model->data(model->index(model->rowCount() - 1, 2)).toString(), QStringLiteral("DE"));
    }

    void flags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("flag");
        QTest::newRow("ME") << "ME" << true;
        QTest::newRow("me") << "me" << true;
        QTest::newRow("DE") << "DE" << false;
        QTest::newRow("no code") << "" << false;
        // A code that reads as a relative path must give an empty image, not a picture from
        // another resource folder.
        QTest::newRow("a path") << "../RES/Money.png#" << false;
    }
    void flags()
    {
        QFETCH(QString, code);
        QFETCH(bool, flag);
        CountryModel model;
        model.setMap({ { 1, fromJson<Country>({ { "id", 1 }, { "name", "Drzava" }, { "iso_alpha_2", code } }) } });
        // Capturing starts before the icons are requested, since a code without a flag must pass
        // without a warning or a critical message.
        LogCapture log;
        const QImage montenegro = iconImage(QStringLiteral(":/country/me.svg"));
        QVERIFY(!montenegro.isNull());
        for (int column = 0; column < 4; ++column) {
            const QVariant decoration = model.data(model.index(0, column), Qt::DecorationRole);
            // The decoration is an icon in all four columns even when there is no flag. What tells
            // the cases apart is its image, which is then null, so callers cannot take a present
            // icon for a present flag.
            QVERIFY(decoration.canConvert<QIcon>());
            QCOMPARE(iconImage(decoration), flag ? montenegro : QImage());
        }
        QCOMPARE(log.count(QString(), QtWarningMsg) + log.count(QString(), QtCriticalMsg), 0);
    }

    void emptyTableSaysOnlyWhatItLoads()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        LogCapture log;
        CountryModel model;
        model.load();
        QCOMPARE(model.rowCount(), 0);
        // The two numbers are the row counts before and after the load, both 0 here. Finding
        // nothing in the table is not a failure and must not be logged as one.
        QVERIFY(log.contains(QStringLiteral("Model Reset, oldSize/newsize 0 0"), QtDebugMsg));
        QCOMPARE(log.count(QString(), QtWarningMsg) + log.count(QString(), QtCriticalMsg), 0);
    }

    void failedLoadKeepsTheCountries()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeCountries());
        CountryModel model;
        model.load();
        // The second load has no table to read, so it must report the failure and leave the three
        // countries of the first load in place.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE country RENAME TO country_old")));
        LogCapture log;
        model.load();
        QVERIFY(log.contains(QStringLiteral("\"\" Greska ucitavanja drzava iz baze"), QtCriticalMsg));
        QCOMPARE(model.rowCount(), 3);
    }
};

QTEST_MAIN(TestCountryModel)
#include "tst_countrymodel.moc"
