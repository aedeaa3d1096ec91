#pragma once

#include "acceptlist.h"
#include "clientroster.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTcpServer>

class AcceptRetry;
class QTcpSocket;
class QTimer;

// TCP listening port: accepts clients (optionally only listed addresses), passes up what any client
// sends and writes every downward block to all clients. Each chunk is also passed up with the number of the
// client that sent it (receivedFrom), so that an answer can go to that client alone (writeTo).
class TcpServer : public QTcpServer
{
    Q_OBJECT
    Q_PROPERTY(int port READ getPort WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString acceptList READ acceptList WRITE setAcceptList NOTIFY acceptListChanged)
    Q_PROPERTY(int socketCount READ socketCount)
    Q_PROPERTY(int maxPendingBytes READ maxPendingBytes WRITE setMaxPendingBytes)
    Q_PROPERTY(int maxTotalPendingBytes READ maxTotalPendingBytes WRITE setMaxTotalPendingBytes)
    Q_PROPERTY(int maxConnections READ maxConnections WRITE setMaxConnections)
    Q_PROPERTY(int idleTimeout READ idleTimeout WRITE setIdleTimeout)

public:
    Q_INVOKABLE explicit TcpServer(QObject *parent = nullptr);

    QString acceptList() const;
    int socketCount() const { return m_sockets.size(); }
    // Bytes a client may have waiting to be sent; a write past it drops that client (one that does not read).
    // Every answer may go to every client, so this is kept small.
    int maxPendingBytes() const { return m_maxPendingBytes; }
    void setMaxPendingBytes(int bytes) { m_maxPendingBytes = qMax(0, bytes); }
    static constexpr int DefaultMaxPendingBytes = 1024 * 1024;
    // Bytes all clients together may have waiting; past it the client with the most waiting is dropped.
    int maxTotalPendingBytes() const { return m_maxTotalPendingBytes; }
    void setMaxTotalPendingBytes(int bytes) { m_maxTotalPendingBytes = qMax(0, bytes); }
    static constexpr int DefaultMaxTotalPendingBytes = 16 * 1024 * 1024;
    // Clients held at once; a new client past it takes the place of the client idle longest among those that have
    // not completed a request (markProven), so that a crowd of silent connections neither locks everyone else out
    // nor puts out the clients that speak the protocol. Below 1 counts as 1.
    int maxConnections() const { return m_roster.maxConnections(); }
    void setMaxConnections(int count) { m_roster.setMaxConnections(count); }
    static constexpr int DefaultMaxConnections = ClientRoster<QTcpSocket>::DefaultMaxConnections;
    // Milliseconds a client may stay without activity before it is disconnected; 0: never. Peers admitted by a
    // non-empty accept list are known devices and programs that may stay quiet for hours: they are exempt.
    int idleTimeout() const { return m_roster.idleTimeout(); }
    void setIdleTimeout(int ms) { m_roster.setIdleTimeout(ms, m_idleTimer); }
    static constexpr int DefaultIdleTimeout = ClientRoster<QTcpSocket>::DefaultIdleTimeout;

signals:
    void portChanged(int port);
    void sent(QByteArray data);
    void received(QByteArray data);
    void receivedFrom(QByteArray data, qulonglong client);
    void acceptListChanged(QString acceptList);

public slots:
    void read(QByteArray data);
    void write(QByteArray data);
    // Writes to the one client numbered by receivedFrom; a client that has left gets nothing (logged).
    void writeTo(QByteArray data, qulonglong client);
    // The client numbered by receivedFrom has completed a request of the protocol above: when the server is full
    // it keeps its place while clients that have not remain.
    void markProven(qulonglong client);
    int getPort();
    void setPort(int port);
    void processConnections();
    void socketDisconnect();
    void setAcceptList(QString acceptList);
    virtual void socketReadyRead();
    virtual void addSocket(QTcpSocket *s);
    virtual void removeSocket(QTcpSocket *s);

protected:
    // The idle time-out of the client counts from now. Every client is active when accepted; the plain server
    // takes every chunk a client sends as activity, a subclass decides for itself.
    void markActive(QTcpSocket *s);
    // The client has completed a request (see markProven(qulonglong)).
    void markProven(QTcpSocket *s);
    // Disconnects a client at once and forgets it (through removeSocket).
    void dropSocket(QTcpSocket *s);
    // Whether peers admitted by a non-empty accept list are exempt from the idle time-out (the default); a
    // server whose clients must finish a request within it turns this off.
    void setListedClientsStay(bool stay) { m_listedClientsStay = stay; }
    // Lines a crowd of clients can cause go through it, counted rather than written one by one.
    LogThrottle &logThrottle() { return m_logThrottle; }

    QList<QTcpSocket *> m_sockets;
    AcceptList m_acceptList;

private:
    void dropIdle();
    void acceptFailed(QAbstractSocket::SocketError error);

    // Before the timers and sockets, so that it goes last and writes its counts.
    LogThrottle m_logThrottle;
    QTimer *m_idleTimer = nullptr;
    AcceptRetry *m_acceptRetry = nullptr;
    ClientRoster<QTcpSocket> m_roster;
    QSet<QTcpSocket *> m_staying;
    bool m_listedClientsStay = true;
    // False when the client was dropped for not reading.
    bool writeToSocket(QTcpSocket *s, const QByteArray &data);
    // The client numbered by receivedFrom, or null once it has left.
    QTcpSocket *socketOf(qulonglong client) const;
    // Drops the clients with the most waiting while all together hold more than the total bound.
    void boundTotalPending();

    int m_maxPendingBytes = DefaultMaxPendingBytes;
    int m_maxTotalPendingBytes = DefaultMaxTotalPendingBytes;
    // Client numbers are never reused, so a late answer cannot reach a newer client.
    QHash<QTcpSocket *, qulonglong> m_clientIds;
    qulonglong m_nextClientId = 1;
};
