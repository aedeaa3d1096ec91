/*
 * Runs the crawler over small fixture pages and compares the rows it writes to the database and
 * the lines it logs. Pages are stored in the crawler's own page cache under the address of a
 * loopback server, so a page the crawler asks for without a seed shows up as a request there. The
 * settings file named by KASA_CONFIG must exist before the first crawler is made, and init
 * rebuilds the tables and empties the process-wide Location::locations before each test. The suite
 * needs a MySQL server and is skipped without one.
 */
#include "network/bookingcomcrawler.h"

#include "fakehttpserver.h"
#include "logcapture.h"
#include "network/cashablewebreader.h"
#include "network/location.h"
#include "testdatabase.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Two continents with three countries: the h4 heading before a list names the continent, and the
// links in the list are its countries.
const QByteArray startPage = "<html><h4>Europe</h4><ul class=\"flatList\">"
                             "<li><a href=\"/destination/country/me.html\">Montenegro</a></li>"
                             "<li><a href=\"/destination/country/hr.html\">Croatia</a></li></ul><div>more</div>"
                             "<h4>Asia</h4><ul class=\"flatList\">"
                             "<li><a href=\"/destination/country/jp.html\">Japan</a></li></ul></html>";

// One country page with several kinds of link: two cities, a region and an airport. The region
// takes its group from the h3 heading, where "Regions in Montenegro" is cut down to "Regions".
const QByteArray montenegro = "<html><a href=\"/destination/city/me/podgorica.html\">Podgorica</a>"
                              "<a href=\"/destination/city/me/budva.html\">Budva</a>"
                              "<h3 class=\"t\"> Regions in Montenegro</h3>"
                              "<a href=\"/region/me/boka.html\">Boka Kotorska</a>"
                              "<a href=\"/airport/me/tgd.html\">Podgorica Airport</a></html>";

// Landmarks take their group from the bold text before them. The second link belongs to hr, so the
// crawl of me must leave it out.
const QByteArray montenegroLandmarks = "<b>Beaches</b><a href=\"/landmark/me/mogren.html\">Mogren</a>"
                                       "<b>Elsewhere</b><a href=\"/landmark/hr/rt.html\">Rt</a>";

// Holds a place, a district and two hotels. The last hotel carries rs in its link, which must win
// over the country of the city page.
const QByteArray podgorica = "<a href=\"/place/me/centar.html\">Centar</a>"
                             "<a href=\"/district/me/zabjelo.html\">Zabjelo</a>"
                             "<a href=\"/hotel/me/hilton.html\">Hilton</a>"
                             "<a href=\"/hotel/rs/beograd.html\">Beograd Hotel</a>";

// The second hotel link is cut off: the scan takes the first and stops.
const QByteArray budva = "<a href=\"/hotel/me/avala.html\">Avala</a><a href=\"/hotel/me/cut";

// The first item has markup, line feeds and runs of blanks inside, to be reduced to "Free WiFi in
// all rooms"; the first section also has an extra attribute after its class.
const QByteArray hotelPage = "<script>hotel_name = 'Hilton'; map_center_latitude = 42.44; "
                             "map_center_longitude = 19.26;</script>"
                             "<div class=\"facilitiesChecklistSection\" id=\"f1\"><h5>Internet</h5><ul>"
                             "<li class=\"x\">Free <b>WiFi</b>\n   in   all\n rooms</li><li>Cable</li></ul></div>"
                             "<div class=\"facilitiesChecklistSection\"><h5>Parking</h5><ul><li>Garage</li></ul></div>";

} // namespace

// A crawl over fixture pages seeded into the page cache; a loopback server stands for the site and must
// receive nothing.
class TestBookingComCrawler : public QObject
{
    Q_OBJECT

private:
    // Stays empty when the suite is skipped; otherwise it lives from initTestCase to
    // cleanupTestCase and is shared by the tests.
    std::unique_ptr<TestDatabase> m_database;
    FakeHttpServer m_site;
    QTemporaryDir m_dir;

