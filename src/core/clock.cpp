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
    if (frozen != kRunning)
        return QDateTime::fromMSecsSinceEpoch(frozen);
    // The local time of a moment asks the system for its zone, a file read each time; within one millisecond
    // the moment before answers.
    thread_local qint64 lastMoment = kRunning;
    thread_local QDateTime last;
    const qint64 moment = QDateTime::currentMSecsSinceEpoch();
    if (moment != lastMoment) {
        last = QDateTime::fromMSecsSinceEpoch(moment);
        lastMoment = moment;
    }
    return last;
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
