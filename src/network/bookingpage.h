#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Cuts names, codes and links out of the hotel site's raw pages by fixed, case-sensitive markers. Every scan
// moves forward and stops where a marker is missing; a link or list cut short is reported, never sliced.
class BookingPage
{
public:
    struct Link
    {
        QByteArray path; // from the marker up to the closing double quote
        QString code;
        QString name;
        int end = -1; // position of the link's "</a", or of the name's "<" in a country list
    };
    struct Scan
    {
        QList<Link> links;
        bool complete = true; // false when the last match lacked a piece and ended the scan
    };
    struct ContinentList
    {
        QString name;
        bool named = false; // a "<h4>" heading stands before the list
        QByteArray list;
    };
    struct FacilityGroup
    {
        QString group;
        QStringList items;
        bool complete = true;
    };
    struct HotelPlace
    {
        bool found = false; // the page carries "hotel_name = '"
        QString name;
        QVariant latitude;
        QVariant longitude;
    };
    enum BoxState { NoBox, WrongBox, GoodBox };

    static const QByteArray listMarker;
    static const QByteArray hotelNameMarker;

    // Bytes up to the first NUL, decoded as UTF-8.
    static QString text(const QByteArray &bytes);

    // Links that start with the marker; the code starts codeOffset bytes into the link, up to the next ".".
    static Scan scanLinks(const QByteArray &page, const QByteArray &marker, int codeOffset);
    // The country lists of the start page, each with the continent heading before it.
    static QList<ContinentList> continentLists(const QByteArray &page);
    // The country links of one list: two-letter code, link and the name after it.
    static Scan countryLinks(const QByteArray &list);
    // Group of a region link: the heading "> Name in ..." closed by the "</h3>" before the link's end.
    static QString headingGroup(const QByteArray &page, int end);
    // Group of a landmark link: the last bold text before the link's end.
    static QString boldGroup(const QByteArray &page, int end);

    // The facility sections of a hotel page.
    static QList<QByteArray> facilitySections(const QByteArray &page, bool *complete);
    static FacilityGroup facilityGroup(const QByteArray &section);
    // An item without its tags, quotes and line feeds, blanks halved twice and trimmed.
    static QString cleanItem(QByteArray item);

    static HotelPlace hotelPlace(const QByteArray &page);
    static BoxState boundingBox(const QByteArray &page, QStringList *parts);
};
