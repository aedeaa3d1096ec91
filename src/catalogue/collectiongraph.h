#pragma once

#include "database/record.h"

// A link of the group tree: a row of table collection_graph, the parent group over the child group; no parent is the
// root.
class CollectionGraph : public Record
{
public:
    CollectionGraph();
    ~CollectionGraph() override;
};

QDebug operator<<(QDebug debug, const CollectionGraph &link);
// True when the incoming link a must be written over the held link b of the same id.
bool operator>(const CollectionGraph &a, const CollectionGraph &b);
