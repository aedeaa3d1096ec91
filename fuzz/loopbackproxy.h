#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

// An HTTP peer on loopback that is also the process's HTTP proxy, so that every request, whatever address a reply
// makes of it, reaches this peer and nothing else. It keeps each request's address and whether it carried a body,
// and answers with what `answer` gives for the request's index (counted from 0 since the last clear()).
class LoopbackProxy : public QObject
{
public:
    LoopbackProxy()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray origin() const { return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()); }
    QByteArray hostAndPort() const { return "127.0.0.1:" + QByteArray::number(m_server.serverPort()); }

    void clear()
    {
        asked.clear();
        posted.clear();
    }

    std::function<QByteArray(int request)> answer;
    QList<QUrl> asked;
    // Per request, whether it was a post or carried a body.
    QList<bool> posted;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            static const QRegularExpression length(QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch found = length.match(QString::fromLatin1(head));
            const int bodySize = found.hasMatch() ? found.captured(1).toInt() : 0;
            if (buffer.size() < end + 4 + bodySize)
                return;
            buffer.remove(0, end + 4 + bodySize);
            // A request through the proxy names its whole address; one straight to loopback only its path.
            QUrl url(QString::fromLatin1(head.split(' ').value(1)));
            static const QRegularExpression host(QStringLiteral("\r\nhost:\\s*([^\r\n]*)"),
                                                 QRegularExpression::CaseInsensitiveOption);
            if (url.isRelative())
                url = QUrl(QStringLiteral("http://") + host.match(QString::fromLatin1(head)).captured(1) + url.path());
            asked.append(url);
            posted.append(head.startsWith("POST ") || bodySize > 0);
            socket->write(answer ? answer(asked.size() - 1) : QByteArray());
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// The program's settings for the rest of the run: a file with this text, named by KASA_CONFIG.
inline void useConfig(const QByteArray &text)
{
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("kasa.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    qputenv("KASA_CONFIG", config.toLocal8Bit());
}
