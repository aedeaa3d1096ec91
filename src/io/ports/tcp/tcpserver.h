#pragma once

#include "acceptlist.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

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

public:
    Q_INVOKABLE explicit TcpServer(QObject *parent = nullptr);

    QString acceptList() const;
    int socketCount() const { return m_sockets.size(); }
    // Bytes a client may have waiting to be sent; a write past it drops that client (one that does not read).
    int maxPendingBytes() const { return m_maxPendingBytes; }
    void setMaxPendingBytes(int bytes) { m_maxPendingBytes = qMax(0, bytes); }
    static constexpr int DefaultMaxPendingBytes = 16 * 1024 * 1024;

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
    int getPort();
    void setPort(int port);
    void processConnections();
    void socketDisconnect();
    void setAcceptList(QString acceptList);
    virtual void socketReadyRead();
    virtual void addSocket(QTcpSocket *s);
    virtual void removeSocket(QTcpSocket *s);

protected:
    QList<QTcpSocket *> m_sockets;
    AcceptList m_acceptList;

private:
    // False when the client was dropped for not reading.
    bool writeToSocket(QTcpSocket *s, const QByteArray &data);

    int m_maxPendingBytes = DefaultMaxPendingBytes;
    // Client numbers are never reused, so a late answer cannot reach a newer client.
    QHash<QTcpSocket *, qulonglong> m_clientIds;
    qulonglong m_nextClientId = 1;
};
