#pragma once

#include "database/fieldmap.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

// The field lists the records of a thread share: rows of one table hold the same names and, fresh, the same NULLs,
// so one copy of each serves them all until a write gives a record values of its own. A thread keeps a handful of
// layouts, the oldest making room.
class FieldLayouts
{
public:
    // The keys (in key order) as the names of their layout, shared with the other records of it.
    static QVector<QString> shared(const QVector<QString> &keys);
    // NULL values for the keys, shared with the other records of those fields.
    static FieldMap nulls(const QVector<QString> &keys);
    // Whether the values are the shared NULLs of a layout, untouched.
    static bool isSharedNulls(const FieldMap &values);
    // The fields of both, a key of both with the value of over; the names shared with their layout.
    static FieldMap merged(const FieldMap &base, const FieldMap &over);
    // The names of a known layout that the object's members are, in the same order; empty when none is. Rows of
    // one reply have the same members: they are matched by looking the names up, without a text of each member.
    static QVector<QString> knownOrder(const QJsonObject &object);
};
