/*
 * Builds and parses the JSON messages of access control. Outgoing objects pass through toText and
 * then the WebSocket payload encoding; incoming ones take the reverse path through fromText. The
 * functions keep no state, so they can be called in any order.
 */
#include "accessmessage.h"

#include "io/ports/websocket/websocketpayload.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString commandKey = QStringLiteral("command");
const QString indexKey = QStringLiteral("index");
const QString clientKey = QStringLiteral("client");

} // namespace

QByteArray AccessMessage::toText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// On success error receives the parser's "no error" text rather than an empty string, so test the
// returned object instead. A top-level JSON array parses without error but still gives an empty
// object.
QJsonObject AccessMessage::fromText(const QByteArray &text, QString *error)
{
    QJsonParseError result;
    const QJsonDocument document = QJsonDocument::fromJson(text, &result);
    if (error)
        *error = result.errorString();
    return document.object();
}

QByteArray AccessMessage::encode(const QJsonObject &object)
{
    return WebSocketPayload::encode(toText(object));
}

QJsonObject AccessMessage::decode(const QByteArray &message, int maxSize)
{
    return fromText(WebSocketPayload::decode(message, maxSize));
}

QJsonObject AccessMessage::request(qint64 index, int userId, const QString &command)
{
    QJsonObject object { { indexKey, index }, { QStringLiteral("version"), 0 }, { QStringLiteral("user_id"), userId } };
    // An empty command leaves the key out altogether instead of sending an empty string.
    if (!command.isEmpty())
        object.insert(commandKey, command);
    return object;
}

// A push with index 7 and client "a" is answered with all three keys; a clone with index 7 gets
// back only its command.
QJsonObject AccessMessage::reply(const QJsonObject &request)
{
    QJsonObject reply;
    if (request.contains(commandKey))
        reply.insert(commandKey, request.value(commandKey));
    if (request.value(commandKey).toString() == QLatin1String("push")) {
        if (request.contains(indexKey))
            reply.insert(indexKey, request.value(indexKey));
        // Every client receives every reply: the sender's id tells it which are its own.
        if (request.contains(clientKey))
            reply.insert(clientKey, request.value(clientKey));
    }
    return reply;
}

QJsonObject AccessMessage::notification(const QJsonObject &status)
{
    return QJsonObject { { commandKey, QStringLiteral("notify") }, { QStringLiteral("status"), status } };
}

QJsonObject AccessMessage::display(const QString &code, const QString &text, bool connected)
{
    return QJsonObject { { QStringLiteral("code"), code },
                         { QStringLiteral("text"), text },
                         { QStringLiteral("connected"), connected } };
}

// A message without a command reads as an empty string here and therefore counts as a reply.
bool AccessMessage::isReply(const QJsonObject &message)
{
    const QString command = message.value(commandKey).toString();
    return command != QLatin1String("clone") && command != QLatin1String("notify");
}
