#pragma once

#include "database/record.h"

#include <QString>

// Column comparisons of the catalogue's sync change tests.
namespace RecordCompare {

// The column as a number differs; a value that is not a number always differs.
bool numberDiffers(const Record &a, const Record &b, const QString &column);
bool textDiffers(const Record &a, const Record &b, const QString &column);
bool integerDiffers(const Record &a, const Record &b, const QString &column);
// Two NULL or unreadable dates are equal.
bool dateDiffers(const Record &a, const Record &b, const QString &column);

} // namespace RecordCompare
