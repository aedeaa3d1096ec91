// A fake NRI MDB interface box with a coin changer behind it as a program: coin types 0.05, 0.1, 0.2, 0.5, 1 and
// 2 EUR, each with its tube. Prints the path a port opens and answers there until it is stopped; the tubes' coin
// counts are kept in the counts file. Coins are put in by commands, a line each, on the input or from a named
// pipe: "coin 0.5" (into its tube), "coin 2 cashbox", and "tubes" prints the tubes' counts.
// Usage: fake_mdb [counts-file [command-pipe]] (counts in coin type order; default 40 40 40 30 25 20)
#include "fakecommands.h"
#include "fakecounts.h"
#include "fakedeviceline.h"
#include "fakelinemain.h"
#include "nriresponder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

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
    // The named pipe is made when missing.
    FakeCommands commands("fake_mdb");
    if (argc > 2 && ((::mkfifo(argv[2], 0600) != 0 && errno != EEXIST) || !commands.openPipe(argv[2])))
        return 1;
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
        commands.take([&](const QByteArray &text) { return line.with([&] { return command(box, text); }); });
        const QList<int> current = now();
        if (current != saved && FakeCounts::save(countsFile, current))
            saved = current;
    });
    if (status == 0)
        FakeCounts::save(countsFile, now());
    return status;
}
