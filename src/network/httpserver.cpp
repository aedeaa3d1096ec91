/*
 * Keeps one HttpRequestReader per connection: socketReadyRead() feeds it each packet and hands the
 * bodies it completes to read(). m_heldBytes must stay the sum of pendingBytes() over m_readers,
 * so a feed adds the difference it made, and a reader leaves the hash only through forget(), which
 * subtracts its share. When the sum passes the cap, dropGreediest() disconnects clients until it
 * fits.
 */
#include "httpserver.h"
#include "network/networklog.h"

#include <QTcpSocket>

HttpServer::HttpServer(QObject *parent)
    : TcpServer(parent)
{
    setIdleTimeout(DefaultIdleTimeout);
    // A listed address is no excuse for holding a connection without a request.
    setListedClientsStay(false);
}

void HttpServer::socketReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket) {
        qCWarning(lcNetwork) << "ERROR X";
        return;
    }
    auto reader = m_readers.find(socket);
    if (reader == m_readers.end()) {
        reader = m_readers.insert(socket, HttpRequestReader(objectName(), &logThrottle()));
        // Covers a socket destroyed without passing removeSocket(); a second forget() finds no
        // reader and changes nothing.
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    }
    const int before = reader->pendingBytes();
    const QList<QByteArray> bodies = reader->feed(socket->readAll());
    m_heldBytes += reader->pendingBytes() - before;
    // Only a finished request counts as activity: a client that trickles bytes still runs out of time.
    if (!bodies.isEmpty()) {
        markActive(socket);
        markProven(socket);
    }
    // Copied now, since dropGreediest() may erase this reader and leave the iterator invalid.
    const bool failed = reader->failed();
    if (m_heldBytes > m_maxHeldBytes)
        dropGreediest();
    for (const QByteArray &body : bodies)
        read(body);
    if (failed && m_readers.contains(socket))
        refuse(socket);
}

void HttpServer::refuse(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Closes once the answer is out; nothing more is read from it.
    socket->disconnectFromHost();
}

void HttpServer::removeSocket(QTcpSocket *s)
{
    forget(s);
    TcpServer::removeSocket(s);
}

void HttpServer::forget(QTcpSocket *s)
{
    const auto reader = m_readers.find(s);
    if (reader == m_readers.end())
        return;
    m_heldBytes -= reader->pendingBytes();
    m_readers.erase(reader);
}

void HttpServer::dropGreediest()
{
    while (m_heldBytes > m_maxHeldBytes && !m_readers.isEmpty()) {
        auto greediest = m_readers.begin();
        for (auto it = m_readers.begin(); it != m_readers.end(); ++it) {
            if (it->pendingBytes() > greediest->pendingBytes())
                greediest = it;
        }
        QTcpSocket *socket = greediest.key();
        qCWarning(lcNetwork) << objectName() << "Client" << socket->peerAddress().toString() << "holds"
                             << greediest->pendingBytes() << "bytes of an unfinished request, clients together over"
                             << m_maxHeldBytes << "bytes, disconnected";
        // Comes after the log line, which still needs the reader, and lowers the sum so the loop
        // can end: with 30, 20 and 16 MiB held against 64, dropping the 30 leaves 36.
        forget(socket);
        dropSocket(socket);
    }
}
