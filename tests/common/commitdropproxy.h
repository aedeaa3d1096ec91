#pragma once

#include <QAtomicInteger>
#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// A unix socket between the client library and the MariaDB test server, on a thread of its own (the client
// blocks in its calls). It passes every byte on, and can cut the link at a COMMIT: after the server answered it
// (the commit is done, the client never hears so) or before the server sees it (the server undoes it).
class CommitDropProxy
{
public:
    enum Cut { AfterAnswer, BeforeCommit };

    // A test's rows of both cuts, on MariaDB only: columns "driver" and "cut".
    static void cutRows()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("cut");
        QTest::newRow("mysql: answer lost, commit done") << QStringLiteral("QMYSQL") << int(AfterAnswer);
        QTest::newRow("mysql: commit never arrives") << QStringLiteral("QMYSQL") << int(BeforeCommit);
    }

    explicit CommitDropProxy(const QString &serverSocket, Cut cut)
        : m_serverSocket(serverSocket)
        , m_cut(cut)
    {
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("proxy.sock"));
        m_context = new QObject();
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context,
            [this]() {
                auto *server = new QLocalServer(m_context);
                QObject::connect(server, &QLocalServer::newConnection, m_context, [this, server]() {
                    while (QLocalSocket *client = server->nextPendingConnection())
                        link(client);
                });
                m_listening = server->listen(m_path);
            },
            Qt::BlockingQueuedConnection);
    }

    ~CommitDropProxy()
    {
        QMetaObject::invokeMethod(
            m_context, [this]() { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isListening() const { return m_listening; }
    QString path() const { return m_path; }
    // The next commits to cut, one per call.
    void cutNextCommit() { m_armed.fetchAndAddOrdered(1); }
    int cuts() const { return m_cuts.loadAcquire(); }
    int links() const { return m_links.loadAcquire(); }

    // Sends the connection's next opening through the proxy.
    static void route(QSqlDatabase &db, const QString &path)
    {
        db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS;UNIX_SOCKET=") + path);
    }

private:
    struct State
    {
        QByteArray fromClient;
        QByteArray answer;
        bool cutting = false;
    };

    static bool isCommit(const QByteArray &payload)
    {
        // COM_QUERY with the statement's text.
        return payload.size() > 1 && payload.at(0) == 3 && payload.mid(1).trimmed().toUpper() == "COMMIT";
    }

    static int packetSize(const QByteArray &bytes)
    {
        if (bytes.size() < 4)
            return -1;
        const int length = int(uchar(bytes.at(0))) | int(uchar(bytes.at(1))) << 8 | int(uchar(bytes.at(2))) << 16;
        return bytes.size() >= 4 + length ? 4 + length : -1;
    }

    void link(QLocalSocket *client)
    {
        auto *server = new QLocalSocket(client);
        server->connectToServer(m_serverSocket);
        if (!server->waitForConnected(10000)) {
            client->abort();
            client->deleteLater();
            return;
        }
        m_links.fetchAndAddOrdered(1);
        auto *state = new State;
        const auto cut = [client, server]() {
            server->abort();
            client->abort();
        };
        QObject::connect(client, &QObject::destroyed, [state]() { delete state; });
        QObject::connect(client, &QLocalSocket::readyRead, client, [this, client, server, state, cut]() {
            const QByteArray bytes = client->readAll();
            state->fromClient.append(bytes);
            int size = 0;
            bool holdBack = false;
            while ((size = packetSize(state->fromClient)) > 0) {
                if (isCommit(state->fromClient.mid(4, size - 4)) && takeArmed()) {
                    state->cutting = true;
                    holdBack = m_cut == BeforeCommit;
                }
                state->fromClient.remove(0, size);
            }
            if (holdBack) {
                m_cuts.fetchAndAddOrdered(1);
                cut();
                return;
            }
            server->write(bytes);
        });
        QObject::connect(server, &QLocalSocket::readyRead, client, [this, client, server, state, cut]() {
            const QByteArray bytes = server->readAll();
            if (!state->cutting) {
                client->write(bytes);
                return;
            }
            state->answer.append(bytes);
            if (packetSize(state->answer) > 0) {
                m_cuts.fetchAndAddOrdered(1);
                cut();
            }
        });
        QObject::connect(client, &QLocalSocket::disconnected, client, [client, server]() {
            server->abort();
            client->deleteLater();
        });
        QObject::connect(server, &QLocalSocket::disconnected, client, [client]() { client->disconnectFromServer(); });
    }

    bool takeArmed()
    {
        for (;;) {
            const int armed = m_armed.loadAcquire();
            if (armed <= 0)
                return false;
            if (m_armed.testAndSetOrdered(armed, armed - 1))
                return true;
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_serverSocket;
    Cut m_cut;
    QThread m_thread;
    QObject *m_context = nullptr;
    bool m_listening = false;
    QAtomicInteger<int> m_armed;
    QAtomicInteger<int> m_cuts;
    QAtomicInteger<int> m_links;
};
