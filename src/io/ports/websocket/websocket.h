#pragma once

#include "websocketpayload.h"

#include <QByteArray>
#include <QString>
#include <QWebSocket>

// WebSocket client whose binary messages travel compressed; what arrives comes up as received.
class WebSocket : public QWebSocket
{
    Q_OBJECT
    Q_PROPERTY(int maxMessageSize READ maxMessageSize WRITE setMaxMessageSize)

public:
    Q_INVOKABLE explicit WebSocket(QObject *parent = nullptr);

    // Bound on an incoming message and on the payload it unpacks to, in bytes.
    int maxMessageSize() const { return m_maxMessageSize; }
    void setMaxMessageSize(int size);

signals:
    void received(QByteArray data);

public slots:
    // These take the names of QWebSocket's own calls, so every binary message sent through this class is compressed.
    qint64 sendTextMessage(QString message);
    qint64 sendBinaryMessage(QByteArray data);
    void logError(QAbstractSocket::SocketError error);
    void textReceived(QString message);
    void dataReceived(QByteArray data);

private:
    int m_maxMessageSize = WebSocketPayload::DefaultMaxSize;
};
