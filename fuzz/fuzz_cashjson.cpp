// Cash host requests: any bytes get one indented JSON object back with the four keys; a text that is no JSON
// object is refused with its reason, an object's command is echoed, and an unknown command is refused by name.
#include "cash/multirecycler.h"
#include "database/baza.h"
#include "harness.h"
#include "memorydatabase.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QStringList>

namespace {

void setUp()
{
    static const bool done = [] {
        // An empty database: transaction documents are not saved, the commands run all the same.
        startInMemory("fuzz_cashjson");
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    MultiRecycler recycler;
    recycler.setObjectName(QStringLiteral("Recycler"));
    const QByteArray answer = recycler.jsonResponse(input);

    QJsonParseError error;
    const QJsonDocument response = QJsonDocument::fromJson(answer, &error);
    require(error.error == QJsonParseError::NoError && response.isObject(), "the answer is no JSON object");
    require(response.toJson(QJsonDocument::Indented) == answer, "the answer is not in the indented layout");
    const QJsonObject object = response.object();
    require(object.keys() == (QStringList { "command", "message", "recycler", "success" }), "not the four keys");
    require(object.value(QStringLiteral("recycler")).isObject(), "no status object");
    const QString message = object.value(QStringLiteral("message")).toString();
    const bool success = object.value(QStringLiteral("success")).toBool();

    const QJsonDocument request = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError) {
        require(!success && message.startsWith(QStringLiteral("Error parsing json: ")), "bad JSON was not refused");
        require(object.value(QStringLiteral("command")).toString().isEmpty(), "bad JSON named a command");
        return 0;
    }
    if (!request.isObject()) {
        require(!success && message == QStringLiteral("Error parsing json, object expected"),
                "JSON that is no object was not refused");
        return 0;
    }
    const QString command = request.object().value(QStringLiteral("command")).toString();
    require(object.value(QStringLiteral("command")).toString() == command, "the command was not echoed");
    const QStringList known { "status", "charge", "return", "fill", "cashout", "accept", "refuse", "reject" };
    if (!known.contains(command))
        require(!success && message == QStringLiteral("Unknown command ") + command, "an unknown command was taken");
    return 0;
}
