#pragma once

#include "fiscal/fpitem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a Datecs reply says: its status rows, and the fields of the replies the driver reads numbers, names
// and articles from. Reply data here are already back on UTF-8.
class DatecsReply
{
public:
    // The status rows by id (8 × status byte + bit); an empty name is a bit without a row.
    static const QStringList &statusNames();
    // A status row's bit in the six status bytes; missing bytes count as zero.
    static bool statusBit(const QByteArray &status, int row);

    // The fields split at ",", empty ones kept.
    static QList<QByteArray> fields(const QByteArray &data) { return data.split(','); }
    // Counted from 1, as the printer's manual numbers them; a missing one is empty.
    static QByteArray field(const QList<QByteArray> &list, int number)
    {
        return number >= 1 && number <= list.size() ? list.at(number - 1) : QByteArray();
    }

    // The fiscal number a close reply gives; 0 when it gives none.
    static int closeNumber(const QByteArray &data);
    // The open receipt's amount in a receipt-information reply, in hundredths.
    static qint64 receiptInfoHundredths(const QByteArray &data);
    // The totals per tax group of a tax-totals reply; a ninth leading field is not a group.
    static QList<double> taxTotals(const QByteArray &data);
    static QList<double> taxRates(const QByteArray &data);
    // The article an article-read reply describes, for the article asked for; missing set when the printer
    // answered that it has none.
    static FPItem article(int id, const QByteArray &data, int nameSize, bool *missing = nullptr);
    // The operator's name in an operator-read reply.
    static QString operatorName(const QByteArray &data);
};
