/*
 * Crawls a booking site's destination pages from continents down to hotels and stores what their
 * links name. crawlEarth() loads the known rows, then goes depth first: each country is saved and
 * handed to crawlCountry(), which sends each city link to crawlCity(). Those two save places as
 * Location rows through scan(), which leaves the text searching to BookingPage. Hotel pages take a
 * separate path: crawlHotel() and parseCache() lead to parseHotel(), which gathers facility names
 * in m_facilities. The maps of known ids must be loaded before checkCountry() and getContinent()
 * run, because what they lack is inserted as a new row.
 */
#include "bookingcomcrawler.h"

#include "core/clock.h"
#include "database/sqlquery.h"
#include "network/cashablewebreader.h"
#include "network/location.h"
#include "network/networklog.h"
#include "network/smsgateway.h"

#include <QFile>
#include <QSettings>
#include <QSqlError>

namespace {

constexpr int cacheBatch = 1000;

} // namespace

QString BookingComCrawler::setting(const QString &key, const QString &fallback)
{
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(path))
        return fallback;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("BookingComCrawler/") + key, fallback).toString();
}

BookingComCrawler::BookingComCrawler(QObject *parent)
    : QObject(parent)
    , m_reader(new CashableWebReader(this))
{
    m_reader->setObjectName(QStringLiteral("WR"));
    QString site = setting(QStringLiteral("site"), QStringLiteral("https://www.booking.com"));
    // The paths added to the site here start with a slash of their own, so trailing ones are cut;
    // otherwise the addresses would hold a double slash.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    Location::site = site;
    Location::database = setting(QStringLiteral("database"), QStringLiteral("hotel_crawler"));
}

QByteArray BookingComCrawler::read(const QString &url)
{
    return m_reader->getCashed(url, false);
}

// The caller describes the kind of link and scan() does the rest: codeOffset is counted from the
// start of the marker, country and group work out two fields from the link, and then() runs once
// the location has been saved.
int BookingComCrawler::scan(const QByteArray &page, const QByteArray &marker, int codeOffset, char type,
                            const std::function<int(const BookingPage::Link &)> &country,
                            const std::function<QString(const BookingPage::Link &)> &group,
                            const std::function<void(const BookingPage::Link &)> &then)
{
    const BookingPage::Scan found = BookingPage::scanLinks(page, marker, codeOffset);
    for (const BookingPage::Link &link : found.links) {
        Location location;
        location.type = type;
        location.country_id = country(link);
        location.name = link.name;
        location.code = link.code;
        location.group = group(link);
        location.save();
        if (then)
            then(link);
    }
    // The links before the broken one have been saved by now; the rest of the page is given up.
    if (!found.complete)
        qCWarning(lcNetwork).noquote() << objectName() << "link" << QString::fromUtf8(marker)
                                       << "bez kraja, pretraga zavrsena";
    return found.links.size();
}

void BookingComCrawler::crawlEarth()
{
    crawlEarth(Location::site + QStringLiteral("/destination.html"));
}

void BookingComCrawler::crawlEarth(QString url)
{
    // Loaded before the first list is read, since getContinent() and checkCountry() insert
    // whatever these maps lack.
    loadContinents();
    loadCountries();
    loadFacilities();
    m_bytesRead = 0;
    const QByteArray page = read(url);
    m_countriesFound = 0;
    m_citiesFound = 0;
    m_hotelsFound = 0;
    m_hotelsParsed = 0;
    m_bytesRead += quint64(page.size());

    for (const BookingPage::ContinentList &list : BookingPage::continentLists(page)) {
        if (list.named) {
            m_currentContinent = getContinent(list.name);
        } else {
            qCWarning(lcNetwork).noquote() << objectName() << "lista drzava bez naslova kontinenta";
            // Set back to 0 so that these countries do not fall under the continent of the list
            // before.
            m_currentContinent = 0;
        }
        const BookingPage::Scan countries = BookingPage::countryLinks(list.list);
        for (const BookingPage::Link &link : countries.links) {
            ++m_countriesFound;
            checkCountry(link.code, link.name, m_currentContinent);
            qCDebug(lcNetwork).noquote() << objectName() << "prepoznat link za drzavu" << link.name
                                         << Location::site + QString::fromUtf8(link.path);
            Location country;
            country.type = 'D';
            country.country_id = ascii2number(link.code);
            country.name = link.name;
            country.code = link.code;
            country.group = list.name;
            country.parse(read(country.parsingUrl()));
            country.save();
            crawlCountry(link.code);
        }
        if (!countries.complete)
            qCWarning(lcNetwork).noquote() << objectName() << "link drzave bez kraja, lista zavrsena";
    }

    qCDebug(lcNetwork).noquote() << objectName() << "Prepoznato ukupno " << m_countriesFound << " drzava, "
                                 << m_citiesFound << "gradova, " << m_hotelsParsed << "/" << m_hotelsFound
                                 << " hotela, " << m_bytesRead << "podataka";
    listFacilities();
}

