#include "clock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <limits>

namespace {
constexpr qint64 kRunning = std::numeric_limits<qint64>::min();
std::atomic<qint64> s_frozen { kRunning };
std::atomic<qint64> s_frozenElapsed { kRunning };

struct LastMoment
{
    QMutex lock;
    qint64 moment = kRunning;
    QDateTime local;
};

// Never destroyed: a thread still running at exit may ask for the time.
LastMoment &lastMoment()
{
    static LastMoment *const last = new LastMoment;
    return *last;
}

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
    // the moment before answers, whichever thread asked for it (a port stamps a reply, its driver the answer).
    LastMoment &last = lastMoment();
    const qint64 moment = QDateTime::currentMSecsSinceEpoch();
    {
        QMutexLocker locker(&last.lock);
        if (moment == last.moment)
            return last.local;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(moment);
    QMutexLocker locker(&last.lock);
    last.moment = moment;
    last.local = local;
    return local;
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
