#pragma once

#include <QByteArray>

// The binary message form: the payload's length as 4 bytes, most significant first, then a zlib stream
// of it; an empty payload is the 4 zero bytes alone.
class WebSocketPayload
{
public:
    enum Status { Ok, Damaged, TooLarge };

    static constexpr int DefaultMaxSize = 16 * 1024 * 1024;

    static QByteArray encode(const QByteArray &payload);
    // The payload of a message, or an empty one when the message is damaged or its payload would be
    // larger than maxSize bytes; an announced length over maxSize is refused before anything is inflated.
    static QByteArray decode(const QByteArray &message, int maxSize = DefaultMaxSize, Status *status = nullptr);

    // Why a message was refused, for log lines.
    static const char *statusText(Status status);
    // What a log line shows of a payload: its first bytes, marked when cut.
    static QByteArray preview(const QByteArray &payload);
};
