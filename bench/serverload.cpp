// Load trial of the listening servers on loopback: against each server at its default settings, a crowd of idle
// connections (reopened when the server puts one out, at a bounded rate) and a number of slow clients are held
// while a normal client asks every quarter second. Prints, per server, how soon the normal clients were served,
// the server's memory and the number of log lines it wrote. The server runs in a child process of its own, so
// that its memory is measured alone. Usage: serverload [--idle N] [--slow N] [--seconds S] [tcp|ws|http|page...]
#include "io/ports/tcp/tcpserver.h"
#include "io/ports/websocket/websocketpayload.h"
#include "io/ports/websocket/websocketserver.h"
#include "network/httpmessageserver.h"
#include "network/httpserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
};

// The client side against one server.
class Trial : public QObject
{
public:
    Trial(const QString &kind, int idle, int slow, int seconds)
        : m_kind(kind)
        , m_idle(idle)
        , m_slow(slow)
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
    int m_seconds;
    quint16 m_port = 0;
    qint64 m_pid = 0;
    Figures m_figures;
    std::vector<QTcpSocket *> m_all;
    std::vector<QTcpSocket *> m_slowClients;
    std::vector<int> m_toReopen;
    bool m_asking = false;
    QElapsedTimer m_since;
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
    QStringList kinds;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--idle"))
            idle = qBound(0, args.value(++i).toInt(), 5000);
        else if (args.at(i) == QLatin1String("--slow"))
            slow = qBound(0, args.value(++i).toInt(), 1000);
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = qBound(1, args.value(++i).toInt(), 120);
        else
            kinds.append(args.at(i));
    }
    if (kinds.isEmpty())
        kinds = QStringList { QStringLiteral("tcp"), QStringLiteral("ws"), QStringLiteral("http"),
                              QStringLiteral("page") };
    std::printf("load: %d idle and %d slow clients for %d s against each server, 127.0.0.1 only\n", idle, slow,
                seconds);
    for (const QString &kind : kinds) {
        Trial trial(kind, idle, slow, seconds);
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
        std::fflush(stdout);
    }
    return 0;
}
