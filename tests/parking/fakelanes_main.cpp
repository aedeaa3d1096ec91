// The car park's lane controllers as a program: the fake lanes on a pseudo-terminal. Prints the path a port
// opens and answers there until it is stopped; reads commands for the lanes from its input, a line each (see
// FakeLanes::command), or from a named pipe. Usage: fake_lanes [ticket-journal [command-pipe]]
#include "fakecommands.h"
#include "fakelanes.h"
#include "pseudoterminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopped = 0;

void writeAll(int fd, const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size() && !stopped) {
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w > 0) {
            done += int(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            // Nobody on the other end: what the lanes said is lost, as on a line without a host.
            return;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PseudoTerminal line;
    if (!line.isValid())
        return 1;
    // Raw from the start: what the lanes report before a port has opened the line and set it up would otherwise
    // wait there with its carriage returns turned into line feeds.
    const int end = PseudoTerminal::openEnd(line.otherEnd());
    termios settings;
    if (end < 0 || ::tcgetattr(end, &settings) != 0)
        return 1;
    ::cfmakeraw(&settings);
    ::tcsetattr(end, TCSANOW, &settings);
    ::close(end);
    // The addresses the car park's tilde line gives its entry, exit and communication controllers and the
    // entry's ticket printer.
    FakeLanes lanes({ "!A", "!B", "!C" }, "!B2", argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    std::signal(SIGINT, [](int) { stopped = 1; });
    std::signal(SIGTERM, [](int) { stopped = 1; });
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("%s\n", qPrintable(line.otherEnd()));
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    FakeCommands commands("fake_lanes");
    if (argc > 2 && !commands.openPipe(argv[2]))
        return 1;
    while (!stopped) {
        pollfd p[2] = { { line.master(), POLLIN, 0 }, { commands.fd(), POLLIN, 0 } };
        ::poll(p, 2, 20);
        if (p[0].revents & POLLIN) {
            char buffer[512];
            const ssize_t n = ::read(line.master(), buffer, sizeof buffer);
            if (n > 0)
                writeAll(line.master(), lanes.feed(QByteArray(buffer, int(n)), clock.elapsed()));
        } else if (p[0].revents & (POLLHUP | POLLERR)) {
            // No port has the line open yet, or it has closed it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (p[1].revents & (POLLIN | POLLHUP))
            commands.take([&](const QByteArray &text) { return lanes.command(text, clock.elapsed()); });
        writeAll(line.master(), lanes.tick(clock.elapsed()));
    }
    return 0;
}
