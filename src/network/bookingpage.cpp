/*
 * Pulls links, names and groups out of raw page bytes by plain text search, with no HTML parser.
 * The searches are chained: each starts from an earlier hit, and a miss is passed on as -1 so that
 * a check further down catches it. In the link and facility loops, markup that breaks off ends the
 * loop and clears a completeness flag, while the results found before it are kept. No state is
 * held between calls, and Link::end counts from the start of the bytes given.
 */
#include "bookingpage.h"

const QByteArray BookingPage::listMarker = QByteArrayLiteral("flatList\">");
const QByteArray BookingPage::hotelNameMarker = QByteArrayLiteral("hotel_name = '");

namespace {

const QByteArray countryMarker = QByteArrayLiteral("/destination/country/");

// The bytes from..to (exclusive), empty for a range that is not one.
QByteArray slice(const QByteArray &bytes, int from, int to)
{
    // mid() takes a negative length as "up to the end", so a reversed range has to be caught here:
    // from 10 to 9 would return the rest of the bytes.
    if (from < 0 || to < from || from > bytes.size())
        return QByteArray();
    return bytes.mid(from, to - from);
}

} // namespace

QString BookingPage::text(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// With the marker "/region/" and offset 11, a link to "/region/hr/istra.html" shown as Istra gives
// that path, the code "istra" (up to the dot) and the name "Istra".
BookingPage::Scan BookingPage::scanLinks(const QByteArray &page, const QByteArray &marker, int codeOffset)
{
    Scan scan;
    if (marker.isEmpty())
        return scan;
    int position = 0;
    for (;;) {
        const int match = page.indexOf(marker, position);
        if (match < 0)
            break;
        const int quote = page.indexOf('"', match);
        const int codeStart = match + qMax(codeOffset, 0);
        const int dot = codeStart < page.size() ? page.indexOf('.', codeStart) : -1;
        const int nameStart = dot < 0 ? -1 : page.indexOf('>', dot);
        const int end = nameStart < 0 ? -1 : page.indexOf("</a", nameStart);
        if (quote < 0 || end < 0) {
            scan.complete = false;
            break;
        }
        Link link;
        link.path = page.mid(match, quote - match);
        link.code = text(slice(page, codeStart, dot));
        link.name = text(slice(page, nameStart + 1, end));
        link.end = end;
        scan.links.append(link);
        // The "</a" lies past the marker's start, so every round moves forward.
        position = end;
    }
    return scan;
}

QList<BookingPage::ContinentList> BookingPage::continentLists(const QByteArray &page)
{
    QList<ContinentList> lists;
    int position = 0;
    for (;;) {
        const int match = page.indexOf(listMarker, position);
        if (match < 0)
            break;
        const int start = match + listMarker.size();
        ContinentList list;
        // Searched backwards, so this is the nearest heading above the list. An h4 that opens
        // after the last closing one is unfinished, and the list then stays unnamed.
        const int heading = page.lastIndexOf("<h4>", start);
        const int headingEnd = page.lastIndexOf("</h4>", start);
        if (heading >= 0 && headingEnd > heading) {
            list.named = true;
            list.name = text(slice(page, heading + 4, headingEnd));
        }
        const int div = page.indexOf("<div", start);
        list.list = div < 0 ? page.mid(start) : slice(page, start, div);
        lists.append(list);
        position = start;
    }
    return lists;
}

BookingPage::Scan BookingPage::countryLinks(const QByteArray &list)
{
    Scan scan;
    int position = 0;
    for (;;) {
        const int match = list.indexOf(countryMarker, position);
        if (match < 0)
            break;
        const int quote = list.indexOf('"', match);
        // quote + 2 steps over the quote and the bracket that closes the tag, so the href has to
        // be the tag's last attribute.
        const int nameEnd = quote < 0 ? -1 : list.indexOf('<', quote + 2);
        // The two code bytes must lie before the quote, or bytes from outside the path would pass
        // for a code.
        if (quote < 0 || nameEnd < 0 || match + countryMarker.size() + 2 > quote) {
            scan.complete = false;
            break;
        }
        Link link;
        link.path = list.mid(match, quote - match);
        link.code = text(list.mid(match + countryMarker.size(), 2));
        link.name = text(slice(list, quote + 2, nameEnd));
        link.end = nameEnd;
        scan.links.append(link);
        position = quote;
    }
    return scan;
}

// Reads backwards from the link: a closing h3, the " in " before it, then the "> " before that. A
// heading "> Islands in Croatia" gives "Islands"; with more than one " in " the last one counts.
QString BookingPage::headingGroup(const QByteArray &page, int end)
{
    const int heading = end < 0 ? -1 : page.lastIndexOf("</h3>", end);
    const int in = heading < 0 ? -1 : page.lastIndexOf(" in ", heading);
    const int start = in < 0 ? -1 : page.lastIndexOf("> ", in);
    if (start < 0)
        return QString();
    return text(slice(page, start + 2, in));
}

QString BookingPage::boldGroup(const QByteArray &page, int end)
{
    const int close = end < 0 ? -1 : page.lastIndexOf("</b>", end);
    const int open = close < 0 ? -1 : page.lastIndexOf("<b>", close);
    if (open < 0)
        return QString();
    return text(slice(page, open + 3, close));
}

// A section counts as whole when the marker is followed by a tag end, a list, the list's end and a
// closing div, in this order. complete must not be null, as it is written in each case.
QList<QByteArray> BookingPage::facilitySections(const QByteArray &page, bool *complete)
{
    QList<QByteArray> sections;
    *complete = true;
    int position = 0;
    for (;;) {
        const int match = page.indexOf("facilitiesChecklistSection", position);
        if (match < 0)
            break;
        const int open = page.indexOf('>', match);
        const int list = open < 0 ? -1 : page.indexOf("<ul>", open + 1);
        const int listEnd = list < 0 ? -1 : page.indexOf("</ul>", list);
        const int end = listEnd < 0 ? -1 : page.indexOf("</div>", listEnd);
        if (end < 0) {
            *complete = false;
            break;
        }
        sections.append(slice(page, open + 1, end));
        position = end;
    }
    return sections;
}

QString BookingPage::cleanItem(QByteArray item)
{
    for (int open = item.indexOf('<'); open >= 0; open = item.indexOf('<')) {
        const int close = item.indexOf('>', open);
        // A "<" that no ">" closes takes the rest of the item with it.
        item.remove(open, close < 0 ? item.size() - open : close - open + 1);
    }
    item.replace('"', ' ');
    item.replace('\n', ' ');
    // Two passes shorten a run of up to four spaces to one (4, 2, 1), while five leave two (5, 3,
    // 2). Line breaks have become spaces by now and are shortened too.
    item.replace("  ", " ");
    item.replace("  ", " ");
    return text(item).trimmed();
}

BookingPage::FacilityGroup BookingPage::facilityGroup(const QByteArray &section)
{
    FacilityGroup group;
    const int heading = section.indexOf("<h5>");
    const int headingEnd = heading < 0 ? -1 : section.indexOf("</h5>", heading);
    if (headingEnd >= 0)
        group.group = text(slice(section, heading + 4, headingEnd));
    const int open = section.indexOf("<ul>");
    const int close = open < 0 ? -1 : section.indexOf("</ul>", open);
    if (close < 0) {
        group.complete = false;
        return group;
    }
    const QByteArray list = slice(section, open + 4, close);
    int position = 0;
    for (;;) {
        const int item = list.indexOf("<li", position);
        if (item < 0)
            break;
        const int start = list.indexOf('>', item);
        const int end = start < 0 ? -1 : list.indexOf("</li>", start);
        if (end < 0) {
            group.complete = false;
            break;
        }
        group.items.append(cleanItem(slice(list, start + 1, end)));
        position = end;
    }
    return group;
}

// Each search starts where the last one ended, so the page must give name, latitude and longitude
// in this order. The first miss ends the reading: without a latitude the longitude stays empty
// too, though found is true and the name is set.
BookingPage::HotelPlace BookingPage::hotelPlace(const QByteArray &page)
{
    HotelPlace place;
    const int marker = page.indexOf(hotelNameMarker);
    if (marker < 0)
        return place;
    place.found = true;
    const int start = marker + hotelNameMarker.size();
    const int quote = page.indexOf('\'', start);
    if (quote < 0)
        return place;
    place.name = text(slice(page, start, quote));

    static const QByteArray latitude = QByteArrayLiteral("map_center_latitude = ");
    static const QByteArray longitude = QByteArrayLiteral("map_center_longitude = ");
    const int latitudeAt = page.indexOf(latitude, quote);
    const int latitudeEnd = latitudeAt < 0 ? -1 : page.indexOf(';', latitudeAt + latitude.size());
    if (latitudeEnd < 0)
        return place;
    place.latitude = text(slice(page, latitudeAt + latitude.size(), latitudeEnd));
    const int longitudeAt = page.indexOf(longitude, latitudeEnd);
    const int longitudeEnd = longitudeAt < 0 ? -1 : page.indexOf(';', longitudeAt + longitude.size());
    if (longitudeEnd >= 0)
        place.longitude = text(slice(page, longitudeAt + longitude.size(), longitudeEnd));
    return place;
}

BookingPage::BoxState BookingPage::boundingBox(const QByteArray &page, QStringList *parts)
{
    const int marker = page.indexOf("b_map_google_bounding_box");
    if (marker < 0)
        return NoBox;
    const int open = page.indexOf('\'', marker);
    const int close = open < 0 ? -1 : page.indexOf('\'', open + 1);
    if (close < 0)
        return WrongBox;
    const QStringList found = text(slice(page, open + 1, close)).split(QLatin1Char(','));
    // split() keeps empty parts, so "1,,3,4" still makes four and passes, while "1,2,3" is a
    // WrongBox. parts is written for a GoodBox only.
    if (found.size() != 4)
        return WrongBox;
    *parts = found;
    return GoodBox;
}
