/*
 * Sends each payload to all connected WebSocket clients as one encoded message, and turns the
 * binary messages they send into received. Pending connections are taken through m_acceptList;
 * each one taken gets its size limits and signal connections before it joins m_sockets. From then
 * on m_sockets, m_pending and m_roster carry its state together, and removeSocket clears all
 * three. A client leaves through its own disconnected signal or through drop, which the idle
 * check, both pending bounds and the connection limit use.
 */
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
                                        // The callback may run once the server no longer listens,
                                        // and then there is nothing to resume.
                                        if (isListening())
                                            resumeAccepting();
                                    }))
    , m_idleTimer(new QTimer(this))
{
    connect(m_idleTimer, &QTimer::timeout, this, &WebSocketServer::checkIdle);
    // Hands the default to the roster together with m_idleTimer, so the timer must exist by now;
    // the initializer list sees to that.
    setIdleTimeout(DefaultIdleTimeout);
    connect(this, &QWebSocketServer::newConnection, this, &WebSocketServer::processConnections);
    connect(this, &QWebSocketServer::acceptError, this, &WebSocketServer::acceptFailed);
}

void WebSocketServer::checkIdle()
{
    // A client quiet for half the time-out is pinged, so a client that only listens stays.
    m_roster.dropIdle(
        objectName(), [](QWebSocket *) { return false; }, [](QWebSocket *s) { s->ping(); },
        [this](QWebSocket *s) { drop(s); });
}

void WebSocketServer::drop(QWebSocket *s)
{
    // Our slots go first: otherwise a disconnected signal raised by abort would reach
    // socketDisconnect and remove the client a second time.
    s->disconnect(this);
    s->abort();
    removeSocket(s);
}

void WebSocketServer::acceptFailed()
{
    m_acceptRetry->failed(errorString());
}

