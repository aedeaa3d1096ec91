#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// The data fields of the Epson TM-T81F commands: big-endian numbers, packed BCD dates, the transaction
// command's kinds, the article, tax and operator records. Amounts are rounded to hundredths and quantities to
// thousandths, halves upward.
class EpsonTMT81FCommand
{
public:
    // FF FF for on, 00 00 for off (summer time, Z rather than X report).
    static QByteArray flag(bool on);
    // The low bytes of a number, most significant first.
    static QByteArray number(qint64 value, int bytes);
    static QByteArray word(qint64 value) { return number(value, 2); }
    // A 4-byte value: the low 32 bits, two's complement when negative.
    static QByteArray long32(qint64 value);
    // A 5-byte value: the 32-bit number sign-extended to 40 bits.
    static QByteArray long40(qint64 value);

    // Day, month, two-digit year and a zero byte, in packed BCD; a report span is two of them.
    static QByteArray date(const QDateTime &moment);
    static QByteArray dateRange(const QDateTime &from, const QDateTime &to) { return date(from) + date(to); }
    static QByteArray numberRange(uint from, uint to) { return long32(from) + long32(to); }
    // Date, weekday (1 for Sunday) and minute and hour, for setting the printer's clock.
    static QByteArray dateTime(const QDateTime &now);

    // The transaction command: a sale (the price only when there is one), the two discounts, a payment and a
    // text line filled with blanks to width (never cut).
    static QByteArray sale(int item, double quantity, double price);
    static QByteArray amountDiscount(double amount);
    static QByteArray percentDiscount(double percent);
    static QByteArray payment(double received, int type);
    static QByteArray textLine(const QString &text, int width);
    // A cash deposit or withdrawal (below 0) of a payment kind.
    static QByteArray deposit(double amount, int kind);

    // An article to program; its name passed through plainLetters already.
    static QByteArray article(uint id, double price, int taxGroup, const QString &name);
    // The tax rates of the fiscal groups 0 to 5, 00 00 for a group without one, and the PIB.
    static QByteArray taxTable(const QMap<int, double> &rates, const QString &pib);
    // The operator record to log in: line, the name shortened to 16 characters and filled with blanks, id.
    static QByteArray operatorRecord(int line, uint id, QString name);
    // The display line of a sale: its name at the start, a blank and its price ending at the last column.
    static QString displayLine(const QString &name, double price, int width);
    // The letters the printer lacks written with those it has.
    static QString plainLetters(QString text);
};
