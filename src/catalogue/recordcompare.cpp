/*
 * Compares one column of two records after converting both values to the same type, so the
 * converted values decide and not the stored form.
 */
#include "recordcompare.h"

#include <QDate>

namespace RecordCompare {

bool numberDiffers(const Record &a, const Record &b, const QString &column)
{
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.value(column).toDouble(&aNumber);
    const double y = b.value(column).toDouble(&bNumber);
    // Two unreadable numbers still count as different, while 1.5 and the text "1.50" are equal.
    return !aNumber || !bNumber || x != y;
}

bool textDiffers(const Record &a, const Record &b, const QString &column)
{
    return a.value(column).toString() != b.value(column).toString();
}

bool integerDiffers(const Record &a, const Record &b, const QString &column)
{
    // toInt gives 0 for NULL or unreadable values, so those equal a stored 0.
    return a.value(column).toInt() != b.value(column).toInt();
}

bool dateDiffers(const Record &a, const Record &b, const QString &column)
{
    return a.value(column).toDate() != b.value(column).toDate();
}

} // namespace RecordCompare
