// Document uploader, the service's replies: the input's first byte picks the status (a success, a refusal, an
// error or a redirect to the address on the first line of the rest), the rest is the reply's body. A loopback peer,
// also the process's HTTP proxy, answers every request with it, so that no request leaves the machine whatever a
// reply redirects to. Whatever the reply, each upload is one post of the form body to the configured endpoint,
// it returns once the reply is in, and a redirect is followed without the document.
#include "harness.h"
#include "sale/documentuploader.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// An HTTP proxy on loopback that answers every request with the reply of the input and keeps the request's address.
class Peer : public QObject
{
public:
    Peer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    QByteArray reply;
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
            socket->write(reply);
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

Peer *peer()
{
    static Peer *made = [] {
        static int argc = 1;
        static char name[] = "fuzz_documentuploader";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        auto *server = new Peer();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server->port()));
        static QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("kasa.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("[DocumentUploader]\nhost=127.0.0.1:" + QByteArray::number(server->port()) + "\n");
        file.close();
        qputenv("KASA_CONFIG", config.toLocal8Bit());
        return server;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    Peer *server = peer();
    static const char *const statuses[] = {
        "200 OK",    "201 Created",           "400 Bad Request", "500 Internal Server Error", "301 Moved Permanently",
        "302 Found", "307 Temporary Redirect"
    };
    const int pick = uchar(input.at(0)) % 7;
    const QByteArray body = input.mid(1);
    QByteArray head = QByteArray("HTTP/1.1 ") + statuses[pick] + "\r\nContent-Type: application/json\r\n";
    if (pick >= 4)
        head += "Location: " + body.left(body.indexOf('\n')).replace('\r', "") + "\r\n";
    server->reply = head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    server->asked.clear();
    server->posted.clear();

    DocumentUploader uploader;
    uploader.uploadDocument(7100);
    require(!server->asked.isEmpty(), "an upload sent no request");
    require(server->asked.first().path() == QLatin1String(DocumentUploader::path),
            "an upload went to another path than the endpoint");
    require(server->asked.first().host() == QLatin1String("127.0.0.1") && server->asked.first().port() == server->port()
                && server->posted.first(),
            "the document was not posted to the configured host");
    // A redirect is followed by a plain request: the document itself goes nowhere else.
    for (int i = 1; i < server->posted.size(); ++i)
        require(!server->posted.at(i), "a reply's redirect posted the document again");
    if (pick < 4)
        require(server->asked.size() == 1, "an upload without a redirect was sent more than once");
    return 0;
}
