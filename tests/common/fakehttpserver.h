/*
 * Gathers the bytes of each loopback connection until a whole request is there, logs it and
 * answers with the reply chosen by its path. incomingConnection makes a plain or TLS socket and
 * wires its signals to readFrom, which parses, picks a reply and passes it to answer. A held reply
 * is parked with its socket until release() sends it. Everything is driven by Qt signals, so an
 * event loop has to run for requests to be read. Routes are looked up when a request is complete
 * and the certificate when a connection comes in, so both can change between requests.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

// Loopback HTTP/1.1 server for tests: answers on 127.0.0.1 only, with canned replies by path, and keeps
// every request it read. With a certificate and key it speaks TLS on the same port.
class FakeHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        // In order of arrival, names and values trimmed; a repeated header keeps one entry for
        // each time it was sent.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of the first header of that name (case-insensitive), empty when there is none.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            }
            return QByteArray();
        }
        // Tells a header sent with an empty value from one not sent at all, which header() cannot.
        bool hasHeader(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        }
        // "/a?b=1" gives "/a"; a target without a question mark is returned whole.
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    };

    // silent is tested before held, so a reply with both set is dropped and release() never finds
    // it.
    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool silent = false; // read the request, never answer
        bool held = false; // answered only by release()
    };

    explicit FakeHttpServer(QObject *parent = nullptr)
        : QTcpServer(parent)
    {
        // Port 0 lets the system pick a free port, so several servers can run side by side; url()
        // reads the chosen one back.
        listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    // Serves TLS with this certificate and key from the next connection on.
    void setTls(const QSslCertificate &certificate, const QSslKey &key)
    {
        // A non-null certificate is what switches both new connections and url() to TLS; sockets
        // already open stay as they are.
        m_certificate = certificate;
        m_key = key;
    }

    QString url(const QString &path = QStringLiteral("/"), const QString &host = QStringLiteral("127.0.0.1")) const
    {
        const QString scheme = m_certificate.isNull() ? QStringLiteral("http") : QStringLiteral("https");
        return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(serverPort()).arg(path);
    }

    // The reply to requests of the path (without query); other paths get 404.
    void route(const QByteArray &path, const Reply &reply) { m_routes.insert(path, reply); }
    void route(const QByteArray &path, int status, const QByteArray &body,
               const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        Reply reply;
        reply.status = status;
        reply.body = body;
        reply.headers = headers;
        m_routes.insert(path, reply);
    }
    // Computes the reply from the request, for the paths it is given for.
    void route(const QByteArray &path, std::function<Reply(const Request &)> handler)
    {
        // Handlers have a table of their own that readFrom asks first, so a handler hides a fixed
        // reply for the same path whichever was set last.
        m_handlers.insert(path, std::move(handler));
    }

    // Answers the held requests of the path, oldest first.
    void release(const QByteArray &path)
    {
        // The index moves on only when nothing was taken, because takeAt() shifts the next entry
        // into its place. With a, b, a held, releasing a takes index 0, steps over b and takes the
        // last one.
        for (int i = 0; i < m_held.size();) {
            if (m_held.at(i).path == path) {
                Held held = m_held.takeAt(i);
                // The pointer is null once the client's socket has been deleted; the entry is then
                // dropped unanswered.
                if (held.socket)
                    answer(held.socket, held.reply);
            } else {
                ++i;
            }
        }
    }
    int heldCount(const QByteArray &path) const
    {
        int count = 0;
        for (const Held &held : m_held)
            count += held.path == path ? 1 : 0;
        return count;
    }

    QList<Request> requests;
    // Raised by certificate errors and by socket errors before encryption, so one bad handshake
    // can add more than one.
    int tlsFailures = 0;

signals:
    // The index is into requests. It is emitted before the reply is looked up, so a directly
    // connected slot can still set the route for this very request.
    void requestReceived(int index);

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = nullptr;
        if (m_certificate.isNull()) {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        } else {
            auto *ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(descriptor);
            // Certificate and key have to be in place before startServerEncryption() begins the
            // handshake.
            ssl->setLocalCertificate(m_certificate);
            ssl->setPrivateKey(m_key);
            connect(ssl, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
                    [this] { ++tlsFailures; });
            connect(ssl, &QAbstractSocket::errorOccurred, this, [this, ssl](QAbstractSocket::SocketError) {
                if (!ssl->isEncrypted())
                    ++tlsFailures;
            });
            ssl->startServerEncryption();
            socket = ssl;
        }
        // A TLS socket signals readyRead for decrypted data, so readFrom serves both kinds alike.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pointer serves only as a key here. Dropping the entry keeps a later socket at the
        // same address from starting with old bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }

private:
    struct Held
    {
        QByteArray path;
        QPointer<QTcpSocket> socket;
        Reply reply;
    };

    void readFrom(QTcpSocket *socket)
    {
        // Keeps an incomplete request from one call to the next.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Acknowledge at once: a client that sends a request's head and body in two writes otherwise waits for
        // the delayed acknowledgement of the head (about 40 ms a request).
        const int on = 1;
        setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        // One read may bring several requests, so the loop goes on until what is left is not a
        // whole one.
        for (;;) {
            const int headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // Splitting at the line feed leaves a carriage return at the end of lines, which the
            // trimming below removes.
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            int length = 0;
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines.at(i).indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines.at(i).left(colon).trimmed();
                const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
                request.headers.append(qMakePair(name, value));
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toInt();
            }
            // With the blank line found at 50 and a length of 10, 64 bytes are needed. Until then
            // the buffer stays untouched and the head is parsed again on the next read.
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            buffer.remove(0, headerEnd + 4 + length);
            requests.append(request);
            emit requestReceived(requests.size() - 1);

            const QByteArray path = request.path();
            Reply reply;
            if (m_handlers.contains(path))
                reply = m_handlers.value(path)(request);
            else if (m_routes.contains(path))
                reply = m_routes.value(path);
            else
                reply.status = 404;
            if (reply.silent)
                continue;
            if (reply.held) {
                // The loop goes on, so a later request on the same connection can be answered
                // before this one.
                m_held.append({ path, socket, reply });
                continue;
            }
            answer(socket, reply);
        }
    }

    static void answer(QTcpSocket *socket, const Reply &reply)
    {
        // The reason phrase is the same for each status, so clients have to go by the number.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
        for (const auto &h : reply.headers)
            out += h.first + ": " + h.second + "\r\n";
        // The length comes from the body, so a route should not list Content-Length itself. The
        // connection stays open for the next request.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        socket->write(out);
        socket->flush();
    }

    QHash<QByteArray, Reply> m_routes;
    QHash<QByteArray, std::function<Reply(const Request &)>> m_handlers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Held> m_held;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
