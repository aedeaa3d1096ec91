#pragma once

#include "database/record.h"

#include <QList>

class Item;

// An item group of the touch picker: a row of table collection with the tree links the group model builds.
class Collection : public Record
{
public:
    Collection();
    ~Collection() override;

    // The root "Home", never saved; created on first use; the service owner deletes it.
    static Collection *instance();
    static Collection *one;

    // The first group this one was linked under, null without one.
    Collection *parent() const;
    // The position under its parent; 0 without a parent, -1 when the parent does not list it.
    int row() const;
    // The items of the group and of every group below it.
    int itemCount() const;

    // None of the lists owns what it points to; the group model fills them.
    QList<Collection *> parents;
    QList<Collection *> children;
    QList<Item *> items;
};

QDebug operator<<(QDebug debug, const Collection &collection);
// True when the incoming group a must be written over the held group b of the same id.
bool operator>(const Collection &a, const Collection &b);
