#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QThread>

#include <csignal>
#include <cstdio>

// What a fake device run as a program shares: its line's speed from the first argument, and the loop that
// prints the path a port opens on the first line of output and answers there until SIGINT or SIGTERM.
namespace FakeLineMain {

inline volatile std::sig_atomic_t stopped = 0;

// The first argument as a speed, the fallback without one; 0 for one that is not a speed.
inline int baud(int argc, char **argv, int fallback)
{
    return argc > 1 ? qMax(QByteArray(argv[1]).toInt(), 0) : fallback;
}

// `each` runs every 100 ms while the line answers (a fake that keeps its counts saves them there).
template<class Line, class Each> int run(Line &line, Each each)
{
    if (!line.isValid())
        return 1;
    std::signal(SIGINT, [](int) { stopped = 1; });
    std::signal(SIGTERM, [](int) { stopped = 1; });
    std::printf("%s\n", qPrintable(line.path()));
    std::fflush(stdout);
    line.start();
    while (!stopped) {
        QThread::msleep(100);
        each();
    }
    line.stop();
    return 0;
}

template<class Line> int run(Line &line)
{
    return run(line, [] {});
}

} // namespace FakeLineMain
