#pragma once

#include <QList>

#include <functional>

class Record;

// The amounts of a line's discount rows, for document lines and receipt lines alike; each line kind brings
// its own rounding.
namespace LineDiscounts {

struct Rules
{
    // A line amount to cents: the base of a row that applies to what the line comes to so far.
    std::function<double(double)> base;
    // A row's percent of its base (hundredths of the amount) to cents.
    std::function<double(double)> share;
    // Told of a percent that gives no amount; the row's amount is 0 then.
    std::function<void(double)> badPercent;
};

// Sets the amount of each row, the last row first, and returns their sum. A row with a percent takes it of
// the full line, or ("apply" 2) of the line less the rows already counted, so that a recalculation gives
// the same figures; a row without one keeps its amount. A lineId other than 0 goes into every row.
double calculate(const QList<Record *> &rows, double full, int lineId, const Rules &rules);

} // namespace LineDiscounts
