#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

#include "network/bookingpage.h"

class CashableWebReader;

// Walks the destination pages of a hotel-booking site through its own page cache and fills continents,
// countries, locations and facility names; the site and the locations' database are settings.
class BookingComCrawler : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit BookingComCrawler(QObject *parent = nullptr);

    // Group "[BookingComCrawler]" of kasa.conf: "site" (default https://www.booking.com) and "database"
    // (default hotel_crawler), the database of table "location".
    static QString setting(const QString &key, const QString &fallback);

    CashableWebReader *reader() const { return m_reader; }

public slots:
    void crawlEarth(QString url);
    void crawlEarth();
    void crawlCountry(QString code);
    void crawlCity(QString url);
    void crawlHotel(QString url);
    void crawlFacilities(QByteArray data);
    void crawlFacilityGroup(QByteArray data);
    void listFacilities();
    void crawlHotelLocation(QByteArray data);
    void parseHotel(QByteArray data);
    void loadCountries();
    void loadContinents();
    void loadHotels();
    void loadFacilities();
    void checkFacility(QString group, QString name);
    int getContinent(QString name);
    void loadCities();
    int checkCountry(QString code, QString name, int continent_id);
    void crawlCountryCities(QString code, QByteArray *data);
    void findAllLinkTypes();
    void crawlPage(QString url);
    void loadLocations();

protected slots:
    void parseCache();

private:
    QByteArray read(const QString &url);
    // Saves one location of the kind per link of the scan, then runs then() for it; returns the count.
    int scan(const QByteArray &page, const QByteArray &marker, int codeOffset, char type,
             const std::function<int(const BookingPage::Link &)> &country,
             const std::function<QString(const BookingPage::Link &)> &group,
             const std::function<void(const BookingPage::Link &)> &then = nullptr);
    void scanCache(bool parseHotels);

    CashableWebReader *m_reader = nullptr;
    quint64 m_countriesFound = 0;
    quint64 m_citiesFound = 0;
    quint64 m_hotelsFound = 0;
    quint64 m_hotelsParsed = 0;
    quint64 m_bytesRead = 0;
    int m_currentContinent = 0;
    QHash<QString, int> m_continents;
    QHash<QString, int> m_codes;
    QMap<QString, int> m_facilities;
};
