#pragma once

#include "io/ports/tcp/acceptlist.h"
#include "io/ports/tcp/clientroster.h"
#include "websocketpayload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QWebSocketServer>

class AcceptRetry;
class QTimer;
class QWebSocket;

// WebSocket server: accepts clients (optionally only listed addresses), unpacks their compressed binary
// messages into received, and sends every write compressed to all clients.
class WebSocketServer : public QWebSocketServer
{
    Q_OBJECT
    Q_PROPERTY(int port READ getPort WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString acceptList READ acceptList WRITE setAcceptList NOTIFY acceptListChanged)
    Q_PROPERTY(int socketCount READ socketCount)
    Q_PROPERTY(int maxMessageSize READ maxMessageSize WRITE setMaxMessageSize)
    Q_PROPERTY(int maxPendingBytes READ maxPendingBytes WRITE setMaxPendingBytes)
    Q_PROPERTY(int maxTotalPendingBytes READ maxTotalPendingBytes WRITE setMaxTotalPendingBytes)
    Q_PROPERTY(int maxConnections READ maxConnections WRITE setMaxConnections)
    Q_PROPERTY(int idleTimeout READ idleTimeout WRITE setIdleTimeout)

public:
    Q_INVOKABLE explicit WebSocketServer(QObject *parent = nullptr);
    // Clients are not children of the server: they are closed and freed here.
    ~WebSocketServer() override;

    QString acceptList() const;
    int socketCount() const { return m_sockets.size(); }
    // Bound on an incoming message and on the payload it unpacks to, in bytes; applies to clients already in.
    int maxMessageSize() const { return m_maxMessageSize; }
    void setMaxMessageSize(int size);
    // Bytes a client may have waiting to be sent; a write past it drops that client (one that does not read).
    int maxPendingBytes() const { return m_maxPendingBytes; }
    void setMaxPendingBytes(int bytes) { m_maxPendingBytes = qMax(0, bytes); }
    // Every answer goes to every client, so this is kept small.
    static constexpr int DefaultMaxPendingBytes = 1024 * 1024;
    // Bytes all clients together may have waiting; past it the client with the most waiting is dropped.
    int maxTotalPendingBytes() const { return m_maxTotalPendingBytes; }
    void setMaxTotalPendingBytes(int bytes) { m_maxTotalPendingBytes = qMax(0, bytes); }
    static constexpr int DefaultMaxTotalPendingBytes = 16 * 1024 * 1024;
    // Clients held at once; a new client past it takes the place of the client idle longest (no message and no
    // answer to a ping for the longest time) among those that have not yet sent a message in the payload form:
    // every client here has completed its handshake, so only a request proves it speaks the protocol. Below 1
    // counts as 1.
    int maxConnections() const { return m_roster.maxConnections(); }
    void setMaxConnections(int count) { m_roster.setMaxConnections(count); }
    static constexpr int DefaultMaxConnections = ClientRoster<QWebSocket>::DefaultMaxConnections;
    // Milliseconds a client may stay without a message or an answer to a ping before it is disconnected; 0:
    // never. A client quiet for half of it is pinged, so a client that only listens stays.
    int idleTimeout() const { return m_roster.idleTimeout(); }
    void setIdleTimeout(int ms) { m_roster.setIdleTimeout(ms, m_idleTimer); }
    static constexpr int DefaultIdleTimeout = ClientRoster<QWebSocket>::DefaultIdleTimeout;

signals:
    void portChanged(int port);
    void sent(QByteArray data);
    void received(QByteArray data);
    void acceptListChanged(QString acceptList);

public slots:
    void read(QByteArray data);
    void write(QByteArray data);
    int getPort();
    void setPort(int port);
    void processConnections();
    void socketDisconnect();
    void setAcceptList(QString acceptList);
    virtual void addSocket(QWebSocket *s);
    virtual void removeSocket(QWebSocket *s);

protected:
    QList<QWebSocket *> m_sockets;
    AcceptList m_acceptList;

private:
    void applyLimits(QWebSocket *s) const;
    void acceptFailed();
    void checkIdle();
    void drop(QWebSocket *s);
    void boundTotalPending();

    // Before the timers, so that it goes last and writes its counts.
    LogThrottle m_logThrottle;
    AcceptRetry *m_acceptRetry = nullptr;
    QTimer *m_idleTimer = nullptr;
    ClientRoster<QWebSocket> m_roster;

    int m_maxMessageSize = WebSocketPayload::DefaultMaxSize;
    int m_maxPendingBytes = DefaultMaxPendingBytes;
    int m_maxTotalPendingBytes = DefaultMaxTotalPendingBytes;
    // Bytes sent to each client that its connection has not written out yet.
    QHash<QWebSocket *, qint64> m_pending;
};
