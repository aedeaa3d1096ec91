#pragma once

#include <QList>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Brings the process to its file-descriptor limit while it lives: lowers the soft limit and opens /dev/null
// until no descriptor is left. The limit and the descriptors are given back at the end.
class DescriptorsUsedUp
{
public:
    explicit DescriptorsUsedUp(rlim_t limit = 512)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = qMin(m_saved.rlim_cur, limit);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (rlim_t i = 0; i <= low.rlim_cur; ++i) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                m_reached = errno == EMFILE;
                break;
            }
            m_fds.append(fd);
        }
    }
    ~DescriptorsUsedUp() { release(); }

    bool reached() const { return m_reached; }
    void release()
    {
        for (int fd : qAsConst(m_fds))
            ::close(fd);
        m_fds.clear();
        if (m_saved.rlim_cur != 0)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
        m_saved.rlim_cur = 0;
    }

private:
    rlimit m_saved {};
    QList<int> m_fds;
    bool m_reached = false;
};

// Raises the soft descriptor limit as far as the hard limit allows, up to the wanted number; returns the limit.
inline rlim_t raiseDescriptorLimit(rlim_t wanted)
{
    rlimit limits {};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    if (limits.rlim_cur < wanted) {
        limits.rlim_cur = qMin(wanted, limits.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limits);
        ::getrlimit(RLIMIT_NOFILE, &limits);
    }
    return limits.rlim_cur;
}
