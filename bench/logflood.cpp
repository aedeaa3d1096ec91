// Log trial of what peers can make the servers write: a 10 MB request of short header lines to the HTTP collector,
// 10,000 connections refused by an accept list, and a 10 MB chunk to the single-instance guard, each measured as
// the bytes it adds to the log folder (after the counting interval has ended, so its counts are in). The servers
// run in a child process with the program's message handler, its debug lines on, in a folder of its own.
// Usage: logflood [--refused N] [--megabytes M]
#include "app/mainapp.h"
#include "core/logthrottle.h"
#include "core/messagehandler.h"
#include "io/ports/tcp/tcpserver.h"
#include "network/httpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

int serve(const QString &folder)
{
    QDir::setCurrent(folder);
    auto *handler = new MessageHandler;
    auto *collector = new HttpServer;
    collector->setObjectName(QStringLiteral("collector"));
    QObject::connect(collector, &TcpServer::received, collector, [](const QByteArray &) {
        std::fputs("body\n", stdout);
        std::fflush(stdout);
    });
    collector->setPort(0);
    auto *listed = new TcpServer;
    listed->setObjectName(QStringLiteral("listed"));
    listed->setAcceptList(QStringLiteral("10.255.255.1"));
    listed->setPort(0);
    // The guard as the process entry sets it up.
    auto *guard = new TcpServer;
    guard->listen(QHostAddress::LocalHost, 0);
    auto *app = new MainApp;
    app->setObjectName(QStringLiteral("Aplikacija"));
    QObject::connect(guard, &TcpServer::received, app, &MainApp::serverCommand);
    std::printf("ports %d %d %d\n", collector->getPort(), listed->getPort(), int(guard->serverPort()));
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    delete handler;
    return code;
}

qint64 folderBytes(const QString &folder, int *files = nullptr)
{
    qint64 total = 0;
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
        ++count;
    }
    if (files)
        *files = count;
    return total;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--serve"))
        return serve(args.value(1));
    int refused = 10000;
    int megabytes = 10;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--refused"))
            refused = qBound(1, args.value(++i).toInt(), 100000);
        else if (args.at(i) == QLatin1String("--megabytes"))
            megabytes = qBound(1, args.value(++i).toInt(), 100);
    }
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("log"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve"), dir.path() });
    QByteArray out;
    QElapsedTimer started;
    started.start();
    while (!out.contains("ports ") && started.elapsed() < 60000) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    const QList<QByteArray> ports = out.mid(out.indexOf("ports ")).split('\n').value(0).split(' ');
    const quint16 collectorPort = quint16(ports.value(1).toInt());
    const quint16 listedPort = quint16(ports.value(2).toInt());
    const quint16 guardPort = quint16(ports.value(3).toInt());
    // Standard output of the child carries every log line too: it is drained, not kept.
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] { out += child.readAllStandardOutput(); });
    const int settle = LogThrottle::DefaultInterval + 2000;
    wait(2000);
    std::printf("logflood: log folder %lld bytes at start\n", static_cast<long long>(folderBytes(logFolder)));

    // 1. One request whose header is megabytes of short lines.
    {
        const qint64 before = folderBytes(logFolder);
        QByteArray request = "POST / HTTP/1.1\r\n";
        const QByteArray line = "X-a: b\r\n";
        while (request.size() < megabytes * 1000 * 1000)
            request += line;
        request += "Content-Length: 2\r\n\r\nok";
        out.clear();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, collectorPort);
        client.waitForConnected(10000);
        QElapsedTimer took;
        took.start();
        client.write(request);
        while (client.bytesToWrite() > 0)
            client.waitForBytesWritten(1000);
        const qint64 sent = took.elapsed();
        while (!out.contains("body") && took.elapsed() < 60000)
            wait(5);
        const qint64 passed = took.elapsed();
        wait(settle);
        std::printf("header flood: %d bytes, %lld ms to send, body passed up after %lld ms; log grew %lld bytes\n",
                    int(request.size()), static_cast<long long>(sent), static_cast<long long>(passed),
                    static_cast<long long>(folderBytes(logFolder) - before));
    }

    // 2. Connections the accept list refuses, a hundred at a time.
    {
        const qint64 before = folderBytes(logFolder);
        int opened = 0;
        while (opened < refused) {
            std::vector<std::unique_ptr<QTcpSocket>> batch;
            for (int i = 0; i < 100 && opened < refused; ++i, ++opened) {
                batch.push_back(std::make_unique<QTcpSocket>());
                batch.back()->connectToHost(QHostAddress::LocalHost, listedPort);
            }
            for (auto &s : batch) {
                if (s->state() != QAbstractSocket::UnconnectedState)
                    s->waitForDisconnected(5000);
            }
        }
        wait(settle);
        std::printf("refused: %d connections; log grew %lld bytes\n", refused,
                    static_cast<long long>(folderBytes(logFolder) - before));
    }

    // 3. One big chunk to the guard.
    {
        const qint64 before = folderBytes(logFolder);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, guardPort);
        client.waitForConnected(10000);
        client.write(QByteArray(megabytes * 1000 * 1000, 'z'));
        while (client.bytesToWrite() > 0)
            client.waitForBytesWritten(1000);
        wait(settle);
        std::printf("guard: %d bytes; log grew %lld bytes\n", megabytes * 1000 * 1000,
                    static_cast<long long>(folderBytes(logFolder) - before));
    }
    int files = 0;
    const qint64 total = folderBytes(logFolder, &files);
    std::printf("log folder %lld bytes in %d files at the end (bound %lld bytes in %d files)\n",
                static_cast<long long>(total), files,
                static_cast<long long>(MessageHandler::DefaultMaxLogFileSize * MessageHandler::DefaultMaxLogFiles),
                MessageHandler::DefaultMaxLogFiles);
    child.kill();
    child.waitForFinished(10000);
    return 0;
}
