#include "httpserver.h"
#include "network/networklog.h"

#include <QTcpSocket>

HttpServer::HttpServer(QObject *parent)
    : TcpServer(parent)
{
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
        reader = m_readers.insert(socket, HttpRequestReader(objectName()));
        connect(socket, &QObject::destroyed, this, [this, socket] { m_readers.remove(socket); });
    }
    const QList<QByteArray> bodies = reader->feed(socket->readAll());
    for (const QByteArray &body : bodies)
        read(body);
}
