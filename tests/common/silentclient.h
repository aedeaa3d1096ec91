/*
 * Gives a test a TCP peer on the loopback whose small receive buffer fills up, so that data
 * written to it soon stays on the sender's side. The constructor does the whole exchange,
 * isConnected() tells how it ended, and kernelBuffers() lets a test work out how much to send.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback client that connects, sends its greeting (a WebSocket handshake, say) and never reads.
class SilentClient
{
public:
    static constexpr int ReceiveBuffer = 4096;

    explicit SilentClient(quint16 port, const QByteArray &greeting = QByteArray())
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            return;
        // Set before connect(), since TCP settles its window scaling during the handshake.
        int size = ReceiveBuffer;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        // A greeting sent in part counts as not connected: the byte counts must match.
        if (m_connected && !greeting.isEmpty())
            m_connected = ::send(m_fd, greeting.constData(), size_t(greeting.size()), 0) == greeting.size();
    }
    ~SilentClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentClient(const SilentClient &) = delete;
    SilentClient &operator=(const SilentClient &) = delete;

    bool isConnected() const { return m_connected; }
    int descriptor() const { return m_fd; }

    // Most bytes the kernel may hold for such a client: the sender's largest send buffer and the receive buffer.
    static qint64 kernelBuffers()
    {
        QFile file(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
        qint64 send = 4 * 1024 * 1024;
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> values = file.readAll().simplified().split(' ');
            // The values are minimum, default and maximum: "4096 16384 4194304" gives 4194304,
            // which added to 4 * 4096 makes 4210688.
            if (values.size() == 3)
                send = values.at(2).toLongLong();
        }
        return send + 4 * ReceiveBuffer;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};
