#pragma once

#include "cash/banknote.h"
#include "core/money.h"

#include <QMap>

// Pieces per denomination, keyed by value in cents; counts may be zero or negative.
class BanknoteMap : public QMap<Banknote, int>
{
public:
    BanknoteMap() = default;

    // Creates the entry when absent, also for a count of 0.
    void addBanknote(const Banknote &banknote, int count);
    void merge(const BanknoteMap &other);
    // Every count becomes 0; the denominations stay.
    void clear();
    // The money total in whole cents.
    Money money() const;
    // The same total in currency units (the double nearest the cents).
    double value() const { return money().toDouble(); }
    // The sum of the counts.
    int occupied() const;
    // A key one map lacks counts as 0 there.
    bool operator==(const BanknoteMap &other) const;
    bool operator!=(const BanknoteMap &other) const { return !(*this == other); }
    // One debug line, the largest denomination first.
    void dump() const;
};

Q_DECLARE_METATYPE(BanknoteMap)
