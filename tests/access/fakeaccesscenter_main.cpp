// A fake access-control centre on loopback, as a program: it answers a client's clone with the subjects of a
// JSON file and no open documents, routes or items, and every other request with an empty reply that echoes its
// index and command. Messages go both ways as the clients send them, compressed JSON text. Prints the port it
// listens on, then serves until it is stopped.
// Usage: fake_access_center port subjects.json (port 0 takes a free one)
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWebSocket>
#include <QWebSocketServer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };
// A client's message is a small JSON text; anything larger is no client of this fake.
constexpr int maxMessage = 1 << 20;

QJsonObject reply(const QJsonObject &request, const QJsonArray &subjects)
{
    const QString command = request.value(QStringLiteral("command")).toString();
    QJsonObject answer { { QStringLiteral("command"), command },
                         { QStringLiteral("index"), request.value(QStringLiteral("index")) },
                         { QStringLiteral("version"), 0 } };
    if (command == QLatin1String("clone")) {
        answer.insert(QStringLiteral("subject"), subjects);
        answer.insert(QStringLiteral("presence"), QJsonArray());
        answer.insert(QStringLiteral("item"), QJsonArray());
        answer.insert(QStringLiteral("route"), QJsonArray());
        answer.insert(QStringLiteral("graph"), QJsonArray());
        answer.insert(QStringLiteral("status"), QJsonObject());
    }
    return answer;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 1;
    bool ok = false;
    const int port = QByteArray(argv[1]).toInt(&ok);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!ok || port < 0 || port > 65535 || !file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonArray subjects = QJsonDocument::fromJson(file.readAll()).array();

    QWebSocketServer server(QStringLiteral("fake_access_center"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, quint16(port)))
        return 1;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&server, &subjects] {
        while (QWebSocket *client = server.nextPendingConnection()) {
            client->setParent(&server);
            QObject::connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(
                client, &QWebSocket::binaryMessageReceived, client, [client, &subjects](const QByteArray &message) {
                    if (message.size() > maxMessage)
                        return;
                    const QJsonObject request = QJsonDocument::fromJson(qUncompress(message)).object();
                    std::fprintf(stderr, "fake_access_center heard %s\n",
                                 qPrintable(request.value(QStringLiteral("command")).toString()));
                    const QByteArray text = QJsonDocument(reply(request, subjects)).toJson(QJsonDocument::Indented);
                    client->sendBinaryMessage(qCompress(text, -1));
                });
        }
    });

    // A signal ends the event loop through a pipe, so that the server closes its connections on the way out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    std::signal(SIGINT, [](int) { (void)!::write(signalPipe[1], "x", 1); });
    std::signal(SIGTERM, [](int) { (void)!::write(signalPipe[1], "x", 1); });
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    const int status = app.exec();
    server.close();
    return status;
}
