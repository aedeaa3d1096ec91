#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

// One place of the hotel site (country, city, region, airport, landmark, place, district or hotel), keyed by
// its kind, country and code, and saved once per process into the crawler's table "location".
class Location
{
public:
    int id = 0;
    char type = 0;
    int country_id = 0;
    QString name;
    QString code;
    QString group;
    QVariant latitude;
    QVariant longitude;
    QVariant boundingBox[4];

    // Every location saved or loaded in this process, by key.
    static QHash<QString, Location> locations;
    // Scheme and host of the crawled site, without a trailing slash.
    static QString site;
    // The database that holds table "location".
    static QString database;

    // Kind letter, country code and code run together: "HMEhotel-x".
    QString key() const;
    void parse(const QByteArray &page);
    QString parsingUrl() const;
    QString crawlingUrl() const;
    void save();

    static void crawl();
    static void map();
};
