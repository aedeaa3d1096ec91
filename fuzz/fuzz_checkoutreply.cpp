// Ticket checkout replies: any bytes are read without a crash, and a passenger is let through only on a JSON
// document whose "success" (in "ticket" when there is one) is the value true.
#include "harness.h"
#include "parking/zelvogate.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const bool allows = ZelvoGate::checkoutAllows(input, QStringLiteral("fuzz"));
    if (allows) {
        const QJsonDocument json = QJsonDocument::fromJson(input);
        require(json.isObject(), "allowed on a reply that is no JSON object");
        QJsonObject object = json.object();
        if (object.contains(QStringLiteral("ticket")))
            object = object.value(QStringLiteral("ticket")).toObject();
        require(object.value(QStringLiteral("success")) == QJsonValue(true), "allowed without a true success");
    }
    // Bytes before a document make it no document.
    require(!ZelvoGate::checkoutAllows("x" + input, QStringLiteral("fuzz")), "allowed on a reply after garbage");
    return 0;
}
