// A fake NRI MDB interface box with a coin changer behind it as a program: coin types 0.05, 0.1, 0.2, 0.5, 1 and
// 2 EUR, each with its tube. Prints the path a port opens and answers there until it is stopped; the tubes' coin
// counts are kept in the counts file. Usage: fake_mdb [counts-file] (counts in coin type order; default
// 40 40 40 30 25 20)
#include "fakecounts.h"
#include "fakedeviceline.h"
#include "fakelinemain.h"
#include "nriresponder.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString countsFile = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QList<int> counts = FakeCounts::load(countsFile, { 40, 40, 40, 30, 25, 20 });
    NRIResponder box;
    box.setCoins(QByteArray::fromHex("050a143264c8"));
    box.setTubes(counts);
    FakeDeviceLine line(38400, [&box](const QByteArray &bytes) { return box.feed(bytes); });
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
        const QList<int> current = now();
        if (current != saved && FakeCounts::save(countsFile, current))
            saved = current;
    });
    if (status == 0)
        FakeCounts::save(countsFile, now());
    return status;
}
