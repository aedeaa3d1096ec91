// The car park's lane controllers as a program: the fake lanes on a pseudo-terminal. Prints the path a port
// opens and answers there until it is stopped; reads commands for the lanes from its input, a line each (see
// FakeLanes::command), or from a named pipe. Usage: fake_lanes [ticket-journal [command-pipe]]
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

// The bounds of one command line: a longer one is dropped.
constexpr int longestCommand = 4096;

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
    // Commands come on the input, or from a named pipe kept open here (so it never ends).
    int commands = STDIN_FILENO;
    if (argc > 2) {
        commands = ::open(argv[2], O_RDWR | O_NONBLOCK);
        if (commands < 0)
            return 1;
    }
    bool input = true;
    QByteArray command;
    while (!stopped) {
        pollfd p[2] = { { line.master(), POLLIN, 0 }, { input ? commands : -1, POLLIN, 0 } };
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
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t n = ::read(commands, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                input = false;
            } else if (n > 0) {
                command.append(buffer, int(n));
                int end;
                while ((end = command.indexOf('\n')) >= 0) {
                    const QByteArray text = command.left(end);
                    command.remove(0, end + 1);
                    if (!lanes.command(text, clock.elapsed()))
                        std::fprintf(stderr, "fake_lanes: unknown command: %s\n", text.constData());
                }
                if (command.size() > longestCommand)
                    command.clear();
            }
        }
        writeAll(line.master(), lanes.tick(clock.elapsed()));
    }
    return 0;
}
