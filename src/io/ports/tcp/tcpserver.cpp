/*
 * Keeps accepted sockets in step with a number, an activity record and a possible idle exemption
 * for each client. processConnections makes room, wires the signals and calls addSocket; incoming
 * chunks then go from socketReadyRead through read to received and receivedFrom. A client leaves
 * through removeSocket, whether its peer went (socketDisconnect) or the server cut it off
 * (dropSocket), so its records are cleared together. Outgoing blocks meet the bound per client
 * first, the bound over all clients afterwards.
 */
#include "tcpserver.h"
#include "io/iolog.h"

#include "acceptretry.h"
#include "listenport.h"

#include "core/clock.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

TcpServer::TcpServer(QObject *parent)
    : QTcpServer(parent)
    , m_idleTimer(new QTimer(this))
    , m_acceptRetry(new AcceptRetry(this, [this] {
        if (isListening())
            resumeAccepting();
    }))
{
    connect(this, &QTcpServer::newConnection, this, &TcpServer::processConnections);
    connect(m_idleTimer, &QTimer::timeout, this, &TcpServer::dropIdle);
    connect(this, &QTcpServer::acceptError, this, &TcpServer::acceptFailed);
    // Needs m_idleTimer to exist: a quarter of 120000 ms is 30000, capped to a check every 1000
    // ms.
    setIdleTimeout(DefaultIdleTimeout);
}

void TcpServer::markActive(QTcpSocket *s)
{
    m_roster.markActive(s);
}

void TcpServer::markProven(QTcpSocket *s)
{
    m_roster.markProven(s);
}

void TcpServer::markProven(qulonglong client)
{
    if (QTcpSocket *s = socketOf(client))
        m_roster.markProven(s);
}

QTcpSocket *TcpServer::socketOf(qulonglong client) const
{
    for (auto it = m_clientIds.constBegin(); it != m_clientIds.constEnd(); ++it) {
        if (it.value() == client)
            return it.key();
    }
    return nullptr;
}

void TcpServer::dropSocket(QTcpSocket *s)
{
    // Cut first, or the disconnected signal from abort() would run socketDisconnect and remove the
    // client twice.
    s->disconnect(this);
    s->abort();
    removeSocket(s);
}

void TcpServer::dropIdle()
{
    m_roster.dropIdle(
        objectName(), [this](QTcpSocket *s) { return m_staying.contains(s); }, [](QTcpSocket *) {},
        [this](QTcpSocket *s) { dropSocket(s); });
}

void TcpServer::acceptFailed(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
    m_acceptRetry->failed(errorString());
}

QString TcpServer::acceptList() const
{
    return m_acceptList.text();
}

void TcpServer::read(QByteArray data)
{
    emit received(data);
}

bool TcpServer::writeToSocket(QTcpSocket *s, const QByteArray &data)
{
    // With the default bound of 1048576, 1000000 bytes pending and a block of 100000 make 1100000,
    // so the client is dropped unwritten.
    const qint64 pending = s->bytesToWrite();
    // One block always goes out to a client that has caught up, whatever its size.
    if (pending > 0 && pending + data.size() > m_maxPendingBytes) {
        m_logThrottle.log(QtWarningMsg, lcIo(), QStringLiteral("does not read"),
                          LogThrottle::text(objectName(), "Client", s->peerAddress().toString(), "does not read,",
                                            pending, "bytes pending, disconnected"));
        dropSocket(s);
        return false;
    }
    s->write(data);
    s->flush();
    return true;
}

void TcpServer::boundTotalPending()
{
    m_roster.boundTotalPending(
        m_sockets, m_maxTotalPendingBytes, objectName(), m_logThrottle, [](QTcpSocket *s) { return s->bytesToWrite(); },
        [this](QTcpSocket *s) { dropSocket(s); });
}

