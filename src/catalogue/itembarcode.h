#pragma once

#include "database/record.h"

// A barcode of an item: a row of table item_barcode with the item units one scan stands for.
class ItemBarcode : public Record
{
public:
    ItemBarcode();
    ~ItemBarcode() override;

    // The stored barcode; the record's name while the barcode is only a pending value.
    QString name() const override;
};

QDebug operator<<(QDebug debug, const ItemBarcode &barcode);
// True when the incoming barcode a must be written over the held barcode b of the same id; the quantity
// alone at an equal version is no change.
bool operator>(const ItemBarcode &a, const ItemBarcode &b);
