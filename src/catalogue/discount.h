#pragma once

#include "database/record.h"

// A named discount with its percent or amount, kind and validity window: a row of table discount.
class Discount : public Record
{
public:
    Discount();
    ~Discount() override;

    // When not empty, the cashier has to give a reference to apply the discount.
    QString reference() const;
    // Kind "O" and today, by the program's clock, within the inclusive validity days.
    bool isActive() const;
};

QDebug operator<<(QDebug debug, const Discount &discount);
// True when the incoming discount a must be written over the held discount b of the same id.
bool operator>(const Discount &a, const Discount &b);
