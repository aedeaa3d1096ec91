#include "websocketserver.h"
#include "io/iolog.h"

#include "io/ports/tcp/acceptretry.h"
#include "io/ports/tcp/listenport.h"

#include "core/clock.h"

#include <QDebug>
#include <QTimer>
#include <QWebSocket>

WebSocketServer::WebSocketServer(QObject *parent)
    : QWebSocketServer(QStringLiteral("WebSocketServer"), QWebSocketServer::NonSecureMode, parent)
    , m_acceptRetry(new AcceptRetry(this,
                                    [this] {
                                        if (isListening())
                                            resumeAccepting();
                                    }))
    , m_idleTimer(new QTimer(this))
{
    connect(m_idleTimer, &QTimer::timeout, this, &WebSocketServer::checkIdle);
    setIdleTimeout(DefaultIdleTimeout);
    connect(this, &QWebSocketServer::newConnection, this, &WebSocketServer::processConnections);
    connect(this, &QWebSocketServer::acceptError, this, &WebSocketServer::acceptFailed);
}

void WebSocketServer::setIdleTimeout(int ms)
{
    m_idleTimeout = qMax(0, ms);
    if (m_idleTimeout == 0) {
        m_idleTimer->stop();
        return;
    }
    // Checked a few times within each time-out, at least once a second.
    m_idleTimer->start(qBound(10, m_idleTimeout / 4, 1000));
}

void WebSocketServer::markActive(QWebSocket *s)
{
    m_activity.insert(s, Activity { Clock::elapsed(), false });
}

void WebSocketServer::checkIdle()
{
    const qint64 now = Clock::elapsed();
    QList<QWebSocket *> idle;
    for (auto it = m_activity.begin(); it != m_activity.end(); ++it) {
        const qint64 quiet = now - it->last;
        if (quiet >= m_idleTimeout) {
            idle.append(it.key());
        } else if (quiet >= m_idleTimeout / 2 && !it->pinged) {
            it->pinged = true;
            it.key()->ping();
        }
    }
    if (idle.isEmpty())
        return;
    qCWarning(lcIo) << objectName() << idle.size() << "clients without activity for" << m_idleTimeout
                    << "ms, disconnected";
    for (QWebSocket *s : qAsConst(idle))
        drop(s);
}

void WebSocketServer::drop(QWebSocket *s)
{
    s->disconnect(this);
    s->abort();
    removeSocket(s);
}

void WebSocketServer::makeRoom()
{
    QWebSocket *idlest = m_sockets.first();
    qint64 since = m_activity.value(idlest).last;
    for (auto it = m_activity.constBegin(); it != m_activity.constEnd(); ++it) {
        if (it->last < since) {
            idlest = it.key();
            since = it->last;
        }
    }
    // Once while the server stays near its limit; a crowd that keeps coming does not flood the log.
    if (!m_full)
        qCWarning(lcIo) << objectName() << "Limit of" << m_maxConnections
                        << "clients reached, each new client takes the place of the client idle longest";
    qCDebug(lcIo) << objectName() << "Client" << idlest->peerAddress().toString() << "idle for"
                  << Clock::elapsed() - since << "ms disconnected for a new client";
    drop(idlest);
    m_full = true;
}

void WebSocketServer::acceptFailed()
{
    m_acceptRetry->failed(errorString());
}

WebSocketServer::~WebSocketServer()
{
    const QList<QWebSocket *> sockets = m_sockets;
    m_sockets.clear();
    for (QWebSocket *s : sockets) {
        s->disconnect(this);
        s->close(QWebSocketProtocol::CloseCodeGoingAway);
        // Later, as this may run inside one of the client's own signals.
        s->deleteLater();
    }
}

QString WebSocketServer::acceptList() const
{
    return m_acceptList.text();
}

void WebSocketServer::setMaxMessageSize(int size)
{
    m_maxMessageSize = qMax(0, size);
    for (QWebSocket *s : qAsConst(m_sockets))
        applyLimits(s);
}

