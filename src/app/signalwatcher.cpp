/*
 * Carries SIGTERM and SIGINT from the signal handler into the Qt event loop through a socket pair
 * kept in file-level state. The handler writes to s_fds[1]; the notifier on s_fds[0] wakes
 * takeSignal, which emits signalReceived. One instance at a time can watch.
 */
#include "signalwatcher.h"
#include "app/applog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_fds[2] = { -1, -1 };
const int watched[] = { SIGTERM, SIGINT };

// Async-signal-safe: one write of the signal number, errno left as it was.
void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (s_fds[1] != -1) {
        [[maybe_unused]] const ssize_t written = ::write(s_fds[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
    // A second instance keeps a null m_notifier, so its destructor leaves the first one's
    // descriptors and handlers alone.
    if (s_fds[0] != -1) {
        qCWarning(lcApp) << "Signali se vec prate";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_fds) != 0) {
        qCWarning(lcApp) << "Ne mogu da pratim signale" << ::strerror(errno);
        s_fds[0] = s_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::takeSignal);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : watched)
        ::sigaction(number, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    if (!m_notifier)
        return;
    // Default handling comes back before the descriptors close, so a late signal cannot write to a
    // closed one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : watched)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    ::close(s_fds[0]);
    ::close(s_fds[1]);
    s_fds[0] = s_fds[1] = -1;
}

void SignalWatcher::takeSignal()
{
    unsigned char byte = 0;
    // The socket is non-blocking: the loop drains the queued bytes and ends when read returns -1.
    while (::read(s_fds[0], &byte, 1) == 1) {
        qCWarning(lcApp) << "Primljen signal" << int(byte) << "- gasenje programa";
        emit signalReceived(int(byte));
    }
}
