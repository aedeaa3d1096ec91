#pragma once

#include "database/record.h"

class Tax;

// An article of the catalogue: a row of table item with its price (tax included), tax, default discount and
// the article number and name of the fiscal printer.
class Item : public Record
{
public:
    Item();
    ~Item() override;

    QString code() const;
    QString partNumber() const;
    double price() const;
    int discountId() const;
    // "kom" when no measure is set.
    QString measure() const;
    // The fiscal name, or the item's name when that is blank.
    QString fiscalName() const;

    // The item's row of the tax model, null when it holds none; the model owns it.
    Tax *tax() const;
    // The fiscal tax group of the item's tax; 0 with a warning when the tax is unknown.
    int taxId() const;
    double taxPercent() const;
    double priceTaxFree() const;

    // The article number on the fiscal printer. An item without one is given the catalogue's next number,
    // which is written to its row; 0 when that write fails (the number stays pending on the record).
    int fiscalId();
    // 0 stores NULL.
    void setFiscalId(int fiscalId);
};

QDebug operator<<(QDebug debug, const Item &item);
// True when the incoming item a must be written over the held item b of the same id.
bool operator>(const Item &a, const Item &b);
