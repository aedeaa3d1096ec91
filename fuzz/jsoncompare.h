#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>

// JSON objects compared by what they hold. Qt's own == and lookup by key rely on the order an object keeps its
// keys in, and an object parsed from text keeps some keys out of that order (keys beyond the 16-bit range, keys
// with a NUL), so a parsed object can differ from an equal one built by insert, miss a key it holds, or hold a
// key twice.
namespace JsonCompare {

// The members in key order, as walked; of a key held twice, the last one walked.
inline QMap<QString, QJsonValue> members(const QJsonObject &object)
{
    QMap<QString, QJsonValue> found;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        found.insert(it.key(), it.value());
    return found;
}

bool sameObject(const QJsonObject &a, const QJsonObject &b);

// Whether Qt holds the object in its own order: each key walked is found by lookup and is walked once, in the
// objects it holds too. Only such an object comes back the same from its text.
inline bool wellKept(const QJsonValue &value);

inline bool wellKept(const QJsonObject &object)
{
    QSet<QString> walked;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!object.contains(it.key()) || walked.contains(it.key()) || !wellKept(it.value()))
            return false;
        walked.insert(it.key());
    }
    return true;
}

inline bool wellKept(const QJsonValue &value)
{
    if (value.isObject())
        return wellKept(value.toObject());
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            if (!wellKept(element))
                return false;
        }
    }
    return true;
}

inline bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isObject() && b.isObject())
        return sameObject(a.toObject(), b.toObject());
    if (a.isArray() && b.isArray()) {
        const QJsonArray first = a.toArray();
        const QJsonArray second = b.toArray();
        if (first.size() != second.size())
            return false;
        for (int i = 0; i < first.size(); ++i) {
            if (!sameValue(first.at(i), second.at(i)))
                return false;
        }
        return true;
    }
    // A number as the peers read it: an integer past 2^53 that Qt keeps exactly from the text comes back from
    // Qt's text as the nearest double.
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    return a == b;
}

inline bool sameObject(const QJsonObject &a, const QJsonObject &b)
{
    const QMap<QString, QJsonValue> first = members(a);
    const QMap<QString, QJsonValue> second = members(b);
    if (first.keys() != second.keys())
        return false;
    for (auto it = first.constBegin(), other = second.constBegin(); it != first.constEnd(); ++it, ++other) {
        if (!sameValue(it.value(), other.value()))
            return false;
    }
    return true;
}

} // namespace JsonCompare
