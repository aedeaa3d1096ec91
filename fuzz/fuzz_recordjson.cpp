// Record JSON text: any text in "property" gives a member's value for each key its object has and the default
// for every other key, whether or not the text is JSON; and an object read into a record comes back unchanged.
#include "database/record.h"
#include "harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QVariant>

namespace {

bool sameObject(const QJsonObject &a, const QJsonObject &b);

bool sameValue(const QJsonValue &a, const QJsonValue &b)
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
    return a == b;
}

// The members in key order, as walked: Qt's own lookup by key misses some keys beyond the 16-bit range, and a
// key given twice is one member, the last one walked.
QMap<QString, QJsonValue> members(const QJsonObject &object)
{
    QMap<QString, QJsonValue> found;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        found.insert(it.key(), it.value());
    return found;
}

// Member by member: Qt's == of two objects walks them in the order each keeps its keys, and an object parsed
// from text and one built by insert order keys beyond the 16-bit range differently.
bool sameObject(const QJsonObject &a, const QJsonObject &b)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QString text = QString::fromUtf8(input);
    const QVariant fallback(QStringLiteral("nema"));

    Record record;
    record.insert(QStringLiteral("property"), text);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonObject object = error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
    // Each member as the object holds it: Qt's own lookup by key misses some keys beyond the 16-bit range; of a
    // key such an object keeps twice, either value.
    QMultiMap<QString, QVariant> given;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        given.insert(it.key(), it.value().toVariant());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        require(given.values(it.key()).contains(record.jsonProperty(it.key(), fallback)), "a member read wrongly");
    const QMap<QString, QJsonValue> all = members(object);
    const QString missing = QStringLiteral("\x01nema");
    if (!all.contains(missing))
        require(record.jsonProperty(missing, fallback) == fallback, "a key the text does not have was found");
    // The cache is not refreshed: another text later changes nothing that was read.
    record.insert(QStringLiteral("property"), QStringLiteral("{\"a\":1}"));
    if (!object.isEmpty())
        require(record.jsonProperty(QStringLiteral("a"), fallback)
                    == (all.contains(QStringLiteral("a")) ? all.value(QStringLiteral("a")).toVariant() : fallback),
                "the property cache was read again");

    if (object.isEmpty())
        return 0;
    Record loaded;
    loaded.loadJsonObject(object);
    // A key the text gives twice is one field, as it is one member (Qt's object may keep both when such keys
    // are out of its order).
    require(loaded.count() == all.size() && loaded.isModified(), "not every member became a field");
    require(sameObject(loaded.toJsonObject(), object), "an object does not come back from a record");
    require(sameObject(QJsonDocument::fromJson(loaded.toJson()).object(), object),
            "the record's text is not its object");
    return 0;
}
