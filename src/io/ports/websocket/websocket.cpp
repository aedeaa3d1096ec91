/*
 * Puts compression and logging around QWebSocket: binary messages are packed on sending and
 * unpacked on arrival, while text travels as it is. Both kinds come up through received as bytes,
 * text as UTF-8, so a receiver does not learn which kind arrived.
 */
#include "websocket.h"
#include "io/iolog.h"

#include <QDebug>

WebSocket::WebSocket(QObject *parent)
    : QWebSocket(QString(), QWebSocketProtocol::Version13, parent)
{
    setMaxMessageSize(m_maxMessageSize);
    connect(this, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, &WebSocket::logError);
    connect(this, &QWebSocket::textMessageReceived, this, &WebSocket::textReceived);
    connect(this, &QWebSocket::binaryMessageReceived, this, &WebSocket::dataReceived);
}

void WebSocket::setMaxMessageSize(int size)
{
    m_maxMessageSize = qMax(0, size);
    // Bounds the message as it travels; dataReceived applies the same number to the unpacked
    // payload. With a limit of 1000, a 200-byte message announcing 5000 passes here but is refused
    // by decode.
    setMaxAllowedIncomingMessageSize(quint64(m_maxMessageSize));
    setMaxAllowedIncomingFrameSize(quint64(m_maxMessageSize));
}

qint64 WebSocket::sendTextMessage(QString message)
{
    const QByteArray text = message.toUtf8();
    qCDebug(lcIo) << objectName() << "TX " << text.size() << WebSocketPayload::preview(text);
    return QWebSocket::sendTextMessage(message);
}

qint64 WebSocket::sendBinaryMessage(QByteArray data)
{
    const QByteArray message = WebSocketPayload::encode(data);
    qCDebug(lcIo) << objectName() << "TX " << data.size() << WebSocketPayload::preview(data);
    // Returns the count for the compressed message, not data.size(). The base call is not virtual,
    // so calling through a QWebSocket pointer skips the compression.
    return QWebSocket::sendBinaryMessage(message);
}

void WebSocket::logError(QAbstractSocket::SocketError error)
{
    qCCritical(lcIo) << objectName() << error << errorString();
}

void WebSocket::textReceived(QString message)
{
    const QByteArray data = message.toUtf8();
    qCDebug(lcIo) << objectName() << "RX " << data.size() << WebSocketPayload::preview(data);
    emit received(data);
}

void WebSocket::dataReceived(QByteArray data)
{
    WebSocketPayload::Status status;
    const QByteArray payload = WebSocketPayload::decode(data, m_maxMessageSize, &status);
    if (status != WebSocketPayload::Ok)
        qCWarning(lcIo) << objectName() << "Binary message refused," << WebSocketPayload::statusText(status)
                        << ", length" << data.size();
    qCDebug(lcIo) << objectName() << "RX " << payload.size() << WebSocketPayload::preview(payload);
    emit received(payload);
}
