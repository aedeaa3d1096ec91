#pragma once

#include "database/record.h"

// A VAT rate with the fiscal printer's tax group it is printed under: a row of table tax.
class Tax : public Record
{
public:
    Tax();
    ~Tax() override;

    double percent() const;
    // The fiscal tax group counted from 0 (group A); -1 when the tax has none.
    int fiscalId() const;
};

QDebug operator<<(QDebug debug, const Tax &tax);
// True when the incoming tax a must be written over the held tax b of the same id.
bool operator>(const Tax &a, const Tax &b);
