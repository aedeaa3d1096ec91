/*
 * Plays the daemon's side of the socket protocol on a thread of its own, while the test's thread
 * sets results and levels and reads the command log. run() polls the listening socket and the
 * clients, and serve() cuts the received bytes into records and answers them. A connection begins
 * as a command connection and turns into a notify one when it sends the in-band open command.
 * Reports are written straight from the thread that calls level() or watchdogTimeout(). m_mutex
 * guards the client list, log, results and counters that both threads use.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A pigpio daemon on 127.0.0.1 for the real client library: answers each 16-byte command record with the result
// in its last field, records the commands, and sends 12-byte level and watchdog reports on the notify sockets.
class FakePigpiod
{
public:
    // Copied to and from the wire as raw bytes, so it has to stay exactly four 32-bit fields in
    // this order.
    struct Command
    {
        uint32_t cmd = 0;
        uint32_t p1 = 0;
        uint32_t p2 = 0;
        uint32_t p3 = 0;
    };
    // The daemon's command numbers that tests look at.
    enum : uint32_t {
        Modes = 0,
        Pud = 2,
        Write = 4,
        Watchdog = 9,
        ReadBank1 = 10,
        NotifyBegin = 19,
        NotifyClose = 21,
        NotifyOpenInBand = 99
    };

    FakePigpiod()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        // On failure the port stays 0 and no thread is started, which isValid() reports.
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listen, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the socket listens and the port is known.
        m_thread = std::thread([this] { run(); });
    }
    ~FakePigpiod()
    {
        // The thread sees the flag after its current poll, which waits at most 10 ms. It has to be
        // joined before the descriptors it uses are closed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Client &client : qAsConst(m_clients))
            ::close(client.fd);
        ::close(m_listen);
    }

    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }

    // A negative number returns the whole log, commands(Write) only the records with cmd 4.
    // In-band notify opens are not in the log.
    QList<Command> commands(int cmd = -1) const
    {
        QMutexLocker lock(&m_mutex);
        QList<Command> found;
        for (const Command &c : m_commands) {
            if (cmd < 0 || c.cmd == uint32_t(cmd))
                found.append(c);
        }
        return found;
    }
    // Command connections accepted so far (a notify connection is not counted).
    int connections() const
    {
        QMutexLocker lock(&m_mutex);
        // Each notify connection was counted on accept as well: three accepted, one of them
        // notify, gives 2.
        return m_accepted - m_notifies;
    }
    // Command connections still open.
    int openConnections() const
    {
        QMutexLocker lock(&m_mutex);
        int open = 0;
        for (const Client &client : m_clients)
            open += client.notify ? 0 : 1;
        return open;
    }
    // The result the daemon gives for a command (0 unless set).
    void setResult(uint32_t cmd, int32_t result)
    {
        QMutexLocker lock(&m_mutex);
        // Has no effect for ReadBank1 and NotifyOpenInBand, whose results serve() works out
        // itself.
        m_results.insert(cmd, result);
    }
    // A pin changes level: every notify connection gets a report with all levels.
    void level(unsigned gpio, bool high)
    {
        QMutexLocker lock(&m_mutex);
        // Holds one bit for each of pins 0 to 31. From all high, level(4, false) leaves
        // 0xFFFFFFEF. A report goes out even when the level did not change.
        m_levels = high ? m_levels | (1u << gpio) : m_levels & ~(1u << gpio);
        report(0);
    }
    // A falling edge and the rising one after it.
    void pulse(unsigned gpio)
    {
        // level() takes the mutex itself, so it must not be held here; the two edges go out as two
        // reports.
        level(gpio, false);
        level(gpio, true);
    }
    void watchdogTimeout(unsigned gpio)
    {
        QMutexLocker lock(&m_mutex);
        // Bit 5 marks a watchdog report and the five bits below carry the pin: pin 4 gives 0x24.
        // The levels stay as they were.
        report(uint16_t(0x20 | gpio));
    }

private:
    struct Client
    {
        int fd = -1;
        bool notify = false;
        QByteArray pending;
    };

    // Under the lock.
    void report(uint16_t flags)
    {
        for (const Client &client : qAsConst(m_clients)) {
            if (!client.notify)
                continue;
            unsigned char record[12];
            // Sequence and tick advance for each record sent, so two notify connections share one
            // count. The tick is a plain counter, not a clock.
            const uint16_t seq = m_seq++;
            const uint32_t tick = m_tick += 1000;
            std::memcpy(record, &seq, 2);
            std::memcpy(record + 2, &flags, 2);
            std::memcpy(record + 4, &tick, 4);
            std::memcpy(record + 8, &m_levels, 4);
            sendAll(client.fd, reinterpret_cast<const char *>(record), 12);
        }
    }
    static void sendAll(int fd, const char *data, int size)
    {
        int done = 0;
        while (done < size) {
            // MSG_NOSIGNAL keeps a client that has gone from ending the test program with SIGPIPE.
            // A short send goes on with the rest.
            const ssize_t n = ::send(fd, data + done, size_t(size - done), MSG_NOSIGNAL);
            if (n <= 0 && errno != EINTR)
                return;
            if (n > 0)
                done += int(n);
        }
    }
    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds;
            {
                // The list is rebuilt each turn under the lock, but the poll runs without it, so
                // the test's calls are not held up by the wait.
                QMutexLocker lock(&m_mutex);
                fds.push_back({ m_listen, POLLIN, 0 });
                for (const Client &client : qAsConst(m_clients))
                    fds.push_back({ client.fd, POLLIN, 0 });
            }
            if (::poll(fds.data(), nfds_t(fds.size()), 10) <= 0)
                continue;
            if (fds.at(0).revents & POLLIN) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd >= 0) {
                    QMutexLocker lock(&m_mutex);
                    m_clients.append({ fd, false, QByteArray() });
                    ++m_accepted;
                }
            }
            // Only descriptors polled this turn are looked at; a client just accepted waits for
            // the next one. A hangup also leads to serve(), where recv() shows it.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds.at(i).revents)
                    serve(fds.at(i).fd);
            }
        }
    }
    void serve(int fd)
    {
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        QMutexLocker lock(&m_mutex);
        int index = -1;
        for (int i = 0; i < m_clients.size(); ++i) {
            if (m_clients.at(i).fd == fd)
                index = i;
        }
        if (index < 0)
            return;
        // Zero means the client closed, a negative value an error; both drop the client, while the
        // accepted count stays.
        if (n <= 0) {
            ::close(fd);
            m_clients.removeAt(index);
            return;
        }
        Client &client = m_clients[index];
        client.pending.append(buffer, int(n));
        // TCP keeps no record borders: of 20 bytes, 16 are served and 4 wait in pending for the
        // next read.
        while (client.pending.size() >= 16) {
            Command c;
            std::memcpy(&c, client.pending.constData(), 16);
            client.pending.remove(0, 16);
            int32_t result = m_results.value(c.cmd, 0);
            if (c.cmd == NotifyOpenInBand) {
                client.notify = true;
                ++m_notifies;
                result = m_nextHandle++;
            } else {
                if (c.cmd == ReadBank1)
                    result = int32_t(m_levels);
                m_commands.append(c);
            }
            // The reply is the request with its last field replaced. The log took its copy before
            // this, so it keeps p3 as the client sent it.
            c.p3 = uint32_t(result);
            sendAll(fd, reinterpret_cast<const char *>(&c), 16);
        }
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    // Atomic because the destructor sets it without the mutex while the thread reads it.
    std::atomic<bool> m_stop { false };
    int m_accepted = 0;
    int m_notifies = 0;
    mutable QMutex m_mutex;
    QList<Client> m_clients;
    QList<Command> m_commands;
    QMap<uint32_t, int32_t> m_results;
    uint32_t m_levels = 0xFFFFFFFF;
    uint16_t m_seq = 0;
    uint32_t m_tick = 0;
    int32_t m_nextHandle = 0;
};
