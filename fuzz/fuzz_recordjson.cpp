// Record JSON text: any text in "property" gives a member's value for each key its object has and the default
// for every other key, whether or not the text is JSON; and an object read into a record comes back unchanged.
#include "database/record.h"
#include "harness.h"
#include "jsoncompare.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QVariant>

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
    const QMap<QString, QJsonValue> all = JsonCompare::members(object);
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
    require(JsonCompare::sameObject(loaded.toJsonObject(), object), "an object does not come back from a record");
    require(JsonCompare::sameObject(QJsonDocument::fromJson(loaded.toJson()).object(), object),
            "the record's text is not its object");
    return 0;
}
