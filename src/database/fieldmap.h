#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The named values of a record in key order: one block of names, shared by the records of one layout, and one
// block of values, instead of a node per field.
class FieldMap
{
public:
    FieldMap() = default;
    // The keys must be in strict order, a value for each; both blocks are shared as they are.
    FieldMap(const QVector<QString> &keys, const QVector<QVariant> &values);

    int size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    const QString &keyAt(int at) const { return m_keys.at(at); }
    const QVariant &valueAt(int at) const { return m_values.at(at); }
    void setValueAt(int at, const QVariant &value) { m_values[at] = value; }
    const QVector<QString> &keyList() const { return m_keys; }
    const QVector<QVariant> &valueList() const { return m_values; }
    QStringList keys() const;

    // Where the key is, or where it would go.
    int lowerBound(const QString &key) const;
    // Where the key is; -1 when it is not there.
    int indexOf(const QString &key) const;
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    // The key's value; null when the key is not there.
    const QVariant *find(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;

    // Sets the key's value; a new key takes its place in the order.
    void insert(const QString &key, const QVariant &value);
    // A new key at the place lowerBound gave it.
    void insertAt(int at, const QString &key, const QVariant &value);
    // False, with nothing detached, when the key is not there.
    bool remove(const QString &key);
    void clear();

    // The same keys in the same order; shared names compare at once.
    bool sameKeys(const FieldMap &other) const;
    bool isSharedWith(const FieldMap &other) const;
    bool operator==(const FieldMap &other) const;
    bool operator!=(const FieldMap &other) const { return !(*this == other); }

private:
    QVector<QString> m_keys;
    QVector<QVariant> m_values;
};
