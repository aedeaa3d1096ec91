#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

// The data fields of the Datecs commands, as the printer's manual writes them; texts stay UTF-8 (the frame
// puts them on the printer's code page).
class DatecsCommand
{
public:
    // A sale line: "[-]item#price*quantity", then ",-percent" or else ";-amount" for a reduction.
    static QByteArray sale(int item, double quantity, double price, double discountPrice, double discountPercent);
    // A payment: a tab, the payment's letter (P N C D V for types 0 to 4) and the amount; none for 0.
    static QByteArray payment(double received, int type);
    // Programming an article: "P", the tax letter, the number, the price (1.00 for none), quantity and name.
    static QByteArray article(int id, int taxGroup, double price, const QString &name, int nameSize);
    // Operator number and password, for opening a receipt ("...,1") or for writing the operator's name.
    static QByteArray openReceipt(int operatorId, const QString &password);
    static QByteArray writeUser(int operatorId, const QString &password, const QString &name);
    // The first and last day of a report, and the span of an electronic journal print ("P") or read ("R").
    static QByteArray dateRange(const QDateTime &from, const QDateTime &to, bool detailed);
    static QByteArray journalRange(char kind, const QDateTime &from, const QDateTime &to);
    static QByteArray numberRange(uint from, uint to);
    static QByteArray dateTime(const QDateTime &now);
    // The tax rates A, B ... of count groups, 0.00 for a group without a rate.
    static QByteArray taxRates(const QMap<int, double> &rates, int count);
    // The bar-code height of height millimetres (3 to 30), in dots.
    static QByteArray barCodeHeight(int height);
    // A cash deposit (or withdrawal below 0); none for 0.
    static QByteArray deposit(double value);
    // The logo's rows as hexadecimal text, eight pixels a byte, dark pixels set.
    static QList<QByteArray> logoRows(const QImage &image);
};
