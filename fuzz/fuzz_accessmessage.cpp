// Access-control message reader: any bytes give an object or none, a reply keeps no key but its command,
// index and sender, and an object whose text fits a message travels through the binary form unchanged.
#include "access/accessmessage.h"
#include "harness.h"
#include "jsoncompare.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// The spaces the indented text of a value puts in front of its lines, at four a level.
qint64 indentation(const QJsonValue &value, qint64 depth)
{
    qint64 total = 4 * depth;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            total += indentation(it.value(), depth + 1);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            total += indentation(element, depth + 1);
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const int bound = 1 << 16;
    const int messageBound = 16 * 1024 * 1024;
    // The bytes as a binary message and as the text inside one.
    for (const QJsonObject &request : { AccessMessage::decode(input, bound), AccessMessage::fromText(input) }) {
        const QJsonObject reply = AccessMessage::reply(request);
        for (const QString &key : reply.keys())
            require(key == QLatin1String("command") || key == QLatin1String("index") || key == QLatin1String("client"),
                    "a reply copies a key of the request it must not");
        for (const QString &key : { QStringLiteral("index"), QStringLiteral("client") }) {
            if (reply.contains(key))
                require(request.value(QStringLiteral("command")).toString() == QLatin1String("push"),
                        "a reply to no push carries an index or a sender");
        }
        // By what they hold: Qt's == fails on some equal objects parsed from text (keys with a NUL), and an object
        // Qt holds out of its own order (such a key missed by lookup or kept twice) cannot come back the same.
        // Only of objects whose text fits a message the readers take. Indenting multiplies a deeply nested input
        // by its depth (a quarter megabyte gives half a gigabyte), so such an object is left out before its text
        // is made, which alone would take most of the fuzzer's memory.
        if (JsonCompare::wellKept(request) && indentation(QJsonValue(request), 0) <= messageBound / 2
            && AccessMessage::toText(request).size() <= messageBound)
            require(
                JsonCompare::sameObject(AccessMessage::decode(AccessMessage::encode(request), messageBound), request),
                "an object does not come back from its binary form");
    }
    return 0;
}
