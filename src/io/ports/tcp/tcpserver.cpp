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

void TcpServer::write(QByteArray data)
{
    const QList<QTcpSocket *> sockets = m_sockets;
    for (QTcpSocket *s : sockets) {
        const qint64 pending = s->bytesToWrite();
        // One block always goes out to a client that has caught up, whatever its size.
        if (pending > 0 && pending + data.size() > m_maxPendingBytes) {
            qCWarning(lcIo) << objectName() << "Client" << s->peerAddress().toString() << "does not read," << pending
                            << "bytes pending, disconnected";
            s->disconnect(this);
            s->abort();
            removeSocket(s);
            continue;
        }
        s->write(data);
        s->flush();
    }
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
    read(s->readAll());
}

void TcpServer::addSocket(QTcpSocket *s)
{
    qCDebug(lcIo) << objectName() << "Socket connected " << s->peerAddress().toString();
    m_sockets.append(s);
}

void TcpServer::removeSocket(QTcpSocket *s)
{
    qCDebug(lcIo) << objectName() << "Socket disconnected " << s->peerAddress().toString();
    m_sockets.removeAll(s);
    s->deleteLater();
}
