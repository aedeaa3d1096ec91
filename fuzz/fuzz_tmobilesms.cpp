// Operator's web-SMS pages: the input is the three pages the operator's server answers, split at zero bytes (the
// login answer, the send page, the answer to the send). A peer on 127.0.0.1 serves them, as the HTTP proxy of the
// process, so that every request, whatever address a page makes of it, reaches that peer and nothing else.
// Whatever the pages, a send ends with exactly one of its two signals, succeeds only when all three pages say so,
// asks no further after the first page that fails, and every request goes to the configured host.
#include "harness.h"
#include "network/tmobilesms.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// An HTTP proxy on loopback that answers every request with the next page and keeps the request's address.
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

    QList<QByteArray> pages;
    QList<QUrl> asked;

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
            const QByteArray page = pages.value(asked.size() - 1);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                          + QByteArray::number(page.size()) + "\r\n\r\n" + page);
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

Peer *peer()
{
    static Peer *made = [] {
        static int argc = 1;
        static char name[] = "fuzz_tmobilesms";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        auto *server = new Peer();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server->port()));
        static QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("kasa.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(server->port());
        file.write("[TMobileSMS]\nlogin=\"67123456:lozinka\"\nhost=" + origin + "\nloginUrl=" + origin
                   + "/prijava/token\n");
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
    Peer *server = peer();
    server->pages = input.split('\0').mid(0, 3);
    server->asked.clear();

    TMobileSMS sms;
    sms.setObjectName(QStringLiteral("sms"));
    int completed = 0;
    int failed = 0;
    QObject::connect(&sms, &TMobileSMS::smsCompleted, &sms, [&completed] { ++completed; });
    QObject::connect(&sms, &TMobileSMS::smsFailed, &sms, [&failed] { ++failed; });
    sms.sendSMS(QStringLiteral("+38267123456"), QStringLiteral("Vozilo PG123AB je na rampi"));

    require(completed + failed == 1, "a send did not end with exactly one signal");
    const QByteArray login = server->pages.value(0);
    const QByteArray sendPage = server->pages.value(1);
    const QByteArray answer = server->pages.value(2);
    const bool loggedIn = login.indexOf("/services_sms") > 0;
    const bool hasCode = sendPage.contains("code");
    const bool sent = answer.indexOf("Poruka je poslata") > 0;
    require(!completed || (loggedIn && hasCode && sent && server->asked.size() == 3),
            "a send succeeded without all three pages saying so");
    require(loggedIn || server->asked.size() == 1, "a failed login was followed by another request");
    for (const QUrl &url : qAsConst(server->asked))
        require(url.host() == QLatin1String("127.0.0.1") && url.port() == server->port() && url.userInfo().isEmpty(),
                "a page sent a request to another host than the configured one");
    return 0;
}
