/*
 * Builds a place's page addresses from its kind letter, country and code, takes coordinates out of
 * a fetched page and writes the place to the database. The kind letter in type decides which
 * address is built and what parse() looks for. The static hash locations is shared by all objects
 * and lets save() write each key once. Fields that parse() fills must be set before save(),
 * because a later save() of the same key returns at once.
 */
#include "location.h"

#include "database/baza.h"
#include "database/sqlquery.h"
#include "network/bookingpage.h"
#include "network/networklog.h"
#include "network/smsgateway.h"

#include <QSqlError>

QHash<QString, Location> Location::locations;
QString Location::site = QStringLiteral("https://www.booking.com");
QString Location::database = QStringLiteral("hotel_crawler");

namespace {

// A null text when nothing was found, so that the column gets NULL.
QVariant orNull(const QVariant &value)
{
    return value.isNull() ? QVariant(QVariant::String) : value;
}

} // namespace

QString Location::key() const
{
    // The cast through uchar keeps a char above 127 from turning negative where char is signed.
    // With type 'H', country_id 7769 and code "hotel-x" the parts are "H", "ME" and "hotel-x".
    return QString(QChar(ushort(uchar(type)))) + number2ascii(country_id) + code;
}

void Location::parse(const QByteArray &page)
{
    // Only countries and hotels have something to read here; a page of another kind changes
    // nothing. A country's box goes to boundingBox, which save() does not store.
    if (type == 'D') {
        QStringList parts;
        switch (BookingPage::boundingBox(page, &parts)) {
        case BookingPage::NoBox:
            qCCritical(lcNetwork).noquote() << name << "nisu pronadjene koordinate";
            break;
        case BookingPage::WrongBox:
            qCCritical(lcNetwork).noquote() << name << "pogresne koordinate";
            break;
        case BookingPage::GoodBox:
            for (int i = 0; i < 4; ++i)
                boundingBox[i] = parts.at(i);
            break;
        }
    } else if (type == 'H') {
        const BookingPage::HotelPlace place = BookingPage::hotelPlace(page);
        if (!place.found)
            return;
        // A differing name is only reported: the object keeps its own name and still takes the
        // coordinates.
        if (place.name != name)
            qCCritical(lcNetwork).noquote() << "Hotel " << name << " ima razlicito ime na stranici " << place.name;
        latitude = place.latitude;
        longitude = place.longitude;
    }
}

QString Location::parsingUrl() const
{
    const QString cc = number2ascii(country_id).toLower();
    QString folder;
    switch (type) {
    case 'A':
        folder = QStringLiteral("airport");
        break;
    case 'D':
        // A country's code alone names its page, so this address has no country segment.
        return site + QStringLiteral("/country/") + code + QStringLiteral(".html");
    case 'G':
        folder = QStringLiteral("city");
        break;
    case 'H':
        folder = QStringLiteral("hotel");
        break;
    case 'M':
        folder = QStringLiteral("place");
        break;
    case 'O':
        folder = QStringLiteral("district");
        break;
    case 'R':
        folder = QStringLiteral("region");
        break;
    case 'Z':
        folder = QStringLiteral("landmark");
        break;
    default:
        return QString();
    }
    // All four values go in with one call, so a "%2" inside a code is not replaced in turn. Type
    // 'G', country_id 7769 and code "budva" give site + "/city/me/budva.html".
    return QStringLiteral("%1/%2/%3/%4.html").arg(site, folder, cc, code);
}

QString Location::crawlingUrl() const
{
    if (type == 'D')
        return site + QStringLiteral("/destination/country/") + code + QStringLiteral(".html");
    if (type == 'G')
        return QStringLiteral("%1/destination/city/%2/%3.html").arg(site, number2ascii(country_id).toLower(), code);
    // Only countries and cities have a destination page; callers get a null text for the rest.
    return QString();
}

void Location::save()
{
    const QString k = key();
    // An object whose key is already known returns without getting an id; the id is in the copy
    // held by locations.
    if (locations.contains(k))
        return;
    locations.insert(k, *this);
    // A table's database cannot be a bound value, so the name is pasted into the statement and has
    // to pass this check first.
    if (!Baza::isPlainName(database)) {
        qCCritical(lcNetwork).noquote() << name << "neispravno ime baze lokacija" << database;
        return;
    }
    SqlQuery query;
    // For a row already there, LAST_INSERT_ID(id) makes lastInsertId() below give that row's id.
    // The eleven placeholders are filled by position, so the binding order must follow the text.
    query.prepare(QStringLiteral("INSERT INTO `%1`.`location` (`type`, `code`, `country_id`, `name`, `group`, "
                                 "`latitude`, `longitude`) VALUES (?, ?, ?, ?, ?, ?, ?) ON DUPLICATE KEY UPDATE "
                                 "id = LAST_INSERT_ID(id), `name` = ?, `group` = ?, `latitude` = ?, `longitude` = ?")
                      .arg(database));
    // The kind is stored as its character number: 'H' is 72.
    query.addBindValue(int(uchar(type)));
    query.addBindValue(code);
    query.addBindValue(country_id);
    // The inserted values, then the same four again for a row that is already there.
    for (int round = 0; round < 2; ++round) {
        query.addBindValue(name);
        query.addBindValue(group);
        query.addBindValue(orNull(latitude));
        query.addBindValue(orNull(longitude));
    }
    if (!query.exec()) {
        qCCritical(lcNetwork).noquote() << query.lastError().text();
        return;
    }
    id = query.lastInsertId().toInt();
    // The copy in locations was made before the id was known, so it is set there too.
    locations[k].id = id;
}

void Location::crawl()
{
    qCCritical(lcNetwork) << "UNUSED CRAWL";
}

void Location::map()
{
    qCCritical(lcNetwork) << "UNUSED MAP";
}
