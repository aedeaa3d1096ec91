#pragma once

#include "database/record.h"

class Item;
class Subject;

// The quantity of one item in one store, by size and colour: a row of table item_stock.
class ItemStock : public Record
{
public:
    ItemStock();
    // A copy carries a copy of the attached store, never the same one.
    ItemStock(const ItemStock &other);
    ItemStock &operator=(const ItemStock &other);
    ~ItemStock() override;

    int itemId() const;
    int subjectId() const;
    double quantity() const;
    QString size() const;
    QString color() const;
    // 0 stores NULL.
    void setItemId(int itemId);
    void setSubjectId(int subjectId);
    void setQuantity(double quantity);

    // The row's item in the catalogue; without an item id the attached item (may be null).
    Item *item() const;
    // The row's store in the subject model; without a subject id the attached store (may be null).
    Subject *stock() const;

    // The store of a remote row, which need not be in the local subject table; owned by the row.
    Subject *attachedStore = nullptr;
    // The item of a remote row that is not in the catalogue; owned by the row.
    Item *attachedItem = nullptr;
};

QDebug operator<<(QDebug debug, const ItemStock &stock);
// True when the incoming row a must be written over the held row b: another item or store, or a quantity that
// differs in thousandths (each truncated toward zero).
bool operator>(const ItemStock &a, const ItemStock &b);
