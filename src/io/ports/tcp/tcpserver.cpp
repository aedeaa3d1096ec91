#include "tcpserver.h"
#include "io/iolog.h"

#include "listenport.h"

#include <QDebug>
#include <QTcpSocket>

TcpServer::TcpServer(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &TcpServer::processConnections);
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
    const qint64 pending = s->bytesToWrite();
    // One block always goes out to a client that has caught up, whatever its size.
    if (pending > 0 && pending + data.size() > m_maxPendingBytes) {
        qCWarning(lcIo) << objectName() << "Client" << s->peerAddress().toString() << "does not read," << pending
                        << "bytes pending, disconnected";
        s->disconnect(this);
        s->abort();
        removeSocket(s);
        return false;
    }
    s->write(data);
    s->flush();
    return true;
}

void TcpServer::write(QByteArray data)
{
    const QList<QTcpSocket *> sockets = m_sockets;
    for (QTcpSocket *s : sockets)
        writeToSocket(s, data);
    emit sent(data);
}

void TcpServer::writeTo(QByteArray data, qulonglong client)
{
    QTcpSocket *target = nullptr;
    for (auto it = m_clientIds.constBegin(); it != m_clientIds.constEnd(); ++it) {
        if (it.value() == client) {
            target = it.key();
            break;
        }
    }
    if (!target) {
        qCWarning(lcIo) << objectName() << "Client" << client << "is gone, answer of" << data.size() << "bytes dropped";
        return;
    }
    if (writeToSocket(target, data))
        emit sent(data);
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
    m_acceptList.takePending(*this, [this](QTcpSocket *s) {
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
    const QByteArray data = s->readAll();
    read(data);
    const auto id = m_clientIds.constFind(s);
    if (id != m_clientIds.constEnd())
        emit receivedFrom(data, id.value());
}

void TcpServer::addSocket(QTcpSocket *s)
{
    qCDebug(lcIo) << objectName() << "Socket connected " << s->peerAddress().toString();
    m_sockets.append(s);
    m_clientIds.insert(s, m_nextClientId++);
}

void TcpServer::removeSocket(QTcpSocket *s)
{
    qCDebug(lcIo) << objectName() << "Socket disconnected " << s->peerAddress().toString();
    m_sockets.removeAll(s);
    m_clientIds.remove(s);
    s->deleteLater();
}
