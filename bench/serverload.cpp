// Load trial of the listening servers on loopback: against each server at its default settings, a crowd of idle
// connections (reopened when the server puts one out, at a bounded rate) and a number of slow clients are held
// while a normal client asks every quarter second and a persistent client (the desk's access-control client, a
// cash host) keeps one connection and asks once a second. Prints, per server, how soon the normal clients were
// served, how often the persistent client was put out, the server's memory and the number of log lines it wrote.
// With --deaf N, N clients that never read sit on the server while the persistent client asks as fast as it is
// answered: every answer goes to every client, as the cash host's do. The server runs in a child process of its
// own, so that its memory is measured alone.
// Usage: serverload [--idle N] [--slow N] [--deaf N] [--seconds S] [tcp|cash|ws|http|page...]
#include "io/ports/tcp/tcpserver.h"
#include "io/ports/websocket/websocketpayload.h"
#include "io/ports/websocket/websocketserver.h"
#include "network/httpmessageserver.h"
#include "network/httpserver.h"

#include "../tests/common/silentclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

QByteArray handshake(quint16 port)
{
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
          "Sec-WebSocket-Version: 13\r\n\r\n";
}

void raiseDescriptors()
{
    rlimit limits {};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    limits.rlim_cur = limits.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limits);
}

