#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// The decimal places of a table's fixed-point columns (DECIMAL(10,2) has 2) and numbers rounded to them as the
// server stores them, so that a record holds and sends what the row will read back.
class DecimalPlaces
{
public:
    // The places of the table's fixed-point columns by name; columns are the driver's record of the table.
    static QMap<QString, int> of(const QSqlDatabase &db, const QString &table, const QSqlRecord &columns);
    // The number rounded from its shortest decimal form, halves away from zero; a whole number, one too large
    // for exact units and a value that is not finite as they are.
    static double rounded(double value, int places);
    // A double or float rounded to the places; other values, NULL among them, as they are.
    static QVariant roundedValue(const QVariant &value, int places);
    // What a column is sent: a fraction of a fixed-point column in the column's places; SQLite would keep float
    // noise (5.699999999999999) and every report would read it back.
    static QVariant bound(const QMap<QString, int> &places, const QString &name, const QVariant &value);
};
