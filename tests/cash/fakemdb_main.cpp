// A fake NRI MDB interface box with a coin changer behind it as a program: coin types 0.05, 0.1, 0.2, 0.5, 1 and
// 2 EUR, each with its tube. Prints the path a port opens and answers there until it is stopped; the tubes' coin
// counts are kept in the counts file. Coins are put in by commands, a line each, on the input or from a named
// pipe: "coin 0.5" (into its tube), "coin 2 cashbox", and "tubes" prints the tubes' counts.
// Usage: fake_mdb [counts-file [command-pipe]] (counts in coin type order; default 40 40 40 30 25 20)
#include "fakecounts.h"
#include "fakedeviceline.h"
#include "fakelinemain.h"
#include "nriresponder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray credits = QByteArray::fromHex("050a143264c8");

// One command line; false for one that is not known.
bool command(NRIResponder &box, const QByteArray &line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.value(0) == "tubes") {
        QByteArray counts;
        for (int type = 0; type < credits.size(); ++type)
            counts += QByteArray::number(box.tube(type)) + ' ';
        std::printf("tubes %s\n", counts.trimmed().constData());
        std::fflush(stdout);
        return true;
    }
    if (words.value(0) != "coin" || words.size() < 2 || words.size() > 3)
        return false;
    bool ok = false;
    const double value = words.at(1).toDouble(&ok);
    const int route = words.value(2) == "cashbox" ? 0 : 1;
    if (!ok || (words.size() == 3 && route != 0))
        return false;
    for (int type = 0; type < credits.size(); ++type) {
        if (uchar(credits.at(type)) == std::lround(value * 100)) {
            box.insert(type, route);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString countsFile = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QList<int> counts = FakeCounts::load(countsFile, { 40, 40, 40, 30, 25, 20 });
    NRIResponder box;
    box.setCoins(credits);
    box.setTubes(counts);
    FakeDeviceLine line(38400, [&box](const QByteArray &bytes) { return box.feed(bytes); });
    // Commands come on the input, or from a named pipe made when missing and kept open here (so it never ends).
    int commands = STDIN_FILENO;
    if (argc > 2) {
        if (::mkfifo(argv[2], 0600) != 0 && errno != EEXIST)
            return 1;
        commands = ::open(argv[2], O_RDWR | O_NONBLOCK);
        if (commands < 0)
            return 1;
    }
    bool input = true;
    QByteArray pending;
    const auto readCommands = [&] {
        pollfd p = { commands, POLLIN, 0 };
        if (!input || ::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return;
        char buffer[512];
        const ssize_t n = ::read(commands, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            input = false;
            return;
        }
        if (n < 0)
            return;
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray text = pending.left(end);
            pending.remove(0, end + 1);
            if (!text.trimmed().isEmpty() && !line.with([&] { return command(box, text); }))
                std::fprintf(stderr, "fake_mdb: unknown command: %s\n", text.constData());
        }
        // A line longer than any command is dropped.
        if (pending.size() > 4096)
            pending.clear();
    };
    QList<int> saved = counts;
    const auto now = [&line, &box] {
        return line.with([&box] {
            QList<int> tubes;
            for (int type = 0; type < 6; ++type)
                tubes.append(box.tube(type));
            return tubes;
        });
    };
    const int status = FakeLineMain::run(line, [&] {
        readCommands();
        const QList<int> current = now();
        if (current != saved && FakeCounts::save(countsFile, current))
            saved = current;
    });
    if (status == 0)
        FakeCounts::save(countsFile, now());
    return status;
}