// The server side: one server at its defaults on 127.0.0.1, answering as its users would.
int serve(const QString &kind)
{
    std::unique_ptr<QObject> server;
    int port = 0;
    if (kind == QLatin1String("ws")) {
        auto *ws = new WebSocketServer;
        // The access centre answers every request to all its clients.
        QObject::connect(ws, &WebSocketServer::received, ws, &WebSocketServer::write);
        ws->setPort(0);
        port = ws->getPort();
        server.reset(ws);
    } else {
        TcpServer *tcp = nullptr;
        if (kind == QLatin1String("http")) {
            tcp = new HttpServer;
            // The collector never answers: each body it passes up is reported on the standard output.
            QObject::connect(tcp, &TcpServer::received, tcp, [](const QByteArray &) {
                std::fputs("body\n", stdout);
                std::fflush(stdout);
            });
        } else if (kind == QLatin1String("page")) {
            tcp = new HttpMessageServer;
        } else if (kind == QLatin1String("cash")) {
            // The cash host's port: loopback only, a client that sent a whole request is proven, and every answer
            // (the status of the recycler, about 2 kB) goes to every client.
            tcp = new TcpServer;
            tcp->setAcceptList(QStringLiteral("127.0.0.1"));
            const QByteArray status
                = "{\"command\":\"status\",\"success\":true,\"recycler\":{" + QByteArray(2000, ' ') + "}}\n";
            QObject::connect(tcp, &TcpServer::receivedFrom, tcp,
                             [tcp, status](const QByteArray &data, qulonglong client) {
                                 if (!QJsonDocument::fromJson(data).isObject())
                                     return;
                                 tcp->markProven(client);
                                 tcp->write(status);
                             });
        } else {
            tcp = new TcpServer;
            QObject::connect(tcp, &TcpServer::receivedFrom, tcp, &TcpServer::writeTo);
        }
        tcp->setPort(0);
        port = tcp->getPort();
        server.reset(tcp);
    }
    server->setObjectName(kind);
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

qint64 memoryOf(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct Figures
{
    QList<qint64> latencies;
    int unanswered = 0;
    qint64 rssStart = 0;
    qint64 rssPeak = 0;
    qint64 rssEnd = 0;
    int logLines = 0;
    int idleOpened = 0;
    int slowOpened = 0;
    // The persistent client: times it was put out, answers it got, and the longest wait for one.
    int persistentLost = 0;
    int persistentAnswers = 0;
    qint64 persistentWorst = 0;
    int deafOpened = 0;
};

// The client side against one server.
class Trial : public QObject
{
public:
    Trial(const QString &kind, int idle, int slow, int deaf, int seconds)
        : m_kind(kind)
        , m_idle(idle)
        , m_slow(slow)
        , m_deaf(deaf)
        , m_seconds(seconds)
    {
    }

    Figures run()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve"), m_kind });
        if (!child.waitForReadyRead(30000)) {
            std::fprintf(stderr, "%s: server did not start\n", qPrintable(m_kind));
            return m_figures;
        }
        m_port = quint16(child.readLine().mid(5).trimmed().toInt());
        m_pid = child.processId();
        connect(&child, &QProcess::readyReadStandardOutput, this, [this, &child] {
            if (child.readAllStandardOutput().contains("body"))
                answered();
        });
        m_figures.rssStart = memoryOf(m_pid, "VmRSS:");

        QTimer reopen;
        // At most this many connections a second are reopened: a crowd that keeps coming, at a bounded rate.
        reopen.start(10);
        connect(&reopen, &QTimer::timeout, this, [this] {
            for (int i = 0; i < 4 && !m_toReopen.empty(); ++i) {
                m_toReopen.pop_back();
                openIdle();
            }
        });
        openPersistent();
        QTimer persistentAsks;
        // Once a second, or as fast as it is answered when deaf clients are to be filled.
        persistentAsks.start(m_deaf > 0 ? 2 : 1000);
        connect(&persistentAsks, &QTimer::timeout, this, [this] { askPersistent(); });
        wait(500);
        for (int i = 0; i < m_deaf; ++i)
            openDeaf();
        for (int i = 0; i < m_idle; ++i)
            openIdle();
        for (int i = 0; i < m_slow; ++i)
            openSlow();
        QTimer trickle;
        trickle.start(500);
        connect(&trickle, &QTimer::timeout, this, [this] {
            for (QTcpSocket *s : m_slowClients)
                s->write(m_kind == QLatin1String("ws") ? QByteArray("G") : QByteArray("x"));
        });
        QTimer sample;
        sample.start(200);
        connect(&sample, &QTimer::timeout, this,
                [this] { m_figures.rssPeak = qMax(m_figures.rssPeak, memoryOf(m_pid, "VmRSS:")); });

        // The crowd settles first, then a normal client asks every quarter second.
        wait(2000);
        QElapsedTimer hold;
        hold.start();
        while (hold.elapsed() < m_seconds * 1000) {
            askOnce();
            wait(250);
        }
        m_figures.rssEnd = memoryOf(m_pid, "VmRSS:");
        m_figures.rssPeak = qMax(m_figures.rssPeak, qMax(m_figures.rssEnd, memoryOf(m_pid, "VmHWM:")));
        reopen.stop();
        trickle.stop();
        persistentAsks.stop();
        m_deafClients.clear();
        if (m_persistentTcp)
            m_persistentTcp->disconnect(this);
        if (m_persistentWs)
            m_persistentWs->disconnect(this);
        m_persistentTcp.reset();
        m_persistentWs.reset();
        for (QTcpSocket *s : m_all)
            s->disconnect(this);
        qDeleteAll(m_all);
        child.kill();
        child.waitForFinished(10000);
        const QByteArray log = child.readAllStandardError();
        m_figures.logLines = log.count('\n');
        if (qEnvironmentVariableIsSet("KASA_LOAD_SHOW_LOG"))
            std::fputs(log.constData(), stderr);
        return m_figures;
    }

private:
    void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTcpSocket *open()
    {
        auto *s = new QTcpSocket;
        m_all.push_back(s);
        s->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
        return s;
    }

    void forget(QTcpSocket *s)
    {
        s->disconnect(this);
        m_all.erase(std::remove(m_all.begin(), m_all.end(), s), m_all.end());
        m_slowClients.erase(std::remove(m_slowClients.begin(), m_slowClients.end(), s), m_slowClients.end());
        s->deleteLater();
    }

    void openIdle()
    {
        ++m_figures.idleOpened;
        QTcpSocket *s = open();
        if (m_kind == QLatin1String("ws"))
            s->write(handshake(m_port));
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            forget(s);
            m_toReopen.push_back(1);
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s] {
            if (s->state() == QAbstractSocket::UnconnectedState) {
                forget(s);
                m_toReopen.push_back(1);
            }
        });
    }

    void openSlow()
    {
        ++m_figures.slowOpened;
        QTcpSocket *s = open();
        m_slowClients.push_back(s);
        if (m_kind == QLatin1String("http"))
            s->write("POST / HTTP/1.1\r\nX-Slow: ");
        // A slow client that is put out comes back.
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            forget(s);
            QTimer::singleShot(100, this, [this] { openSlow(); });
        });
    }

    void openDeaf()
    {
        ++m_figures.deafOpened;
        m_deafClients.push_back(std::make_unique<SilentClient>(m_port));
    }

    static QByteArray persistentRequest() { return "{\"command\":\"status\"}"; }

    // One connection for the whole run, reopened (and counted) when the server puts it out.
    void openPersistent()
    {
        // The collector answers nobody, and the page server closes every connection after its answer.
        if (m_kind == QLatin1String("page") || m_kind == QLatin1String("http"))
            return;
        m_persistentWaiting = false;
        if (m_kind == QLatin1String("ws")) {
            m_persistentWs = std::make_unique<QWebSocket>();
            QWebSocket *s = m_persistentWs.get();
            // As the desk's access-control client: a request at once (its clone), then one now and then.
            connect(s, &QWebSocket::connected, this, [this, s] {
                m_persistentUp = true;
                s->sendBinaryMessage(WebSocketPayload::encode(persistentRequest()));
            });
            connect(s, &QWebSocket::binaryMessageReceived, this, [this] { persistentAnswered(); });
            connect(s, &QWebSocket::disconnected, this, [this] { persistentLost(); });
            s->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)));
            return;
        }
        m_persistentTcp = std::make_unique<QTcpSocket>();
        QTcpSocket *s = m_persistentTcp.get();
        connect(s, &QTcpSocket::connected, this, [this, s] {
            m_persistentUp = true;
            s->write(persistentRequest());
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            if (s->readAll().size() > 0)
                persistentAnswered();
        });
        connect(s, &QTcpSocket::disconnected, this, [this] { persistentLost(); });
        s->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    }

    void persistentLost()
    {
        if (!m_persistentUp)
            return;
        m_persistentUp = false;
        ++m_figures.persistentLost;
        QTimer::singleShot(0, this, [this] {
            if (m_persistentTcp)
                m_persistentTcp.release()->deleteLater();
            if (m_persistentWs)
                m_persistentWs.release()->deleteLater();
            openPersistent();
        });
    }

    void persistentAnswered()
    {
        ++m_figures.persistentAnswers;
        if (m_persistentWaiting)
            m_figures.persistentWorst = qMax(m_figures.persistentWorst, m_persistentSince.elapsed());
        m_persistentWaiting = false;
    }

    void askPersistent()
    {
        if (!m_persistentUp || (m_deaf > 0 && m_persistentWaiting))
            return;
        if (m_persistentWaiting)
            m_figures.persistentWorst = qMax(m_figures.persistentWorst, m_persistentSince.elapsed());
        m_persistentWaiting = true;
        m_persistentSince.start();
        if (m_persistentWs)
            m_persistentWs->sendBinaryMessage(WebSocketPayload::encode(persistentRequest()));
        else if (m_persistentTcp)
            m_persistentTcp->write(persistentRequest());
    }

    void answered()
    {
        if (!m_asking)
            return;
        m_asking = false;
        m_figures.latencies.append(m_since.elapsed());
    }

    // One normal client: connects, asks, and is counted as served when the answer comes (or the body is
    // passed up, for the collector); unanswered after 5 s.
    void askOnce()
    {
        m_asking = true;
        m_since.start();
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(5000);
        if (m_kind == QLatin1String("ws")) {
            QWebSocket client;
            connect(&client, &QWebSocket::connected, &client,
                    [&client] { client.sendBinaryMessage(WebSocketPayload::encode("ping")); });
            connect(&client, &QWebSocket::binaryMessageReceived, &loop, [this, &loop] {
                answered();
                loop.quit();
            });
            client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)));
            loop.exec();
        } else {
            QTcpSocket client;
            const QByteArray request = m_kind == QLatin1String("http")
                ? QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello")
                : m_kind == QLatin1String("page") ? QByteArray("GET / HTTP/1.1\r\n\r\n")
                : m_kind == QLatin1String("cash") ? QByteArray("{\"command\":\"status\"}")
                                                  : QByteArray("ping\n");
            connect(&client, &QTcpSocket::connected, &client, [&client, request] { client.write(request); });
            connect(&client, &QTcpSocket::readyRead, &loop, [this, &loop, &client] {
                if (client.readAll().size() > 0) {
                    answered();
                    loop.quit();
                }
            });
            QTimer poll;
            connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
                if (!m_asking)
                    loop.quit();
            });
            poll.start(5);
            client.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
            loop.exec();
        }
        if (m_asking) {
            ++m_figures.unanswered;
            m_asking = false;
        }
    }

    QString m_kind;
    int m_idle;
    int m_slow;
    int m_deaf;
    int m_seconds;
    quint16 m_port = 0;
    qint64 m_pid = 0;
    Figures m_figures;
    std::vector<QTcpSocket *> m_all;
    std::vector<QTcpSocket *> m_slowClients;
    std::vector<int> m_toReopen;
    bool m_asking = false;
    QElapsedTimer m_since;
    std::unique_ptr<QTcpSocket> m_persistentTcp;
    std::unique_ptr<QWebSocket> m_persistentWs;
    bool m_persistentUp = false;
    bool m_persistentWaiting = false;
    QElapsedTimer m_persistentSince;
    std::vector<std::unique_ptr<SilentClient>> m_deafClients;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    raiseDescriptors();
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--serve"))
        return serve(args.value(1));
    int idle = 2000;
    int slow = 100;
    int seconds = 15;
    int deaf = 0;
    QStringList kinds;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--idle"))
            idle = qBound(0, args.value(++i).toInt(), 5000);
        else if (args.at(i) == QLatin1String("--slow"))
            slow = qBound(0, args.value(++i).toInt(), 1000);
        else if (args.at(i) == QLatin1String("--deaf"))
            deaf = qBound(0, args.value(++i).toInt(), 1000);
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = qBound(1, args.value(++i).toInt(), 600);
        else
            kinds.append(args.at(i));
    }
    if (kinds.isEmpty())
        kinds = QStringList { QStringLiteral("tcp"), QStringLiteral("cash"), QStringLiteral("ws"),
                              QStringLiteral("http"), QStringLiteral("page") };
    std::printf("load: %d idle, %d slow and %d deaf clients for %d s against each server, 127.0.0.1 only\n", idle, slow,
                deaf, seconds);
    for (const QString &kind : kinds) {
        Trial trial(kind, idle, slow, deaf, seconds);
        const Figures f = trial.run();
        QList<qint64> sorted = f.latencies;
        std::sort(sorted.begin(), sorted.end());
        const qint64 median = sorted.isEmpty() ? -1 : sorted.at(sorted.size() / 2);
        const qint64 worst = sorted.isEmpty() ? -1 : sorted.last();
        std::printf("%-5s normal clients served %d of %d, median %lld ms, slowest %lld ms; server memory %lld kB at "
                    "start, %lld kB peak, %lld kB at end; %d log lines for %d idle and %d slow connections\n",
                    qPrintable(kind), int(f.latencies.size()), int(f.latencies.size()) + f.unanswered,
                    static_cast<long long>(median), static_cast<long long>(worst), static_cast<long long>(f.rssStart),
                    static_cast<long long>(f.rssPeak), static_cast<long long>(f.rssEnd), f.logLines, f.idleOpened,
                    f.slowOpened);
        if (kind != QLatin1String("page") && kind != QLatin1String("http"))
            std::printf("%-5s persistent client put out %d times, %d answers, longest wait %lld ms; %d deaf clients "
                        "opened\n",
                        qPrintable(kind), f.persistentLost, f.persistentAnswers,
                        static_cast<long long>(f.persistentWorst), f.deafOpened);
        std::fflush(stdout);
    }
    return 0;
}
