#include "clock.h"

#include <QElapsedTimer>

#include <atomic>
#include <limits>

namespace {
constexpr qint64 kRunning = std::numeric_limits<qint64>::min();
std::atomic<qint64> s_frozen { kRunning };
std::atomic<qint64> s_frozenElapsed { kRunning };

const QElapsedTimer &steadyClock()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}
} // namespace

qint64 Clock::elapsed()
{
    const qint64 frozen = s_frozenElapsed.load();
    return frozen == kRunning ? steadyClock().elapsed() : frozen;
}

void Clock::setElapsed(qint64 ms)
{
    s_frozenElapsed.store(ms);
}

QDateTime Clock::now()
{
    const qint64 frozen = s_frozen.load();
    if (frozen == kRunning)
        return QDateTime::currentDateTime();
    return QDateTime::fromMSecsSinceEpoch(frozen);
}

void Clock::setNow(const QDateTime &moment)
{
    s_frozen.store(moment.isValid() ? moment.toMSecsSinceEpoch() : kRunning);
}

void Clock::reset()
{
    s_frozen.store(kRunning);
    s_frozenElapsed.store(kRunning);
}
