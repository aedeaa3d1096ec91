/*
 * Checks that numbers meant for fixed-point columns are rounded to the places of the column.
 * DecimalPlaces::of() reads a table's columns into a map of name to places, bound() looks a column
 * up in such a map, and roundedValue() and rounded() do the rounding for a QVariant and a plain
 * double. Values that are not doubles, or whose column is not in the map, have to come through
 * unchanged.
 */
#include "database/baza.h"
#include "database/decimalplaces.h"
#include "testdatabase.h"

#include <QSqlDriver>
#include <QTest>

#include <limits>

class TestDecimalPlaces : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestDatabase::closeAll(); }

    void rounded_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("expected");
        QTest::newRow("float noise") << 5.699999999999999 << 2 << 5.7;
        // The nearest double to 2.675 lies slightly below it, so rounding the stored binary value
        // would give 2.67. The decimal number as written is what counts, hence 2.68.
        QTest::newRow("half away from zero") << 2.675 << 2 << 2.68;
        QTest::newRow("negative half away from zero") << -2.675 << 2 << -2.68;
        QTest::newRow("below half") << 2.674 << 2 << 2.67;
        QTest::newRow("already in places") << 1.25 << 2 << 1.25;
        QTest::newRow("fewer places than the column") << 0.5 << 3 << 0.5;
        QTest::newRow("three places") << 1.0005 << 3 << 1.001;
        // A half goes away from zero, so 2.5 becomes 3 and not the even 2.
        QTest::newRow("no places") << 2.5 << 0 << 3.0;
        QTest::newRow("whole number") << 3.0 << 2 << 3.0;
        QTest::newRow("carry into the units") << 9.995 << 2 << 10.0;
        // Scaled by 100 this is about 1.2e17, above 2^53 (about 9.0e15), where a double no longer
        // holds each whole number. Such a value is returned as it came.
        QTest::newRow("too large for exact units") << 1200000000000000.5 << 2 << 1200000000000000.5;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2
                                  << std::numeric_limits<double>::infinity();
    }
    void rounded()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(double, expected);
        QCOMPARE(DecimalPlaces::rounded(value, places), expected);
    }

    void roundedValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("double") << QVariant(5.699999999999999) << QVariant(5.7);
        QTest::newRow("float") << QVariant(float(2.5f)) << QVariant(float(2.5f));
        QTest::newRow("double already in places") << QVariant(1.5) << QVariant(1.5);
        QTest::newRow("int") << QVariant(7) << QVariant(7);
        // Text stays text even when it reads like a number.
        QTest::newRow("text") << QVariant(QStringLiteral("5.699")) << QVariant(QStringLiteral("5.699"));
        // A null must stay null: turned into 0.0 it would store a zero where the column should be
        // NULL.
        QTest::newRow("null double") << QVariant(QVariant::Double) << QVariant(QVariant::Double);
    }
    void roundedValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariant rounded = DecimalPlaces::roundedValue(value, 2);
        // QVariant's own comparison can convert between types, so the type and the null state are
        // checked apart from the value.
        QCOMPARE(rounded.userType(), expected.userType());
        QCOMPARE(rounded.isNull(), expected.isNull());
        QCOMPARE(rounded, expected);
    }

    void bound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("fixed-point column") << QStringLiteral("price") << QVariant(5.699999999999999) << QVariant(5.7);
        // "ratio" has no entry in the map, so its float noise is kept.
        QTest::newRow("other column") << QStringLiteral("ratio") << QVariant(5.699999999999999)
                                      << QVariant(5.699999999999999);
        QTest::newRow("integer of a fixed-point column") << QStringLiteral("price") << QVariant(5) << QVariant(5);
        QTest::newRow("three places") << QStringLiteral("qty") << QVariant(0.1235) << QVariant(0.124);
    }
    void bound()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QMap<QString, int> places { { QStringLiteral("price"), 2 }, { QStringLiteral("qty"), 3 } };
        QCOMPARE(DecimalPlaces::bound(places, name, value), expected);
        // With an empty map, as of() returns for an unknown table, no column is rounded.
        QCOMPARE(DecimalPlaces::bound(QMap<QString, int>(), name, value), value);
    }

    void placesOfTable_data() { TestDatabase::driverRows(); }
    void placesOfTable()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // The two fixed-point columns are declared with different words and spacing, (10,2) and
        // (8, 3). The whole number, the DOUBLE and the text must get no entry at all; an entry of
        // 0 for ratio would round its fraction away.
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE places_t (id INTEGER PRIMARY KEY, price DECIMAL(10,2), "
                                                  "rate NUMERIC(8, 3), qty INTEGER, ratio DOUBLE, note TEXT)")));
        const QSqlDatabase db = Baza::instance()->threadConnection();
        const QMap<QString, int> places
            = DecimalPlaces::of(db, QStringLiteral("places_t"), db.driver()->record(QStringLiteral("places_t")));
        const QMap<QString, int> expected { { QStringLiteral("price"), 2 }, { QStringLiteral("rate"), 3 } };
        QCOMPARE(places, expected);
        QVERIFY(DecimalPlaces::of(db, QStringLiteral("no_such_table"), QSqlRecord()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDecimalPlaces)
#include "tst_decimalplaces.moc"
