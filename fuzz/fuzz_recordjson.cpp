// Record JSON text: any text in "property" gives a member's value for each key its object has and the default
// for every other key, whether or not the text is JSON; and an object read into a record comes back unchanged.
#include "database/record.h"
#include "harness.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    for (const QString &key : object.keys())
        require(record.jsonProperty(key, fallback) == object.value(key).toVariant(), "a member read wrongly");
    const QString missing = QStringLiteral("\x01nema");
    if (!object.contains(missing))
        require(record.jsonProperty(missing, fallback) == fallback, "a key the text does not have was found");
    // The cache is not refreshed: another text later changes nothing that was read.
    record.insert(QStringLiteral("property"), QStringLiteral("{\"a\":1}"));
    if (!object.isEmpty())
        require(
            record.jsonProperty(QStringLiteral("a"), fallback)
                == (object.contains(QStringLiteral("a")) ? object.value(QStringLiteral("a")).toVariant() : fallback),
            "the property cache was read again");

    if (object.isEmpty())
        return 0;
    Record loaded;
    loaded.loadJsonObject(object);
    require(loaded.count() == object.size() && loaded.isModified(), "not every member became a field");
    require(loaded.toJsonObject() == object, "an object does not come back from a record");
    require(QJsonDocument::fromJson(loaded.toJson()).object() == object, "the record's text is not its object");
    return 0;
}
