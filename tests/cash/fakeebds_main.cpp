// A fake MEI note recycler on EBDS as a program: 5, 10 and 20 EUR in its note table, a 5 EUR and a 10 EUR
// recycler. Prints the path a port opens and answers there until it is stopped; the recyclers' note counts are
// kept in the counts file. Notes are inserted by commands, a line each, read from the input or from a named pipe:
// "note 20" (or "20") puts a 20 EUR note into the acceptor. Usage: fake_ebds [counts-file [command-pipe]]
// (counts: 5 EUR notes, 10 EUR notes; default 20 10)
#include "ebdsresponder.h"
#include "fakecommands.h"
#include "fakecounts.h"
#include "fakedeviceline.h"
#include "fakelinemain.h"

#include <QCoreApplication>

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
    FakeCommands commands("fake_ebds");
    if (argc > 2 && !commands.openPipe(argv[2]))
        return 1;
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
        commands.take(run);
        const QList<int> current = now();
        if (current != saved && FakeCounts::save(countsFile, current))
            saved = current;
    });
    if (status == 0)
        FakeCounts::save(countsFile, now());
    return status;
}
