/*
 * Keeps up to eight field layouts per thread, so that records with equal names can share one block
 * of names and one of NULLs. Lookups go through layoutOf(), which adds a layout when none matches;
 * knownOrder() and isSharedNulls() only search. The list is thread-local and needs no lock.
 */
#include "fieldlayouts.h"

#include <QVariant>

namespace {

struct Layout
{
    QVector<QString> keys;
    QVector<QVariant> nulls;
};

thread_local QVector<Layout> t_layouts;

// The layout of the keys (not empty), kept if new.
const Layout &layoutOf(const QVector<QString> &keys)
{
    for (int i = t_layouts.size() - 1; i >= 0; --i) {
        const Layout &layout = t_layouts.at(i);
        // The shared-block test settles the usual repeat without comparing texts.
        if (layout.keys.isSharedWith(keys) || layout.keys == keys)
            return layout;
    }
    // Records made from the dropped layout keep its blocks alive, but isSharedNulls() no longer
    // recognises them. Dropping and appending also invalidate references returned earlier.
    if (t_layouts.size() >= 8)
        t_layouts.removeFirst();
    t_layouts.append({ keys, QVector<QVariant>(keys.size()) });
    return t_layouts.constLast();
}

} // namespace

QVector<QString> FieldLayouts::shared(const QVector<QString> &keys)
{
    return keys.isEmpty() ? keys : layoutOf(keys).keys;
}

bool FieldLayouts::isSharedNulls(const FieldMap &values)
{
    if (values.isEmpty())
        return false;
    for (const Layout &layout : qAsConst(t_layouts)) {
        // Compares blocks, not contents: writing even a NULL into a record detaches its values and
        // ends the match.
        if (layout.nulls.isSharedWith(values.valueList()) && layout.keys.isSharedWith(values.keyList()))
            return true;
    }
    return false;
}

FieldMap FieldLayouts::nulls(const QVector<QString> &keys)
{
    if (keys.isEmpty())
        return FieldMap();
    const Layout &layout = layoutOf(keys);
    return FieldMap(layout.keys, layout.nulls);
}

FieldMap FieldLayouts::merged(const FieldMap &base, const FieldMap &over)
{
    QVector<QString> keys;
    QVector<QVariant> values;
    keys.reserve(base.size() + over.size());
    values.reserve(base.size() + over.size());
    int a = 0;
    int b = 0;
    while (a < base.size() || b < over.size()) {
        // Both inputs are in key order, so one pass suffices: {a:1, c:3} merged with {b:2, c:9}
        // gives a:1, b:2, c:9.
        if (b == over.size() || (a < base.size() && base.keyAt(a) < over.keyAt(b))) {
            keys.append(base.keyAt(a));
            values.append(base.valueAt(a++));
            continue;
        }
        if (a < base.size() && base.keyAt(a) == over.keyAt(b))
            ++a;
        keys.append(over.keyAt(b));
        values.append(over.valueAt(b++));
    }
    return FieldMap(shared(keys), values);
}

QVector<QString> FieldLayouts::knownOrder(const QJsonObject &object)
{
    const int count = object.size();
    for (int i = t_layouts.size() - 1; i >= 0; --i) {
        const QVector<QString> &known = t_layouts.at(i).keys;
        bool same = known.size() == count;
        for (int at = 0; same && at < count; ++at) {
            const auto found = object.constFind(known.at(at));
            // QJsonObject iterates in key order, so equal counts and equal positions prove the
            // same names in the same order.
            same = found != object.constEnd() && found - object.constBegin() == at;
        }
        if (same)
            return known;
    }
    return QVector<QString>();
}
