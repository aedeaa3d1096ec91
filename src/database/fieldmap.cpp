/*
 * Stores a record's fields in two parallel vectors, where the value at a position belongs to the
 * name at that position. Names stay strictly ascending, which the binary search relies on, and
 * insert() keeps them so. Copies share both blocks until one of them is written.
 */
#include "fieldmap.h"

#include <algorithm>

FieldMap::FieldMap(const QVector<QString> &keys, const QVector<QVariant> &values)
    : m_keys(keys)
    , m_values(values)
{
    // Checked in debug builds only; the order of the keys is left to the caller.
    Q_ASSERT(keys.size() == values.size());
}

QStringList FieldMap::keys() const
{
    return m_keys.toList();
}

int FieldMap::lowerBound(const QString &key) const
{
    return int(std::lower_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin());
}

int FieldMap::indexOf(const QString &key) const
{
    // In a short list, keys of another length are passed over without comparing texts, which costs less than the
    // comparisons of a binary search.
    if (m_keys.size() > 24) {
        const int at = lowerBound(key);
        // lowerBound() returns the size when the key sorts after the last name, so the range is
        // tested before at().
        return at < m_keys.size() && m_keys.at(at) == key ? at : -1;
    }
    const int size = key.size();
    const QString *const begin = m_keys.constData();
    const QString *const end = begin + m_keys.size();
    for (const QString *at = begin; at != end; ++at) {
        if (at->size() == size && *at == key)
            return int(at - begin);
    }
    return -1;
}

const QVariant *FieldMap::find(const QString &key) const
{
    const int at = indexOf(key);
    // The pointer goes into the value block and holds only until the map is next changed.
    return at < 0 ? nullptr : &m_values.at(at);
}

QVariant FieldMap::value(const QString &key, const QVariant &defaultValue) const
{
    const QVariant *found = find(key);
    return found ? *found : defaultValue;
}

void FieldMap::insert(const QString &key, const QVariant &value)
{
    // A key past the last one goes to the end without a search.
    if (m_keys.isEmpty() || m_keys.constLast() < key) {
        m_keys.append(key);
        m_values.append(value);
        return;
    }
    // Inserting b into {a, c} finds place 1 and shifts c to 2; an existing key keeps its place and
    // only its value changes.
    const int at = lowerBound(key);
    if (at < m_keys.size() && m_keys.at(at) == key)
        m_values[at] = value;
    else
        insertAt(at, key, value);
}

void FieldMap::insertAt(int at, const QString &key, const QVariant &value)
{
    // Both vectors must shift together, or every later name would read its neighbour's value.
    m_keys.insert(at, key);
    m_values.insert(at, value);
}

bool FieldMap::remove(const QString &key)
{
    // The search is const, so a missing key returns before shared blocks are copied.
    const int at = indexOf(key);
    if (at < 0)
        return false;
    m_keys.remove(at);
    m_values.remove(at);
    return true;
}

void FieldMap::clear()
{
    // Fresh blocks: a cleared vector would keep its room.
    m_keys = QVector<QString>();
    m_values = QVector<QVariant>();
}

bool FieldMap::sameKeys(const FieldMap &other) const
{
    return m_keys.isSharedWith(other.m_keys) || m_keys == other.m_keys;
}

bool FieldMap::isSharedWith(const FieldMap &other) const
{
    return m_keys.isSharedWith(other.m_keys) && m_values.isSharedWith(other.m_values);
}

bool FieldMap::operator==(const FieldMap &other) const
{
    // Shared blocks answer at once; otherwise names are compared before values, which cost more.
    return isSharedWith(other) || (sameKeys(other) && m_values == other.m_values);
}