WebSocketServer::~WebSocketServer()
{
    // Works on a copy with m_sockets already empty, so nothing that runs during the closing sees a
    // client that is on its way out.
    const QList<QWebSocket *> sockets = m_sockets;
    m_sockets.clear();
    for (QWebSocket *s : sockets) {
        // Without this a disconnected signal raised by close would call slots of a server that is
        // being destroyed.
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
    // A negative size would become a huge limit when applyLimits casts it to quint64, so it is
    // raised to 0.
    m_maxMessageSize = qMax(0, size);
    for (QWebSocket *s : qAsConst(m_sockets))
        applyLimits(s);
}

// Runs as a slot of the client's binaryMessageReceived, which is how sender() finds the client; on
// a direct call sender() is null and no client is marked.
void WebSocketServer::read(QByteArray data)
{
    WebSocketPayload::Status status;
    const QByteArray payload = WebSocketPayload::decode(data, m_maxMessageSize, &status);
    if (status != WebSocketPayload::Ok) {
        m_logThrottle.log(QtWarningMsg, lcIo(), QStringLiteral("refused message"),
                          LogThrottle::text(objectName(), "Binary message refused,",
                                            WebSocketPayload::statusText(status), ", length", data.size()));
    } else if (auto *s = qobject_cast<QWebSocket *>(sender())) {
        // A message in the payload form is a request of the protocol: the client keeps its place in a crowd.
        m_roster.markProven(s);
    }
    // Reached for a refused message too, with the empty payload decode returns for it, so
    // receivers must expect empty data.
    emit received(payload);
}

void WebSocketServer::write(QByteArray data)
{
    const QByteArray message = WebSocketPayload::encode(data);
    // A copy, as drop takes clients out of m_sockets while the loop runs.
    const QList<QWebSocket *> sockets = m_sockets;
    for (QWebSocket *s : sockets) {
        // With the default bound of 1048576 bytes, a client with 1000000 pending is dropped by a
        // message of 100000, while one with 0 pending gets it.
        const qint64 pending = m_pending.value(s);
        // One message always goes out to a client that has caught up, whatever its size.
        if (pending > 0 && pending + message.size() > m_maxPendingBytes) {
            m_logThrottle.log(QtWarningMsg, lcIo(), QStringLiteral("does not read"),
                              LogThrottle::text(objectName(), "Client", s->peerAddress().toString(), "does not read,",
                                                pending, "bytes pending, disconnected"));
            drop(s);
            continue;
        }
        const qint64 count = s->sendBinaryMessage(message);
        if (count > 0)
            m_pending[s] += count;
        if (count != message.size())
            qCCritical(lcIo) << objectName() << "Sent " << count << " of " << message.size();
    }
    // Checked after the loop, when the new message is already counted for every client that took
    // it.
    boundTotalPending();
    // Carries the encoded message, not the payload, and is emitted once however many clients there
    // are, even none.
    emit sent(message);
}

void WebSocketServer::boundTotalPending()
{
    // The roster reads the counts through the first callback and drops through the second, so
    // m_sockets and m_pending stay in step.
    m_roster.boundTotalPending(
        m_sockets, m_maxTotalPendingBytes, objectName(), m_logThrottle,
        [this](QWebSocket *s) { return m_pending.value(s); }, [this](QWebSocket *s) { drop(s); });
}

int WebSocketServer::getPort()
{
    return isListening() ? serverPort() : 0;
}

void WebSocketServer::setPort(int port)
{
    // The signal carries the port read back from the server, not the argument.
    if (listenOnPort(*this, port))
        emit portChanged(getPort());
}

void WebSocketServer::processConnections()
{
    m_acceptRetry->accepted();
    m_acceptList.takePending(*this, m_logThrottle, [this](QWebSocket *s) {
        // Done before s joins m_sockets, so the newcomer is not among the clients that may have to
        // leave.
        m_roster.makeRoom(m_sockets, objectName(), m_logThrottle, [this](QWebSocket *idlest) { drop(idlest); });
        applyLimits(s);
        connect(s, &QWebSocket::binaryMessageReceived, this, &WebSocketServer::read);
        // A whole message or an answer to a ping; a message still arriving is not yet activity.
        connect(s, &QWebSocket::binaryMessageReceived, this, [this, s] { m_roster.markActive(s); });
        connect(s, &QWebSocket::textMessageReceived, this, [this, s] { m_roster.markActive(s); });
        connect(s, &QWebSocket::pong, this, [this, s] { m_roster.markActive(s); });
        connect(s, &QWebSocket::disconnected, this, &WebSocketServer::socketDisconnect);
        // Counts frame headers too, so the pending count errs low by a few bytes per frame.
        connect(s, &QWebSocket::bytesWritten, this, [this, s](qint64 bytes) {
            auto it = m_pending.find(s);
            // Looked up with find so that a client without a count gets no entry. The floor of 0
            // absorbs the headers: 1000 bytes counted and 1004 written give 0, not -4.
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
    if (LogThrottle::enabled(QtDebugMsg, lcIo()))
        m_logThrottle.log(QtDebugMsg, lcIo(), QStringLiteral("connected"),
                          LogThrottle::text(objectName(), "QWebSocket connected ", s->peerAddress().toString()));
    m_sockets.append(s);
    m_roster.markActive(s);
}

void WebSocketServer::removeSocket(QWebSocket *s)
{
    if (LogThrottle::enabled(QtDebugMsg, lcIo()))
        m_logThrottle.log(QtDebugMsg, lcIo(), QStringLiteral("disconnected"),
                          LogThrottle::text(objectName(), "QWebSocket disconnected ", s->peerAddress().toString()));
    // The client must leave the list before forget is given the list's size. Its pending count
    // goes too, as a later socket at the same address in memory would inherit it.
    m_sockets.removeAll(s);
    m_pending.remove(s);
    m_roster.forget(s, m_sockets.size());
    // Deferred, because this can run inside the socket's own disconnected signal.
    s->deleteLater();
}

void WebSocketServer::applyLimits(QWebSocket *s) const
{
    // These limits bound the packed message as it arrives; read bounds the unpacked payload
    // through decode.
    s->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageSize));
    s->setMaxAllowedIncomingFrameSize(quint64(m_maxMessageSize));
}
