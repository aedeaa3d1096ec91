// Access-control message reader: any bytes give an object or none, a reply keeps no key but its command,
// index and sender, and an object travels through the binary form unchanged.
#include "access/accessmessage.h"
#include "harness.h"
#include "jsoncompare.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const int bound = 1 << 16;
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
        if (JsonCompare::wellKept(request))
            require(JsonCompare::sameObject(AccessMessage::decode(AccessMessage::encode(request), 1 << 30), request),
                    "an object does not come back from its binary form");
    }
    return 0;
}
