/*
 * Names the link's table, prints a link for the log and compares two links by their child and
 * parent through the shared change test.
 */
#include "collectiongraph.h"

#include "catalogue/collectioncompare.h"

CollectionGraph::CollectionGraph()
    : Record(QStringLiteral("collection_graph"))
{
}

CollectionGraph::~CollectionGraph() = default;

QDebug operator<<(QDebug debug, const CollectionGraph &link)
{
    debug << "Veza Kolekcija: " << link.id() << link.value(QStringLiteral("child_id"))
          << link.value(QStringLiteral("parent_id"));
    return debug;
}

bool operator>(const CollectionGraph &a, const CollectionGraph &b)
{
    return CollectionCompare::changed(a, b, QStringLiteral("child_id"), QStringLiteral("parent_id"));
}