void BookingComCrawler::crawlCountry(QString code)
{
    const QByteArray page
        = read(Location::site + QStringLiteral("/destination/country/") + code + QStringLiteral(".html"));
    m_bytesRead += quint64(page.size());
    const int country = ascii2number(code);
    auto ofCountry = [country](const BookingPage::Link &) { return country; };
    // The returned function keeps the bare pointer, so group has to be a string literal or
    // something else that outlives the scan.
    auto fixed
        = [](const char *group) { return [group](const BookingPage::Link &) { return QString::fromLatin1(group); }; };
    auto log = [this, &code](const char *text, int count, qint64 started) {
        qCDebug(lcNetwork).noquote() << objectName() << text << code << count << "(" << Clock::elapsed() - started
                                     << "ms)";
    };

    qint64 started = Clock::elapsed();
    // The offset passes the marker, a two-letter country and a slash: 18 + 2 + 1 = 21, so
    // "/destination/city/hr/split.html" gives the code "split". The time logged includes the crawl
    // of each city, as then() runs inside scan().
    const int cities
        = scan(page, "/destination/city/", 21, 'G', ofCountry, fixed("City"),
               [this](const BookingPage::Link &link) { crawlCity(Location::site + QString::fromUtf8(link.path)); });
    log("Prepoznato Gradova ", cities, started);
    m_citiesFound += quint64(cities);

    started = Clock::elapsed();
    // The group is not in the link but in the heading above it, so the page is searched backwards
    // from link.end.
    const int regions = scan(page, "/region/", 11, 'R', ofCountry, [&page](const BookingPage::Link &link) {
        return BookingPage::headingGroup(page, link.end);
    });
    log("Prepoznato regiona ", regions, started);

    started = Clock::elapsed();
    const int airports = scan(page, "/airport/", 12, 'A', ofCountry, fixed("Airport"));
    log("Prepoznato Aerodroma ", airports, started);

    const QByteArray landmarks
        = read(Location::site + QStringLiteral("/destination/landmark/") + code + QStringLiteral(".html"));
    started = Clock::elapsed();
    // With the code in the marker, landmarks of other countries are passed over. For a two-letter
    // code the marker is 10 + 2 + 1 = 13 bytes long, which is the offset given below.
    const QByteArray marker = QByteArrayLiteral("/landmark/") + code.toUtf8() + '/';
    const int found = scan(landmarks, marker, 13, 'Z', ofCountry, [&landmarks](const BookingPage::Link &link) {
        return BookingPage::boldGroup(landmarks, link.end);
    });
    log("Prepoznato znamenitosti ", found, started);
}

void BookingComCrawler::crawlCity(QString url)
{
    const QByteArray page = read(url);
    m_bytesRead += quint64(page.size());
    // The country is the one the link names, which need not be the city's.
    auto countryAfter = [](int length) {
        return [length](const BookingPage::Link &link) {
            // length is that of the marker: "/hotel/hr/park.html" with 7 gives "hr".
            return ascii2number(BookingPage::text(link.path.mid(length, 2)));
        };
    };
    auto fixed
        = [](const char *group) { return [group](const BookingPage::Link &) { return QString::fromLatin1(group); }; };
    auto log = [this](const char *text, int count, qint64 started) {
        qCDebug(lcNetwork).noquote() << objectName() << text << count << "(" << Clock::elapsed() - started << "ms)";
    };

    qint64 started = Clock::elapsed();
    log("Prepoznato Mjesta ", scan(page, "/place/", 10, 'M', countryAfter(7), fixed("Places")), started);
    started = Clock::elapsed();
    log("Prepoznato Distrikta ", scan(page, "/district/", 13, 'O', countryAfter(10), fixed("Districts")), started);
    started = Clock::elapsed();
    // Saves the hotels as locations and adds to the count; their pages are not opened from here.
    const int hotels = scan(page, "/hotel/", 10, 'H', countryAfter(7), fixed("Hotels"));
    log("Prepoznato Hotela ", hotels, started);
    m_hotelsFound += quint64(hotels);
}

void BookingComCrawler::crawlHotel(QString url)
{
    const QByteArray page = read(url);
    m_bytesRead += quint64(page.size());
    parseHotel(page);
}

