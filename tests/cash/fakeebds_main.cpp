// A fake MEI note recycler on EBDS as a program: 5, 10 and 20 EUR in its note table, a 5 EUR and a 10 EUR
// recycler. Prints the path a port opens and answers there until it is stopped; the recyclers' note counts are
// kept in the counts file. Notes are inserted by commands, a line each, read from the input or from a named pipe:
// "note 20" (or "20") puts a 20 EUR note into the acceptor. Usage: fake_ebds [counts-file [command-pipe]]
// (counts: 5 EUR notes, 10 EUR notes; default 20 10)
#include "ebdsresponder.h"
#include "fakecounts.h"
#include "fakedeviceline.h"
#include "fakelinemain.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The bounds of one command line: a longer one is dropped.
constexpr int longestCommand = 4096;

// Reads the commands that arrived on fd without waiting; false once it has ended.
bool readCommands(int fd, QByteArray &pending, const std::function<bool(const QByteArray &)> &run)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
        return true;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (n > 0)
        pending.append(buffer, int(n));
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray text = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        if (!text.isEmpty() && !run(text))
            std::fprintf(stderr, "fake_ebds: unknown command: %s\n", text.constData());
    }
    if (pending.size() > longestCommand)
        pending.clear();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString countsFile = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QList<int> counts = FakeCounts::load(countsFile, { 20, 10 });
    EBDSResponder device;
    device.addNote(EBDSResponder::record(1, "EUR", "005", "00", "A001"));
    device.addNote(EBDSResponder::record(2, "EUR", "010", "00", "A002"));
    device.addNote(EBDSResponder::record(3, "EUR", "020", "00", "A003"));
    device.addRecycler({ 1, counts.at(0), 52, EBDSResponder::record(1, "EUR", "005", "00", "A001") });
    device.addRecycler({ 1, counts.at(1), 50, EBDSResponder::record(2, "EUR", "010", "00", "A002") });
    FakeDeviceLine line(9600, [&device](const QByteArray &bytes) { return device.feed(bytes); });
    // Commands come on the input, or from a named pipe kept open here (so it never ends).
    int commands = STDIN_FILENO;
    if (argc > 2) {
        commands = ::open(argv[2], O_RDWR | O_NONBLOCK);
        if (commands < 0)
            return 1;
    }
    bool input = true;
    QByteArray pending;
    const auto run = [&line, &device](const QByteArray &text) {
        QByteArray value = text;
        if (value.startsWith("note "))
            value = value.mid(5);
        return line.with([&device, &value] {
            const int index = device.noteIndex(value);
            if (index > 0)
                device.insert(index);
            return index > 0;
        });
    };
    QList<int> saved = counts;
    const auto now = [&line, &device] {
        return line.with([&device] { return QList<int> { device.recyclerCount(1), device.recyclerCount(2) }; });
    };
    const int status = FakeLineMain::run(line, [&] {
        if (input)
            input = readCommands(commands, pending, run);
        const QList<int> current = now();
        if (current != saved && FakeCounts::save(countsFile, current))
            saved = current;
    });
    if (status == 0)
        FakeCounts::save(countsFile, now());
    return status;
}
