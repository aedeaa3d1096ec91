#include "collectioncompare.h"

namespace CollectionCompare {

namespace {

// Absent equals only absent, NULL only NULL, whatever type the driver or the JSON reader gave it.
bool same(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

} // namespace

bool changed(const Record &a, const Record &b, const QString &first, const QString &second)
{
    if (!same(a.value(QStringLiteral("id")), b.value(QStringLiteral("id"))))
        return false;
    if (!same(a.value(QStringLiteral("version")), b.value(QStringLiteral("version"))))
        return true;
    if (!same(a.value(first), b.value(first)))
        return true;
    return !same(a.value(second), b.value(second));
}

} // namespace CollectionCompare
