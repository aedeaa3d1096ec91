#include "clock.h"

#include <atomic>
#include <limits>

namespace {
constexpr qint64 kRunning = std::numeric_limits<qint64>::min();
std::atomic<qint64> s_frozen { kRunning };
} // namespace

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
}
