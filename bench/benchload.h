#pragma once

#include "core/heap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// A benchmark's process keeps its heap as the program's does from its start.
inline const bool benchHeapAsTheProgram = (Heap::keepFreedMemory(), true);

// The machine's load averages over 1, 5 and 15 minutes and its processors, to print beside a figure.
inline QString benchLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    QString averages = QStringLiteral("?");
    if (file.open(QIODevice::ReadOnly))
        averages = QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
    return QStringLiteral("load %1 on %2 processors").arg(averages).arg(QThread::idealThreadCount());
}

// The time the host of a virtual machine has kept its processors from running it (steal), summed over all of them,
// in milliseconds since boot; 0 where the kernel counts none. Two readings around a figure tell how much of it the
// host took.
inline double benchStealMs()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // cpu user nice system idle iowait irq softirq steal ...
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    const long ticks = sysconf(_SC_CLK_TCK);
    if (fields.size() < 9 || fields.at(0) != "cpu" || ticks <= 0)
        return 0;
    return fields.at(8).toDouble() * 1000 / double(ticks);
}

// The runs of a benchmark: KASA_BENCH_RUNS when it is set above 0, else the benchmark's own count.
inline int benchRuns(int fallback)
{
    const int given = qEnvironmentVariableIntValue("KASA_BENCH_RUNS");
    return given > 0 ? given : fallback;
}

// The steady clock in nanoseconds.
inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The median of the figures (of an even count, the upper middle one).
template<typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Message handlers of the runs: only critical and fatal messages reach standard error, or warnings as well.
inline void benchErrorsOnly(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

inline void benchWarningsAndErrors(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Runs the events until done holds or ms milliseconds have passed; whether it holds.
inline bool benchWaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}