void WebSocketServer::read(QByteArray data)
{
    WebSocketPayload::Status status;
    const QByteArray payload = WebSocketPayload::decode(data, m_maxMessageSize, &status);
    if (status != WebSocketPayload::Ok)
        qCWarning(lcIo) << objectName() << "Binary message refused," << WebSocketPayload::statusText(status)
                        << ", length" << data.size();
    emit received(payload);
}

void WebSocketServer::write(QByteArray data)
{
    const QByteArray message = WebSocketPayload::encode(data);
    const QList<QWebSocket *> sockets = m_sockets;
    for (QWebSocket *s : sockets) {
        const qint64 pending = m_pending.value(s);
        // One message always goes out to a client that has caught up, whatever its size.
        if (pending > 0 && pending + message.size() > m_maxPendingBytes) {
            qCWarning(lcIo) << objectName() << "Client" << s->peerAddress().toString() << "does not read," << pending
                            << "bytes pending, disconnected";
            drop(s);
            continue;
        }
        const qint64 count = s->sendBinaryMessage(message);
        if (count > 0)
            m_pending[s] += count;
        if (count != message.size())
            qCCritical(lcIo) << objectName() << "Sent " << count << " of " << message.size();
    }
    emit sent(message);
}

int WebSocketServer::getPort()
{
    return isListening() ? serverPort() : 0;
}

void WebSocketServer::setPort(int port)
{
    if (listenOnPort(*this, port))
        emit portChanged(getPort());
}

void WebSocketServer::processConnections()
{
    m_acceptRetry->accepted();
    m_acceptList.takePending(*this, [this](QWebSocket *s) {
        while (m_sockets.size() >= m_maxConnections && !m_sockets.isEmpty()) {
            const int before = m_sockets.size();
            makeRoom();
            if (m_sockets.size() >= before)
                break;
        }
        applyLimits(s);
        connect(s, &QWebSocket::binaryMessageReceived, this, &WebSocketServer::read);
        // A whole message or an answer to a ping; a message still arriving is not yet activity.
        connect(s, &QWebSocket::binaryMessageReceived, this, [this, s] { markActive(s); });
        connect(s, &QWebSocket::textMessageReceived, this, [this, s] { markActive(s); });
        connect(s, &QWebSocket::pong, this, [this, s] { markActive(s); });
        connect(s, &QWebSocket::disconnected, this, &WebSocketServer::socketDisconnect);
        // Counts frame headers too, so the pending count errs low by a few bytes per frame.
        connect(s, &QWebSocket::bytesWritten, this, [this, s](qint64 bytes) {
            auto it = m_pending.find(s);
            if (it != m_pending.end())
                it.value() = qMax<qint64>(0, it.value() - bytes);
        });
        addSocket(s);
    });
}

void WebSocketServer::socketDisconnect()
{
    auto *s = qobject_cast<QWebSocket *>(sender());
    if (!s) {
        qCWarning(lcIo) << "Disconnected websocket not found";
        return;
    }
    removeSocket(s);
}

void WebSocketServer::setAcceptList(QString acceptList)
{
    if (m_acceptList.setText(acceptList))
        emit acceptListChanged(this->acceptList());
}

void WebSocketServer::addSocket(QWebSocket *s)
{
    qCDebug(lcIo) << objectName() << "QWebSocket connected " << s->peerAddress().toString();
    m_sockets.append(s);
    markActive(s);
}

void WebSocketServer::removeSocket(QWebSocket *s)
{
    qCDebug(lcIo) << objectName() << "QWebSocket disconnected " << s->peerAddress().toString();
    m_sockets.removeAll(s);
    m_pending.remove(s);
    m_activity.remove(s);
    // Only a server that has emptied to half its limit warns again: clients that come and go at the limit
    // (answered and closed, say) do not each re-arm it.
    if (m_sockets.size() * 2 <= m_maxConnections)
        m_full = false;
    s->deleteLater();
}

void WebSocketServer::applyLimits(QWebSocket *s) const
{
    s->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageSize));
    s->setMaxAllowedIncomingFrameSize(quint64(m_maxMessageSize));
}
