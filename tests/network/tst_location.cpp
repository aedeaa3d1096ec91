/*
 * Checks how a Location turns its type letter, country id and code into page addresses and a key.
 * One test body runs once per data row, against a site address set beforehand.
 */
#include "network/location.h"

#include <QTest>

// Keys and page addresses of the hotel site's places.
class TestLocation : public QObject
{
    Q_OBJECT

private slots:
    // Shared by all rows, so it must equal the prefix the expected addresses are built from.
    void initTestCase() { Location::site = QStringLiteral("https://site.test"); }

    void addresses_data()
    {
        QTest::addColumn<char>("type");
        QTest::addColumn<QString>("parsing");
        QTest::addColumn<QString>("crawling");
        const QString s = QStringLiteral("https://site.test");
        QTest::newRow("airport") << 'A' << s + "/airport/me/x.html" << QString();
        // No "me" segment here, although the body sets the same country id for every row.
        QTest::newRow("country") << 'D' << s + "/country/x.html" << s + "/destination/country/x.html";
        QTest::newRow("city") << 'G' << s + "/city/me/x.html" << s + "/destination/city/me/x.html";
        QTest::newRow("hotel") << 'H' << s + "/hotel/me/x.html" << QString();
        QTest::newRow("place") << 'M' << s + "/place/me/x.html" << QString();
        QTest::newRow("district") << 'O' << s + "/district/me/x.html" << QString();
        QTest::newRow("region") << 'R' << s + "/region/me/x.html" << QString();
        QTest::newRow("landmark") << 'Z' << s + "/landmark/me/x.html" << QString();
        // A type without pages gives empty addresses, but its key is still checked: "QMEx".
        QTest::newRow("other kind") << 'Q' << QString() << QString();
    }
    void addresses()
    {
        QFETCH(char, type);
        QFETCH(QString, parsing);
        QFETCH(QString, crawling);
        Location location;
        location.type = type;
        // Expected as "me" in the addresses and "ME" in the key.
        location.country_id = 7769;
        location.code = QStringLiteral("x");
        QCOMPARE(location.parsingUrl(), parsing);
        QCOMPARE(location.crawlingUrl(), crawling);
        QCOMPARE(location.key(), QString(QLatin1Char(type)) + QStringLiteral("MEx"));
    }
};

QTEST_MAIN(TestLocation)
#include "tst_location.moc"