void BookingComCrawler::parseHotel(QByteArray data)
{
    // A page without the marker is skipped before the count, so m_hotelsParsed covers just the
    // pages that have it.
    if (!data.contains(BookingPage::hotelNameMarker))
        return;
    ++m_hotelsParsed;
    crawlFacilities(data);
}

void BookingComCrawler::crawlFacilities(QByteArray data)
{
    bool complete = true;
    for (const QByteArray &section : BookingPage::facilitySections(data, &complete))
        crawlFacilityGroup(section);
    if (!complete)
        qCWarning(lcNetwork).noquote() << objectName() << "odjeljak sadrzaja bez kraja, pretraga zavrsena";
}

void BookingComCrawler::crawlFacilityGroup(QByteArray data)
{
    const BookingPage::FacilityGroup group = BookingPage::facilityGroup(data);
    for (const QString &item : group.items)
        checkFacility(group.group, item);
    if (!group.complete)
        qCWarning(lcNetwork).noquote() << objectName() << "lista sadrzaja" << group.group
                                       << "bez kraja, pretraga zavrsena";
}

// The map is sorted by key, so names of one group stand together. The number is the id from table
// facility, or 0 for a name that checkFacility() added.
void BookingComCrawler::listFacilities()
{
    for (auto it = m_facilities.cbegin(); it != m_facilities.cend(); ++it)
        qCDebug(lcNetwork).noquote() << objectName() << it.key() << " #" << it.value();
}

void BookingComCrawler::crawlHotelLocation(QByteArray) { }

void BookingComCrawler::loadCountries()
{
    SqlQuery query;
    query.exec(QStringLiteral("select id, name, code, continent_id FROM country"));
    // The keys go through text(), which cuts at the first zero byte, so a code padded with zero
    // bytes still equals the one taken from a link.
    m_codes.clear();
    while (query.next())
        m_codes.insert(BookingPage::text(query.value(2).toByteArray()), query.value(0).toInt());
    qCDebug(lcNetwork).noquote() << objectName() << query.size() << " countries loaded";
}

void BookingComCrawler::loadContinents()
{
    SqlQuery query;
    query.exec(QStringLiteral("select id, name FROM continent"));
    m_continents.clear();
    while (query.next())
        m_continents.insert(query.value(1).toString(), query.value(0).toInt());
    qCDebug(lcNetwork).noquote() << objectName() << query.size() << " continents loaded";
}

void BookingComCrawler::loadHotels()
{
    qCDebug(lcNetwork).noquote() << objectName() << "Loading hotels...";
    SqlQuery query;
    if (!query.exec(QStringLiteral("select * from hotel"))) {
        qCCritical(lcNetwork).noquote() << objectName() << query.lastError().text();
        return;
    }
    const int count = query.size();
    int previous = 0;
    for (int k = 1; query.next(); ++k) {
        // A driver that cannot tell the size reports -1; the rows are then walked without a
        // percentage, and the division below never sees a zero.
        if (count <= 0)
            continue;
        // Widened because 100 * k overflows a 32-bit int from row 21474837 on.
        const int percent = int(qint64(100) * k / count);
        // Writes a message when the percentage changes, and counts down: row 50 of 200 is 25
        // percent, logged as 75.
        if (percent != previous)
            qCDebug(lcNetwork).noquote() << objectName() << "Loading hotels..." << 100 - percent;
        previous = percent;
    }
    qCDebug(lcNetwork).noquote() << objectName() << count << "Hotels found";
}

// booking_name has to hold the same "group:name" form that checkFacility() builds, or a known
// facility would be entered a second time with 0.
void BookingComCrawler::loadFacilities()
{
    SqlQuery query;
    query.exec(QStringLiteral("select id, booking_name FROM facility"));
    m_facilities.clear();
    while (query.next())
        m_facilities.insert(query.value(1).toString(), query.value(0).toInt());
    qCDebug(lcNetwork).noquote() << objectName() << query.size() << " facilities loaded";
}

void BookingComCrawler::checkFacility(QString group, QString name)
{
    const QString key = group + QLatin1Char(':') + name;
    if (!m_facilities.contains(key))
        m_facilities.insert(key, 0);
}

// Returns the id of a continent, inserting the row on first sight. On failure the result is 0 and
// the name is not remembered, so the next list with that name tries again.
int BookingComCrawler::getContinent(QString name)
{
    const auto known = m_continents.constFind(name);
    if (known != m_continents.cend())
        return known.value();
    SqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO continent (name) VALUES (?)"));
    query.addBindValue(name);
    if (!query.exec()) {
        qCCritical(lcNetwork).noquote() << objectName() << query.lastError().text();
        return 0;
    }
    const int id = query.lastInsertId().toInt();
    m_continents.insert(name, id);
    return id;
}

