/*
 * Implements a node of the item-group tree and the shared root. Walking up uses the first parent
 * alone, while counting goes down through the children, so both rely on the lists the group model
 * fills.
 */
#include "collection.h"

#include "catalogue/collectioncompare.h"
#include "core/singleton.h"

Collection *Collection::one = nullptr;

Collection::Collection()
    : Record(QStringLiteral("collection"))
{
}

Collection::~Collection()
{
    // Ordinary groups are destroyed too; only the root itself may clear the shared pointer.
    if (one == this)
        one = nullptr;
}

Collection *Collection::instance()
{
    return ownedSingleton(
        one, ServiceOwner::Lasting, [] { return new Collection(); },
        [](Collection *home) {
            home->insert(QStringLiteral("id"), QVariant());
            home->insert(QStringLiteral("name"), QStringLiteral("Home"));
            home->insert(QStringLiteral("icon"), QStringLiteral(":/RES/home.png"));
        });
}

Collection *Collection::parent() const
{
    return parents.isEmpty() ? nullptr : parents.first();
}

int Collection::row() const
{
    const Collection *above = parent();
    if (!above)
        return 0;
    // The cast only satisfies the list's element type; the search compares addresses.
    return above->children.indexOf(const_cast<Collection *>(this));
}

int Collection::itemCount() const
{
    // The group model refuses links that would make a cycle.
    int count = items.size();
    // Two own items and a child with three give 5; an item placed in both counts twice.
    for (const Collection *child : children)
        count += child->itemCount();
    return count;
}

QDebug operator<<(QDebug debug, const Collection &collection)
{
    debug << "Grupa artikala: " << collection.id() << collection.value(QStringLiteral("name"));
    return debug;
}

bool operator>(const Collection &a, const Collection &b)
{
    return CollectionCompare::changed(a, b, QStringLiteral("name"), QStringLiteral("icon"));
}
