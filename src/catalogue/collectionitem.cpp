/*
 * Names the table of item placements, prints a placement for the log and compares two of them by
 * group and item through the shared change test.
 */
#include "collectionitem.h"

#include "catalogue/collectioncompare.h"

CollectionItem::CollectionItem()
    : Record(QStringLiteral("collection_item"))
{
}

CollectionItem::~CollectionItem() = default;

QDebug operator<<(QDebug debug, const CollectionItem &link)
{
    debug << "Veza Kolekcija-> artikal: " << link.id() << link.value(QStringLiteral("collection_id"))
          << link.value(QStringLiteral("item_id"));
    return debug;
}

bool operator>(const CollectionItem &a, const CollectionItem &b)
{
    return CollectionCompare::changed(a, b, QStringLiteral("collection_id"), QStringLiteral("item_id"));
}
