/*
 * Walks a line's discount rows from the last to the first, giving each its amount and keeping the
 * sum from which a reduced base is taken.
 */
#include "linediscounts.h"

#include "database/record.h"

#include <cmath>

double LineDiscounts::calculate(const QList<Record *> &rows, double full, int lineId, const Rules &rules)
{
    double base = full;
    double sum = 0;
    // With full 200 and two rows of 10 percent, both with apply 2, the last row gets 20 and the
    // first 10 percent of 180, which is 18; the sum is 38.
    for (int i = rows.size() - 1; i >= 0; --i) {
        Record *row = rows.at(i);
        if (row->value(QStringLiteral("apply")).toInt() == 2)
            base = rules.base(full - sum);
        const double percent = row->value(QStringLiteral("percent")).toDouble();
        double amount = row->value(QStringLiteral("amount")).toDouble();
        if (percent != 0) {
            const double share = percent * base;
            // An infinite or NaN share would spoil the sum and, through it, the bases of the rows
            // still to come.
            if (std::isfinite(share)) {
                amount = rules.share(share);
            } else {
                rules.badPercent(percent);
                amount = 0;
            }
        }
        row->insert(QStringLiteral("amount"), amount);
        sum += amount;
        if (lineId != 0)
            row->insert(QStringLiteral("document_item_id"), lineId);
    }
    return sum;
}
