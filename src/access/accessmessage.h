#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The messages between the access-control centre and its clients: one JSON object per binary WebSocket
// message, indented, compressed; the request envelope and the first keys of replies and notifications.
class AccessMessage
{
public:
    // The object as the text a message carries: indented JSON, UTF-8.
    static QByteArray toText(const QJsonObject &object);
    // The text's object; an empty one when the text is no JSON object, with the parser's text in error.
    static QJsonObject fromText(const QByteArray &text, QString *error = nullptr);

    // A whole binary message: the compressed text of the object.
    static QByteArray encode(const QJsonObject &object);
    // The object of a binary message; an empty one when the message is damaged, larger than maxSize once
    // unpacked, or holds no JSON object.
    static QJsonObject decode(const QByteArray &message, int maxSize = 16 * 1024 * 1024);

    // A client's request: its counter, version 0, the operator, the command.
    static QJsonObject request(qint64 index, int userId, const QString &command);
    // The start of the centre's reply: the request's command, and for a push its index and its sender's
    // "client". Nothing else of the request.
    static QJsonObject reply(const QJsonObject &request);
    // A notification carrying the status object.
    static QJsonObject notification(const QJsonObject &status);
    // One display as the clients see it.
    static QJsonObject display(const QString &code, const QString &text, bool connected);

    // Whether a received message is a reply to a request (no clone, no notification).
    static bool isReply(const QJsonObject &message);
};