// Adds to the same map that loadCountries() fills and does not clear it, so loadCountries() has to
// run first; run later, it would drop the city codes.
void BookingComCrawler::loadCities()
{
    SqlQuery query;
    query.exec(QStringLiteral("select id, name, code FROM city"));
    while (query.next())
        m_codes.insert(BookingPage::text(query.value(2).toByteArray()), query.value(0).toInt());
    qCDebug(lcNetwork).noquote() << objectName() << query.size();
}

// A known code returns at once, leaving the stored name and continent as they are. A failed insert
// gives 0 and is not remembered.
int BookingComCrawler::checkCountry(QString code, QString name, int continent_id)
{
    const auto known = m_codes.constFind(code);
    if (known != m_codes.cend())
        return known.value();
    const int number = ascii2number(code);
    SqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO country (id, code, name, continent_id) VALUES (?, ?, ?, ?)"));
    query.addBindValue(number);
    query.addBindValue(code);
    query.addBindValue(name);
    query.addBindValue(continent_id);
    if (!query.exec()) {
        qCCritical(lcNetwork).noquote() << objectName() << query.lastError().text();
        return 0;
    }
    // The id is given, so it is the row's id even where the driver reports no generated one.
    const int last = query.lastInsertId().toInt();
    const int id = last != 0 ? last : number;
    m_codes.insert(code, id);
    return id;
}

void BookingComCrawler::crawlCountryCities(QString, QByteArray *) { }

void BookingComCrawler::crawlPage(QString) { }

void BookingComCrawler::loadLocations()
{
    qint64 started = Clock::elapsed();
    qCDebug(lcNetwork).noquote() << objectName() << "Loading locations...";
    SqlQuery query;
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT id, type, country_id, name, code, `group` FROM location"));
    qCDebug(lcNetwork).noquote() << objectName() << "Query executed..." << query.size() << Clock::elapsed() - started
                                 << "ms";
    started = Clock::elapsed();
    while (query.next()) {
        Location location;
        location.id = query.value(0).toInt();
        // The column is read as a number and turned into a character: 68 becomes 'D'.
        location.type = char(query.value(1).toInt());
        location.country_id = query.value(2).toInt();
        location.name = query.value(3).toString();
        location.code = query.value(4).toString();
        location.group = query.value(5).toString();
        Location::locations.insert(location.key(), location);
    }
    qCDebug(lcNetwork).noquote() << objectName() << "Loaded locations..." << Clock::elapsed() - started << "ms";
}

void BookingComCrawler::parseCache()
{
    scanCache(true);
}

// Walks the cache without parsing: pages are unpacked, empty ones reported and rows counted.
void BookingComCrawler::findAllLinkTypes()
{
    scanCache(false);
}

// Takes the table in batches until one comes back empty. With 2500 rows the offsets 0, 1000 and
// 2000 give 1000, 1000 and 500 rows, and 3000 gives none and ends the loop. A failed query has no
// rows either and ends it the same way.
void BookingComCrawler::scanCache(bool parseHotels)
{
    qCDebug(lcNetwork).noquote() << objectName() << "Loading cache...";
    qint64 offset = 0;
    qint64 total = 0;
    for (;;) {
        SqlQuery query;
        query.setForwardOnly(true);
        // The inner select sorts and cuts ids alone, and the join then fetches the page data for
        // just these rows.
        query.exec(QStringLiteral("SELECT id, data, url FROM (SELECT id AS tmpid FROM cache ORDER BY id LIMIT %1 "
                                  "OFFSET %2) tmp JOIN cache on id = tmp.tmpid ")
                       .arg(cacheBatch)
                       .arg(offset));
        offset += cacheBatch;
        qCDebug(lcNetwork).noquote() << objectName() << "Loaded objects..." << total;
        int rows = 0;
        while (query.next()) {
            // Counted before the check for an empty page; otherwise a batch of nothing but empty
            // pages would look like the end of the table.
            ++rows;
            const QString url = query.value(2).toString();
            const QByteArray page = CashableWebReader::unpack(query.value(1).toByteArray());
            if (page.isEmpty()) {
                qCCritical(lcNetwork).noquote() << objectName() << "!Empty " << url;
                continue;
            }
            if (parseHotels && url.contains(QLatin1String("/hotel/")))
                parseHotel(page);
        }
        total += rows;
        if (rows == 0)
            break;
    }
    qCDebug(lcNetwork).noquote() << objectName() << total << "Links found";
}
