/*
 * Feeds short pieces of markup to the BookingPage functions and compares what they cut out. The
 * functions take a page and return their findings by value, so no database, network or order of
 * calls is involved. Where a page breaks off, the parts read up to that point are kept and a flag
 * or state reports the cut, which keeps "nothing there" apart from "cut short". The tests with a
 * _data function run once for each row it adds.
 */
#include "network/bookingpage.h"

#include <QTest>

// The markers and cuts of the hotel site's pages, and what happens where a page breaks off.
class TestBookingPage : public QObject
{
    Q_OBJECT

private slots:
    void scanLinks_data()
    {
        // A row holds the page, the links written as one string each, and whether the scan reached
        // the end without a broken link.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("found"); // code=name=path per link
        QTest::addColumn<bool>("complete");
        QTest::newRow("two links") << QByteArray(
            "<a href=\"/place/me/a-b.html\">A B</a><a href=\"/place/hr/c.html\">C</a>")
                                   << QStringList({ "a-b=A B=/place/me/a-b.html", "c=C=/place/hr/c.html" }) << true;
        // A page without the marker is complete with no links; only a link that begins and does
        // not end makes a scan incomplete.
        QTest::newRow("no marker") << QByteArray("<a href=\"/hotel/me/x.html\">X</a>") << QStringList() << true;
        QTest::newRow("empty page") << QByteArray() << QStringList() << true;
        QTest::newRow("no closing quote") << QByteArray("<a href=\"/place/me/x.html>X</a>") << QStringList() << false;
        // The second link has its closing quote but no dot to end the code. The scan stops there
        // and keeps the first link.
        QTest::newRow("no dot after the code") << QByteArray("<a href=\"/place/me/a.html\">A</a> /place/me/b\">B</a")
                                               << QStringList({ "a=A=/place/me/a.html" }) << false;
        QTest::newRow("no end of name") << QByteArray("<a href=\"/place/me/x.html\">X") << QStringList() << false;
        QTest::newRow("marker at the very end") << QByteArray("xx/place/") << QStringList() << false;
        // The length 36 is given because a byte array made from a plain literal would end at the
        // NUL. The name must be cut there, to "Na", without the link counting as broken.
        QTest::newRow("name up to a NUL") << QByteArray("<a href=\"/place/me/n.html\">Na\0me</a>", 36)
                                          << QStringList({ "n=Na=/place/me/n.html" }) << true;
    }
    void scanLinks()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, found);
        QFETCH(bool, complete);
        const BookingPage::Scan scan = BookingPage::scanLinks(page, "/place/", 10);
        QStringList got;
        // Code, name and path are joined into one string, so a failing row shows at once which
        // part differs.
        for (const BookingPage::Link &link : scan.links)
            got.append(link.code + QLatin1Char('=') + link.name + QLatin1Char('=') + QString::fromUtf8(link.path));
        QCOMPARE(got, found);
        QCOMPARE(scan.complete, complete);
    }

    void continentListsTakeTheNearestHeading()
    {
        const QByteArray page = "<h4>Europe</h4><ul class=\"flatList\"><li>a</li></ul><div>x</div>"
                                "<h4>Asia</h4><p></p><ul class=\"flatList\">b";
        // The first list runs up to the next div and so keeps its closing ul tag. The second has
        // no div after it and takes the rest of the page, "b". The paragraph between heading and
        // list does not disturb the search.
        const QList<BookingPage::ContinentList> lists = BookingPage::continentLists(page);
        QCOMPARE(lists.size(), 2);
        QCOMPARE(lists.at(0).name, QStringLiteral("Europe"));
        QCOMPARE(lists.at(0).list, QByteArray("<li>a</li></ul>"));
        QCOMPARE(lists.at(1).name, QStringLiteral("Asia"));
        QCOMPARE(lists.at(1).list, QByteArray("b"));
        const QList<BookingPage::ContinentList> bare = BookingPage::continentLists("<ul class=\"flatList\">c");
        QCOMPARE(bare.size(), 1);
        // Without a heading the list is still returned, and named tells it apart from one whose
        // heading is empty.
        QVERIFY(!bare.at(0).named);
    }

    void countryLinks()
    {
        const BookingPage::Scan scan = BookingPage::countryLinks(
            "<li><a href=\"/destination/country/me.html\">Montenegro</a></li><a href=\"/destination/country/");
        // The second link ends inside its path, so it is dropped and reported through complete.
        QCOMPARE(scan.links.size(), 1);
        QCOMPARE(scan.links.at(0).code, QStringLiteral("me"));
        QCOMPARE(scan.links.at(0).name, QStringLiteral("Montenegro"));
        QCOMPARE(scan.links.at(0).path, QByteArray("/destination/country/me.html"));
        QVERIFY(!scan.complete);
    }

    void groups()
    {
        const QByteArray regions = "<h3> Popular regions in Montenegro</h3><a href=\"/region/me/b.html\">B</a>";
        // The search goes back from the position of the link to the heading before it, then drops
        // the leading blank and the part from " in" on.
        QCOMPARE(BookingPage::headingGroup(regions, regions.indexOf("</a")), QStringLiteral("Popular regions"));
        QCOMPARE(BookingPage::headingGroup("<a href=\"/region/me/b.html\">B</a>", 30), QString());
        const QByteArray landmarks = "<b>Beaches</b><a>x</a><b>Old</b>";
        // "Old" stands after the link and must not be taken; only text before the position counts.
        QCOMPARE(BookingPage::boldGroup(landmarks, landmarks.indexOf("</a")), QStringLiteral("Beaches"));
        // A closing bold tag without an opening one gives no group.
        QCOMPARE(BookingPage::boldGroup("</b> only", 8), QString());
    }

    void cleanItem_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("clean");
        QTest::newRow("markup, line feeds, blanks")
            << QByteArray("\n  Free <b class=\"x\">WiFi</b>\n in  all\n rooms  ")
            << QStringLiteral("Free WiFi in all rooms");
        QTest::newRow("quotes") << QByteArray("\"Quiet\" room") << QStringLiteral("Quiet room");
        // A tag that does not close swallows the rest of the item, and the blank before it is
        // trimmed.
        QTest::newRow("unclosed tag") << QByteArray("Pool <span") << QStringLiteral("Pool");
        QTest::newRow("only a tag") << QByteArray("<br>") << QString();
    }
    void cleanItem()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, clean);
        QCOMPARE(BookingPage::cleanItem(item), clean);
    }

    void facilities()
    {
        bool complete = false;
        // The second section has no closing div, so it is left out and complete is cleared, while
        // the first section is returned whole.
        const QList<QByteArray> sections = BookingPage::facilitySections(
            "<div class=\"facilitiesChecklistSection\"><h5>Internet</h5><ul><li>WiFi</li><li class=\"a\">Cable</li>"
            "</ul></div><div class=\"facilitiesChecklistSection\"><h5>Cut</h5><ul><li>x</li>",
            &complete);
        QVERIFY(!complete);
        QCOMPARE(sections.size(), 1);
        const BookingPage::FacilityGroup group = BookingPage::facilityGroup(sections.at(0));
        QCOMPARE(group.group, QStringLiteral("Internet"));
        QCOMPARE(group.items, QStringList({ "WiFi", "Cable" }));
        QVERIFY(group.complete);

        // The item "b" lacks its closing tag: it is dropped, the items before it stay, and the
        // group is marked incomplete.
        const BookingPage::FacilityGroup cut = BookingPage::facilityGroup("<h5>G</h5><ul><li>a</li><li>b</ul>");
        QCOMPARE(cut.items, QStringList({ "a" }));
        QVERIFY(!cut.complete);
    }

    void hotelPlace()
    {
        const BookingPage::HotelPlace place = BookingPage::hotelPlace(
            "hotel_name = 'Splendid'; map_center_latitude = 42.28; map_center_longitude = 18.84;");
        QVERIFY(place.found);
        QCOMPARE(place.name, QStringLiteral("Splendid"));
        // The coordinates stay text, with the digits exactly as the page has them, so no rounding
        // through a double can creep in.
        QCOMPARE(place.latitude, QVariant(QStringLiteral("42.28")));
        QCOMPARE(place.longitude, QVariant(QStringLiteral("18.84")));
        QVERIFY(!BookingPage::hotelPlace("hotel = 'x'").found);
        // The name alone decides found. Here the latitude has no semicolon after it and the
        // longitude is absent, so the coordinates stay null.
        const BookingPage::HotelPlace noMap = BookingPage::hotelPlace("hotel_name = 'X'; map_center_latitude = 1");
        QVERIFY(noMap.found);
        QVERIFY(noMap.latitude.isNull());
    }

    void boundingBox_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("state");
        // A good box needs exactly four values and the closing quote; the marker without these is
        // a wrong box, and no marker is no box.
        QTest::newRow("four values") << QByteArray("b_map_google_bounding_box = '1,2,3,4'")
                                     << int(BookingPage::GoodBox);
        QTest::newRow("three values") << QByteArray("b_map_google_bounding_box = '1,2,3'")
                                      << int(BookingPage::WrongBox);
        QTest::newRow("no closing quote")
            << QByteArray("b_map_google_bounding_box = '1,2,3,4") << int(BookingPage::WrongBox);
        QTest::newRow("no marker") << QByteArray("<html>") << int(BookingPage::NoBox);
    }
    void boundingBox()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, state);
        QStringList parts;
        QCOMPARE(int(BookingPage::boundingBox(page, &parts)), state);
        // The parts are filled only for a good box: '1,2,3' leaves the list empty, not with three
        // entries.
        QCOMPARE(parts.size(), state == BookingPage::GoodBox ? 4 : 0);
    }
};

QTEST_MAIN(TestBookingPage)
#include "tst_bookingpage.moc"
