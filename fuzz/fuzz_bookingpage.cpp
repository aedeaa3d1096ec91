// Hotel-site page cuts: on any bytes every scan ends, each link lies inside the page past the one before, and
// a facility item comes out without tags, quotes or line feeds.
#include "harness.h"
#include "network/bookingpage.h"

namespace {

// A link scan goes on after each link's end, a country list after each link's closing quote, so country
// links may share the end of a name that holds another link.
void checkScan(const QByteArray &page, const BookingPage::Scan &scan, const QByteArray &marker, bool strict)
{
    // Starting below zero lets a first link end at 0 pass the strict test too. With ends 10 and 10
    // the second fails when strict and passes otherwise.
    int previous = -1;
    for (const BookingPage::Link &link : scan.links) {
        // An end equal to the page size fails as well, so an accepted end is the index of a byte
        // of the page.
        require((strict ? link.end > previous : link.end >= previous) && link.end < page.size(),
                "a link end out of order or outside the page");
        require(link.path.startsWith(marker), "a link that does not start with its marker");
        require(link.path.size() <= page.size(), "a link longer than the page");
        previous = link.end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = fuzzInput(data, size);
    // Each pair gives scanLinks its two arguments after the page; the marker is also the prefix
    // checkScan expects on each path.
    const QList<QPair<QByteArray, int>> markers = { { "/destination/city/", 21 },
                                                    { "/region/", 11 },
                                                    { "/airport/", 12 },
                                                    { "/landmark/me/", 13 },
                                                    { "/place/", 10 },
                                                    { "/district/", 13 },
                                                    { "/hotel/", 10 } };
    for (const auto &marker : markers) {
        const BookingPage::Scan scan = BookingPage::scanLinks(page, marker.first, marker.second);
        checkScan(page, scan, marker.first, true);
        // The ends are checked before they serve as starting positions for the heading and bold
        // text cuts. An empty cut passes, as only the upper bound is tested.
        for (const BookingPage::Link &link : scan.links) {
            require(BookingPage::headingGroup(page, link.end).size() <= page.size(), "a heading larger than the page");
            require(BookingPage::boldGroup(page, link.end).size() <= page.size(), "a bold text larger than the page");
        }
    }

    // Each list is scanned as a page of its own, so its link ends count from the start of the list
    // and are held against the list's size.
    for (const BookingPage::ContinentList &list : BookingPage::continentLists(page)) {
        require(list.list.size() <= page.size(), "a country list larger than the page");
        checkScan(list.list, BookingPage::countryLinks(list.list), "/destination/country/", false);
    }

    bool complete = true;
    for (const QByteArray &section : BookingPage::facilitySections(page, &complete)) {
        require(section.size() <= page.size(), "a section larger than the page");
        const BookingPage::FacilityGroup group = BookingPage::facilityGroup(section);
        // An upper bound only: a section with three "<li" may give three items or fewer, never
        // four. The count also takes longer tags that begin with the same letters.
        require(group.items.size() <= section.count("<li"), "more items than list entries");
        for (const QString &item : group.items) {
            require(!item.contains(QLatin1Char('<')) && !item.contains(QLatin1Char('"'))
                        && !item.contains(QLatin1Char('\n')),
                    "an item keeps a tag, a quote or a line feed");
        }
    }
    // The whole input goes in as one item, so unclosed or stray tags reach the cleaning without
    // the section cuts in front. Only the opening bracket is ruled out here.
    const QString item = BookingPage::cleanItem(page);
    require(!item.contains(QLatin1Char('<')), "a cleaned item keeps a tag");

    const BookingPage::HotelPlace place = BookingPage::hotelPlace(page);
    // The equality works both ways: a place found without the marker fails just as a marker
    // without a place does.
    require(place.found == page.contains(BookingPage::hotelNameMarker), "hotel name marker missed");
    QStringList parts;
    const BookingPage::BoxState box = BookingPage::boundingBox(page, &parts);
    // Two truth values are compared, so a good box with three parts fails, and so does any other
    // state that leaves four.
    require((box == BookingPage::GoodBox) == (parts.size() == 4), "a bounding box without four parts");
    return 0;
}
