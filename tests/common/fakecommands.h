#pragma once

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

// The commands of a fake device program, a line each: read from its input, or from a named pipe kept open here
// for writing too (so that it never ends), without waiting.
class FakeCommands
{
public:
    // The bounds of one command line: a longer one is dropped.
    static constexpr int longestCommand = 4096;

    explicit FakeCommands(const char *program)
        : m_program(program)
    {
    }
    FakeCommands(const FakeCommands &) = delete;
    FakeCommands &operator=(const FakeCommands &) = delete;
    ~FakeCommands()
    {
        if (m_fd != STDIN_FILENO && m_fd >= 0)
            ::close(m_fd);
    }

    // Reads from the named pipe instead of the input; false when it cannot be opened.
    bool openPipe(const char *path)
    {
        m_fd = ::open(path, O_RDWR | O_NONBLOCK);
        return m_fd >= 0;
    }
    // What to poll for commands; -1 once the input has ended.
    int fd() const { return m_open ? m_fd : -1; }

    // Runs each command line that has arrived, trimmed; one that run refuses is reported as unknown.
    void take(const std::function<bool(const QByteArray &)> &run)
    {
        pollfd p { fd(), POLLIN, 0 };
        if (p.fd < 0 || ::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return;
        char buffer[512];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            m_open = false;
            return;
        }
        if (n < 0)
            return;
        m_pending.append(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray text = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (!text.isEmpty() && !run(text))
                std::fprintf(stderr, "%s: unknown command: %s\n", m_program, text.constData());
        }
        if (m_pending.size() > longestCommand)
            m_pending.clear();
    }

private:
    const char *m_program;
    int m_fd = STDIN_FILENO;
    bool m_open = true;
    QByteArray m_pending;
};
