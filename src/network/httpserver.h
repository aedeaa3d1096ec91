#pragma once

#include "io/ports/tcp/tcpserver.h"
#include "network/httprequestreader.h"

#include <QHash>

class QTcpSocket;

// TCP server that takes HTTP requests from its clients and passes the body of each up as one received block.
// A client that completes no request within the idle time-out is disconnected, and the unfinished requests of
// all clients together hold at most maxHeldBytes: past it the client holding the most is disconnected. A client
// that has completed a request keeps its place when the server is full; one whose request has an invalid
// Content-Length is answered 400 and disconnected.
class HttpServer : public TcpServer
{
    Q_OBJECT
    Q_PROPERTY(int maxHeldBytes READ maxHeldBytes WRITE setMaxHeldBytes)
    Q_PROPERTY(int heldBytes READ heldBytes)

public:
    Q_INVOKABLE explicit HttpServer(QObject *parent = nullptr);

    static constexpr int DefaultIdleTimeout = 120 * 1000;
    static constexpr int DefaultMaxHeldBytes = 64 * 1024 * 1024;
    int maxHeldBytes() const { return m_maxHeldBytes; }
    void setMaxHeldBytes(int bytes) { m_maxHeldBytes = qMax(0, bytes); }
    // Bytes of unfinished requests the server holds for all its clients.
    int heldBytes() const { return int(m_heldBytes); }

public slots:
    void socketReadyRead() override;
    void removeSocket(QTcpSocket *s) override;

private:
    void forget(QTcpSocket *s);
    void dropGreediest();
    // Answers 400 and closes the connection.
    void refuse(QTcpSocket *socket);

    // Each connection keeps its own request state, so clients sending at once stay apart.
    QHash<QTcpSocket *, HttpRequestReader> m_readers;
    qint64 m_heldBytes = 0;
    int m_maxHeldBytes = DefaultMaxHeldBytes;
};
