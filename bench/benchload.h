#pragma once

#include <QFile>
#include <QString>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <vector>

// The machine's load averages over 1, 5 and 15 minutes and its processors, to print beside a figure.
inline QString benchLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    QString averages = QStringLiteral("?");
    if (file.open(QIODevice::ReadOnly))
        averages = QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
    return QStringLiteral("load %1 on %2 processors").arg(averages).arg(QThread::idealThreadCount());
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
