#pragma once

#include "database/record.h"

// An item placed in a group: a row of table collection_item; group 0 is the root.
class CollectionItem : public Record
{
public:
    CollectionItem();
    ~CollectionItem() override;
};

QDebug operator<<(QDebug debug, const CollectionItem &link);
// True when the incoming link a must be written over the held link b of the same id.
bool operator>(const CollectionItem &a, const CollectionItem &b);