void TcpServer::write(QByteArray data)
{
    // A copy, because dropSocket shortens m_sockets during the loop; deleteLater keeps the copied
    // pointers valid until control returns to the event loop.
    const QList<QTcpSocket *> sockets = m_sockets;
    for (QTcpSocket *s : sockets)
        writeToSocket(s, data);
    boundTotalPending();
    emit sent(data);
}

void TcpServer::writeTo(QByteArray data, qulonglong client)
{
    QTcpSocket *target = socketOf(client);
    if (!target) {
        qCWarning(lcIo) << objectName() << "Client" << client << "is gone, answer of" << data.size() << "bytes dropped";
        return;
    }
    if (writeToSocket(target, data)) {
        boundTotalPending();
        emit sent(data);
    }
}

int TcpServer::getPort()
{
    return isListening() ? serverPort() : 0;
}

void TcpServer::setPort(int port)
{
    if (listenOnPort(*this, port))
        emit portChanged(getPort());
}

void TcpServer::processConnections()
{
    m_acceptRetry->accepted();
    m_acceptList.takePending(*this, m_logThrottle, [this](QTcpSocket *s) {
        // Runs before addSocket, so the cap still holds once the newcomer is counted and the
        // newcomer cannot be the one chosen to go.
        m_roster.makeRoom(m_sockets, objectName(), m_logThrottle, [this](QTcpSocket *idlest) { dropSocket(idlest); });
        // Known peers may stay quiet; taken now, as the list may change while they stay.
        if (m_listedClientsStay && !m_acceptList.isEmpty())
            m_staying.insert(s);
        // By name, so that a subclass's own socketReadyRead is the one reached.
        connect(s, SIGNAL(readyRead()), this, SLOT(socketReadyRead()));
        connect(s, SIGNAL(disconnected()), this, SLOT(socketDisconnect()));
        addSocket(s);
    });
}

void TcpServer::socketDisconnect()
{
    auto *s = qobject_cast<QTcpSocket *>(sender());
    if (!s) {
        qCWarning(lcIo) << "Disconnected socket not found";
        return;
    }
    removeSocket(s);
}

void TcpServer::setAcceptList(QString acceptList)
{
    if (m_acceptList.setText(acceptList))
        emit acceptListChanged(this->acceptList());
}

void TcpServer::socketReadyRead()
{
    auto *s = qobject_cast<QTcpSocket *>(sender());
    if (!s) {
        qCWarning(lcIo) << "ERROR Y";
        return;
    }
    // Marked before read(), since a receiver may drop this client; marking it afterwards would
    // create a roster entry for a socket about to be deleted.
    markActive(s);
    const QByteArray data = s->readAll();
    read(data);
    // Looked up only now: if a receiver has dropped the client, its number is gone and
    // receivedFrom is not emitted.
    const auto id = m_clientIds.constFind(s);
    if (id != m_clientIds.constEnd())
        emit receivedFrom(data, id.value());
}

void TcpServer::addSocket(QTcpSocket *s)
{
    if (LogThrottle::enabled(QtDebugMsg, lcIo()))
        m_logThrottle.log(QtDebugMsg, lcIo(), QStringLiteral("connected"),
                          LogThrottle::text(objectName(), "Socket connected ", s->peerAddress().toString()));
    m_sockets.append(s);
    m_clientIds.insert(s, m_nextClientId++);
    // Creates the roster entry, without which markProven has no effect and the idle check would
    // not see the client.
    markActive(s);
}

void TcpServer::removeSocket(QTcpSocket *s)
{
    if (LogThrottle::enabled(QtDebugMsg, lcIo()))
        m_logThrottle.log(QtDebugMsg, lcIo(), QStringLiteral("disconnected"),
                          LogThrottle::text(objectName(), "Socket disconnected ", s->peerAddress().toString()));
    m_sockets.removeAll(s);
    m_clientIds.remove(s);
    m_staying.remove(s);
    // Comes after the removal because the roster wants the number left: at a cap of 500, 250 left
    // re-arm the warning.
    m_roster.forget(s, m_sockets.size());
    // Deferred, as this can run inside a signal of the socket itself.
    s->deleteLater();
}
