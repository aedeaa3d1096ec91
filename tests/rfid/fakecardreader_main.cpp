// A hex-line card reader on a pseudo-terminal, as a program: behind a tilde line at one address it presents its
// cards in turn, the first soon after a port has opened the line and the next one every interval, as a person
// holding them to the reader would. What the host sends it (accept, refuse, unlock) goes to the standard error, one
// frame a line. Prints the path a port opens, then runs until it is stopped. Usage: fake_card_reader interval-ms
// address code...
#include "pseudoterminal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopped = 0;
// A port empties the line as it sets it up: the first card comes a little after the line was opened.
constexpr int firstCardMs = 1500;
// A host that floods the line is heard only up to here before a frame ends.
constexpr int maxFrame = 256;

void writeAll(int fd, const QByteArray &bytes)
{
    int done = 0;
    QElapsedTimer clock;
    clock.start();
    while (done < bytes.size() && clock.elapsed() < 2000) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += int(n);
        else
            QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 1;
    const int interval = QByteArray(argv[1]).toInt();
    const QByteArray address(argv[2]);
    if (interval <= 0 || address.isEmpty())
        return 1;
    QList<QByteArray> codes;
    for (int i = 3; i < argc; ++i)
        codes.append(QByteArray(argv[i]));

    PseudoTerminal line;
    if (!line.isValid())
        return 1;
    // Opened and closed once, the line reports a hang-up for as long as no port holds it open.
    const int probe = PseudoTerminal::openEnd(line.otherEnd());
    if (probe < 0)
        return 1;
    ::close(probe);
    std::signal(SIGINT, [](int) { stopped = 1; });
    std::signal(SIGTERM, [](int) { stopped = 1; });
    std::printf("%s\n", line.otherEnd().toLocal8Bit().constData());
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    qint64 due = -1;
    int next = 0;
    QByteArray frame;
    while (!stopped) {
        pollfd p = { line.master(), POLLIN, 0 };
        const int ready = ::poll(&p, 1, 50);
        if (ready > 0 && (p.revents & POLLHUP)) {
            due = -1;
            QThread::msleep(50);
            continue;
        }
        if (due < 0)
            due = clock.elapsed() + firstCardMs;
        if (clock.elapsed() >= due) {
            writeAll(line.master(), '~' + address + 'k' + codes.at(next) + '\r');
            next = (next + 1) % codes.size();
            due = clock.elapsed() + interval;
        }
        if (ready <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(line.master(), buffer, sizeof buffer);
        if (n <= 0) {
            // No port on the other end (yet, or any more).
            QThread::msleep(50);
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\r' || frame.size() >= maxFrame) {
                std::fprintf(stderr, "fake_card_reader heard %s\n", frame.constData());
                std::fflush(stderr);
                frame.clear();
            }
            if (buffer[i] != '\r' && buffer[i] != '\n')
                frame.append(buffer[i]);
        }
    }
    return 0;
}