    // These helpers use the default connection, so they look at the tables directly and not
    // through the crawler's objects.
    static bool exec(const QString &statement) { return TestDatabase::exec(statement, QSqlDatabase::database()); }
    static QVariant value(const QString &statement) { return TestDatabase::value(statement, QSqlDatabase::database()); }
    // The name is joined into the statement because SQL takes no placeholder for a table. A failed
    // query also counts as 0, as an invalid value turns into 0.
    static int rows(const QString &table) { return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    // Has no slash at the end, since the seeded paths begin with one; the settings file gets the
    // slash added.
    QString site() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_site.serverPort()); }

    void seed(BookingComCrawler &crawler, const QString &path, const QByteArray &page)
    {
        // The address is the cache key, so site and path must join to exactly what the crawler
        // asks for.
        crawler.reader()->store(page, site() + path);
    }
    void seedSite(BookingComCrawler &crawler)
    {
        // The three bounding box pages cover the three outcomes: four values for me, three for hr,
        // none for jp.
        seed(crawler, QStringLiteral("/destination.html"), startPage);
        seed(crawler, QStringLiteral("/country/me.html"), "var b_map_google_bounding_box = '18.4,41.8,20.4,43.6';");
        seed(crawler, QStringLiteral("/country/hr.html"), "b_map_google_bounding_box = '13.4,42.3,19.4';");
        seed(crawler, QStringLiteral("/country/jp.html"), "<html>no box</html>");
        seed(crawler, QStringLiteral("/destination/country/me.html"), montenegro);
        seed(crawler, QStringLiteral("/destination/country/hr.html"), "<html>hr</html>");
        seed(crawler, QStringLiteral("/destination/country/jp.html"), "<html>jp</html>");
        seed(crawler, QStringLiteral("/destination/landmark/me.html"), montenegroLandmarks);
        seed(crawler, QStringLiteral("/destination/landmark/hr.html"), "<html>-</html>");
        seed(crawler, QStringLiteral("/destination/landmark/jp.html"), "<html>-</html>");
        seed(crawler, QStringLiteral("/destination/city/me/podgorica.html"), podgorica);
        seed(crawler, QStringLiteral("/destination/city/me/budva.html"), budva);
    }
    // name, group, latitude of the location of that kind and code
    QStringList location(char type, const QString &code)
    {
        QSqlQuery query(QSqlDatabase::database());
        // The column name group is a reserved word in MySQL and needs the backquotes.
        query.prepare(QStringLiteral("SELECT name, `group`, latitude, country_id FROM location WHERE type = ? AND "
                                     "code = ?"));
        // The type is stored as the number of its letter, so 'D' is looked up as 68.
        query.addBindValue(int(type));
        query.addBindValue(code);
        // A missing row and a failed query both give an empty list, on which value(0) yields an
        // empty string instead of stopping the test.
        if (!query.exec() || !query.next())
            return {};
        // A NULL column reads as an empty string here, which is how the tests expect a latitude
        // that was not set. The fourth entry is the country id.
        return { query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                 query.value(3).toString() };
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole suite.
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QMYSQL"));
        QVERIFY(m_database->open());
        const QString config = m_dir.filePath(QStringLiteral("kasa.conf"));
        {
            // The inner block ends the life of the settings object, and its destructor writes the
            // file; only then is the path published through KASA_CONFIG.
            QSettings settings(config, QSettings::IniFormat);
            settings.setValue(QStringLiteral("BookingComCrawler/site"), site() + QLatin1Char('/'));
            settings.setValue(QStringLiteral("BookingComCrawler/database"), m_database->name());
        }
        qputenv("KASA_CONFIG", config.toUtf8());
    }
    void cleanupTestCase()
    {
        m_database.reset();
        qunsetenv("KASA_CONFIG");
    }

    // The program's own country and city tables give way to the crawler's.
    void init()
    {
        // With the checks off for this connection, the tables can be dropped in whatever order the
        // list has, even where one refers to another.
        QVERIFY(exec(QStringLiteral("SET FOREIGN_KEY_CHECKS = 0")));
        for (const char *table : { "cache", "continent", "country", "city", "hotel", "facility", "location" })
            QVERIFY(exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(QLatin1String(table))));
        // KASA_SOURCE_DIR must point to the source tree, or the script does not open and the test
        // fails in init.
        QFile script(qEnvironmentVariable("KASA_SOURCE_DIR") + QStringLiteral("/resources/sql/hotel_crawler.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QStringList lines;
        for (const QString &line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
            // Comment lines are taken out before the split, because a semicolon inside one would
            // cut a statement in two. The script must likewise keep semicolons out of its string
            // values.
            if (!line.startsWith(QLatin1String("--")))
                lines.append(line);
        }
        for (const QString &statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
            if (!statement.trimmed().isEmpty())
                QVERIFY(exec(statement));
        }
        // This map is static and outlives a crawler; keys left by an earlier test would stop save
        // from writing the same location to the fresh tables.
        Location::locations.clear();
        m_site.requests.clear();
    }

    // Crawls from the default start page down to the hotel links, then checks tables, log and byte
    // count.
    void worldCrawlFillsTheTables()
    {
        BookingComCrawler crawler;
        crawler.setObjectName(QStringLiteral("Crawler"));
        seedSite(crawler);
        LogCapture log;
        crawler.crawlEarth();
        // The message names the first address that was asked for. value(0) is used since the text
        // may be built even when the list is empty.
        QVERIFY2(m_site.requests.isEmpty(), m_site.requests.value(0).target.constData());

        QCOMPARE(rows(QStringLiteral("continent")), 2);
        const int europe = value(QStringLiteral("SELECT id FROM continent WHERE name = 'Europe'")).toInt();
        const int asia = value(QStringLiteral("SELECT id FROM continent WHERE name = 'Asia'")).toInt();
        QVERIFY(europe > 0 && asia > 0 && europe != asia);
        QCOMPARE(rows(QStringLiteral("country")), 3);
        // The id comes from the code, not from a counter. The expected ids match the upper-case
        // letters' character codes side by side: M is 77 and E is 69, giving 7769; J 74 and P 80
        // give 7480.
        QCOMPARE(value(QStringLiteral("SELECT CONCAT(id, ' ', name, ' ', continent_id) FROM country WHERE code = 'me'"))
                     .toString(),
                 QStringLiteral("7769 Montenegro %1").arg(europe));
        QCOMPARE(value(QStringLiteral("SELECT continent_id FROM country WHERE id = 7480")).toInt(), asia);

        // The letter in front is the kind of location: D goes with the country links, G with
        // cities, R with regions, A with airports, Z with landmarks, M with places, O with
        // districts and H with hotels.
        QCOMPARE(location('D', QStringLiteral("me")), QStringList({ "Montenegro", "Europe", "", "7769" }));
        QCOMPARE(location('D', QStringLiteral("jp")), QStringList({ "Japan", "Asia", "", "7480" }));
        QCOMPARE(location('G', QStringLiteral("podgorica")), QStringList({ "Podgorica", "City", "", "7769" }));
        QCOMPARE(location('R', QStringLiteral("boka")), QStringList({ "Boka Kotorska", "Regions", "", "7769" }));
        QCOMPARE(location('A', QStringLiteral("tgd")), QStringList({ "Podgorica Airport", "Airport", "", "7769" }));
        QCOMPARE(location('Z', QStringLiteral("mogren")), QStringList({ "Mogren", "Beaches", "", "7769" }));
        QCOMPARE(location('M', QStringLiteral("centar")), QStringList({ "Centar", "Places", "", "7769" }));
        QCOMPARE(location('O', QStringLiteral("zabjelo")), QStringList({ "Zabjelo", "Districts", "", "7769" }));
        QCOMPARE(location('H', QStringLiteral("hilton")), QStringList({ "Hilton", "Hotels", "", "7769" }));
        // The link names another country than the city's.
        QCOMPARE(location('H', QStringLiteral("beograd")).value(3), QString::number(8283));
        QCOMPARE(location('H', QStringLiteral("avala")).value(0), QStringLiteral("Avala"));
        QVERIFY(location('Z', QStringLiteral("rt")).isEmpty());
        // Three countries, two cities, a region, an airport, a landmark, a place, a district and
        // three hotels make 13; the landmark of hr would have made it 14.
        QCOMPARE(rows(QStringLiteral("location")), 13);
        // The key is the kind, the upper-case country code and the location's own code put
        // together.
        QVERIFY(Location::locations.contains(QStringLiteral("HMEhilton")));

        // A box with too few values and a page without a box are logged with different texts, and
        // neither stops the crawl: both countries are still in the table.
        QVERIFY(log.contains(QStringLiteral("Croatia pogresne koordinate"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Japan nisu pronadjene koordinate"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Crawler Prepoznato Gradova  me 2 (")));
        // Both hotels of the Podgorica page count here, the one with the rs link too.
        QVERIFY(log.contains(QStringLiteral("Crawler Prepoznato Hotela  2 (")));
        // The cut link of the Budva page ends its hotel scan with a warning.
        QCOMPARE(log.count(QStringLiteral("Crawler link /hotel/ bez kraja, pretraga zavrsena"), QtWarningMsg), 1);
        // The total takes in the start page, the three country pages and the two city pages. The
        // bounding box and landmark pages are read from the cache as well but are not part of the
        // sum.
        const quint64 bytes = startPage.size() + montenegro.size() + podgorica.size() + budva.size()
            + QByteArray("<html>hr</html>").size() + QByteArray("<html>jp</html>").size();
        QVERIFY2(log.contains(QStringLiteral("Crawler Prepoznato ukupno  3  drzava,  2 gradova,  0 / 3  hotela,  %1 "
                                             "podataka")
                                  .arg(bytes)),
                 qPrintable(log.text()));
    }

    void startPageWithoutListsCrawlsNothing()
    {
        // Shows that crawlEarth reads the known facilities from the table: the row comes back in
        // the log with its id 4.
        QVERIFY(exec(QStringLiteral("INSERT INTO facility (id, booking_name) VALUES (4, 'Parking:Garage')")));
        BookingComCrawler crawler;
        crawler.setObjectName(QStringLiteral("Crawler"));
        seed(crawler, QStringLiteral("/empty.html"), "<html>nothing to see</html>");
        LogCapture log;
        crawler.crawlEarth(site() + QStringLiteral("/empty.html"));
        QVERIFY(m_site.requests.isEmpty());
        // The page itself still counts: 6 characters of opening tag, 14 of text and 7 of closing
        // tag are the 27.
        QVERIFY(log.contains(QStringLiteral("Crawler Prepoznato ukupno  0  drzava,  0 gradova,  0 / 0  hotela,  27 "
                                            "podataka")));
        QVERIFY(log.contains(QStringLiteral("Crawler Parking:Garage  # 4")));
        QCOMPARE(rows(QStringLiteral("country")), 0);
    }

    void hotelPageGivesFacilities()
    {
        BookingComCrawler crawler;
        crawler.setObjectName(QStringLiteral("Crawler"));
        seed(crawler, QStringLiteral("/hotel/me/hilton.html"), hotelPage);
        LogCapture log;
        crawler.crawlHotel(site() + QStringLiteral("/hotel/me/hilton.html"));
        // The page already gave this pair, so asking for it again must not add a fourth line to
        // the list.
        crawler.checkFacility(QStringLiteral("Parking"), QStringLiteral("Garage"));
        crawler.listFacilities();
        QVERIFY(m_site.requests.isEmpty());
        QCOMPARE(log.count(QStringLiteral(" # ")), 3);
        // The number is the facility's id, 0 for one that was not loaded from the table.
        QVERIFY(log.contains(QStringLiteral("Crawler Internet:Free WiFi in all rooms  # 0")));
        QVERIFY(log.contains(QStringLiteral("Crawler Internet:Cable  # 0")));
        QVERIFY(log.contains(QStringLiteral("Crawler Parking:Garage  # 0")));
    }

    void parseCacheReadsHotelPagesOnly()
    {
        BookingComCrawler crawler;
        crawler.setObjectName(QStringLiteral("Crawler"));
        seed(crawler, QStringLiteral("/hotel/me/hilton.html"), hotelPage);
        // Has a hotel name and a facility section like a hotel page, but lies under a city path;
        // its "City:Noise" must not be taken.
        seed(crawler, QStringLiteral("/city/me/podgorica.html"),
             "hotel_name = 'X'<div class=\"facilitiesChecklistSection\"><h5>City</h5><ul><li>Noise</li></ul></div>");
        // Leaves an entry without a page in the cache, which the readers below report as "!Empty".
        crawler.reader()->mark(site() + QStringLiteral("/marked.html"));
        LogCapture log;
        QMetaObject::invokeMethod(&crawler, "parseCache");
        crawler.listFacilities();
        QCOMPARE(log.count(QStringLiteral("!Empty")), 1);
        QVERIFY(log.contains(QStringLiteral("Crawler !Empty  ") + site() + QStringLiteral("/marked.html")));
        // Two seeded pages and the marked address make 3.
        QVERIFY(log.contains(QStringLiteral("Crawler 3 Links found")));
        QVERIFY(log.contains(QStringLiteral("Internet:Cable")));
        QVERIFY(!log.contains(QStringLiteral("City:Noise")));

        log.clear();
        // A second crawler finds the same cache, because the entries live in the database. It
        // starts with no facilities, and findAllLinkTypes adds none, hence no " # " line.
        BookingComCrawler other;
        other.findAllLinkTypes();
        other.listFacilities();
        QCOMPARE(log.count(QStringLiteral("!Empty")), 1);
        QCOMPARE(log.count(QStringLiteral(" # ")), 0);
    }

    void checkCountryAsksTheTableOnce()
    {
        BookingComCrawler crawler;
        QCOMPARE(crawler.checkCountry(QStringLiteral("me"), QStringLiteral("Montenegro"), 1), 7769);
        QCOMPARE(value(QStringLiteral("SELECT code FROM country WHERE id = 7769")).toString(), QStringLiteral("me"));
        // With the table emptied, the next answer can only come from the crawler's memory, and the
        // row count of 0 shows that nothing was written back.
        QVERIFY(exec(QStringLiteral("DELETE FROM country")));
        // Known by its code: no statement, whatever the name or continent.
        QCOMPARE(crawler.checkCountry(QStringLiteral("me"), QStringLiteral("Crna Gora"), 2), 7769);
        QCOMPARE(rows(QStringLiteral("country")), 0);
    }

    void codeMapHoldsCountriesAndCities()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO country (id, code, name) VALUES (7769, 'me', 'Montenegro')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO city (id, name, code) VALUES (5, 'Podgorica', 'podgorica')")));
        BookingComCrawler crawler;
        crawler.loadCountries();
        crawler.loadCities();
        QCOMPARE(crawler.checkCountry(QStringLiteral("me"), QString(), 0), 7769);
        // Cities share the map with the countries, so a city code is answered with the city's id 5
        // and no country row is added.
        QCOMPARE(crawler.checkCountry(QStringLiteral("podgorica"), QString(), 0), 5);
        QCOMPARE(rows(QStringLiteral("country")), 1);
        // Loading the countries starts the map afresh and drops the cities. The same code is now
        // unknown and is written as a second country, so loadCities has to follow loadCountries.
        crawler.loadCountries();
        crawler.checkCountry(QStringLiteral("podgorica"), QString(), 0);
        QCOMPARE(rows(QStringLiteral("country")), 2);
    }

    void failedContinentIsTriedAgain()
    {
        BookingComCrawler crawler;
        // Takes the table away so that the statement fails while the connection stays good.
        QVERIFY(exec(QStringLiteral("RENAME TABLE continent TO continent_away")));
        LogCapture log;
        const int failed = crawler.getContinent(QStringLiteral("Europe"));
        // Renamed back before the result is compared: a failing QCOMPARE leaves the function at
        // once, and init does not drop continent_away.
        QVERIFY(exec(QStringLiteral("RENAME TABLE continent_away TO continent")));
        QCOMPARE(failed, 0);
        QCOMPARE(log.count(QStringLiteral("continent"), QtCriticalMsg), 1);
        // The 0 of the failed call must not be remembered for the name. This call inserts the row,
        // and the one after it returns the same id without a second row.
        const int id = crawler.getContinent(QStringLiteral("Europe"));
        QVERIFY(id > 0);
        QCOMPARE(crawler.getContinent(QStringLiteral("Europe")), id);
        QCOMPARE(rows(QStringLiteral("continent")), 1);
    }

    void locationIsSavedOncePerProcess()
    {
        BookingComCrawler crawler;
        Location first;
        first.type = 'H';
        first.country_id = 7769;
        first.code = QStringLiteral("x");
        first.name = QStringLiteral("Prvi");
        first.group = QStringLiteral("Hotels");
        first.save();
        QVERIFY(first.id > 0);
        // Same kind, country and code, therefore the same key; only the name differs.
        Location second = first;
        second.id = 0;
        second.name = QStringLiteral("Drugi");
        second.save();
        // The key is already known, so save returns without touching the table and leaves the id
        // at 0.
        QCOMPARE(second.id, 0);
        QCOMPARE(location('H', QStringLiteral("x")).value(0), QStringLiteral("Prvi"));

        // A new process that loads the table does not write the location again either.
        Location::locations.clear();
        crawler.loadLocations();
        QVERIFY(Location::locations.contains(QStringLiteral("HMEx")));
        // The loaded entry has to carry the id of the row, not just the key.
        QCOMPARE(Location::locations.value(QStringLiteral("HMEx")).id, first.id);
        second.save();
        QCOMPARE(location('H', QStringLiteral("x")).value(0), QStringLiteral("Prvi"));

        // Without the key the upsert updates the row already there.
        Location::locations.clear();
        // Neither saved nor loaded in this "process", so the statement runs, meets the row and
        // changes it. The location gets the existing id, and the table still has one row.
        second.latitude = QStringLiteral("42.1");
        second.save();
        QCOMPARE(second.id, first.id);
        QCOMPARE(location('H', QStringLiteral("x")), QStringList({ "Drugi", "Hotels", "42.1", "7769" }));
        QCOMPARE(rows(QStringLiteral("location")), 1);
    }

    void loadHotelsCountsDown()
    {
        // seq_1_to_200 is a virtual table of MariaDB's Sequence engine and yields the numbers 1 to
        // 200 without being created.
        QVERIFY(exec(QStringLiteral("INSERT INTO hotel (name) SELECT CONCAT('h', seq) FROM seq_1_to_200")));
        BookingComCrawler crawler;
        crawler.setObjectName(QStringLiteral("Crawler"));
        LogCapture log;
        crawler.loadHotels();
        // 200 hotels give 100 lines, from 99 down to 0: one for each percent left, not one for
        // each hotel.
        QCOMPARE(log.count(QStringLiteral("Crawler Loading hotels... ")), 100);
        QVERIFY(log.contains(QStringLiteral("Crawler Loading hotels... 99")));
        QVERIFY(log.contains(QStringLiteral("Crawler Loading hotels... 0")));
        QVERIFY(log.contains(QStringLiteral("Crawler 200 Hotels found")));
    }
};

QTEST_MAIN(TestBookingComCrawler)
#include "tst_bookingcomcrawler.moc"
