#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// A pseudo-terminal pair made by a test: the test keeps the master, a port opens the other end.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        char name[64] = {};
        if (m_master != -1 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0
            && ::ptsname_r(m_master, name, sizeof name) == 0)
            m_otherEnd = QString::fromLatin1(name);
    }
    ~PseudoTerminal() { closeMaster(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master != -1 && !m_otherEnd.isEmpty(); }
    int master() const { return m_master; }
    QString otherEnd() const { return m_otherEnd; }
    void closeMaster()
    {
        if (m_master != -1)
            ::close(m_master);
        m_master = -1;
    }

    // Opens an end of a line by path as a second program would; reads do not block.
    static int openEnd(const QString &path)
    {
        return ::open(path.toLatin1().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }

    // Reads from the descriptor until the bytes seen so far equal want, or the time is up. The event
    // loop keeps running meanwhile, for ports that write from it.
    static QByteArray readFor(int fd, const QByteArray &want, int ms = 3000)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got != want && clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pollfd p = { fd, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
        }
        return got;
    }

private:
    int m_master = -1;
    QString m_otherEnd;
};
