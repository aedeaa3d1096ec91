/*
 * Arms a single-shot timer for the next occurrence of a time of day and arms it again at each
 * timeout, so it repeats daily. setDelay needs a time set before it, because its window is
 * measured from that time.
 */
#include "timerat.h"
#include "core/corelog.h"

#include "core/clock.h"

#include <QDebug>

namespace {

constexpr int kDay = 86400000;
// A precise timer can still fire a little early; a re-arm this close to the time goes to the next day.
constexpr int kEarlyFiring = 1000;
constexpr int kCatchUp = 10000;

// Counts forward, past midnight when needed: 23:00 to 01:00 gives -79200000, and adding kDay makes
// it 7200000, two hours.
int msecsBetween(const QTime &from, const QTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    int diff = to.msecsSinceStartOfDay() - from.msecsSinceStartOfDay();
    if (diff < 0)
        diff += kDay;
    return diff;
}

} // namespace

TimerAt::TimerAt(QObject *parent)
    : Timer(parent)
{
    setSingleShot(true);
    setTimerType(Qt::PreciseTimer);
    connect(this, &QTimer::timeout, this, &TimerAt::rearm);
}

void TimerAt::rearm()
{
    m_firing = true;
    scheduleNext();
    m_firing = false;
}

void TimerAt::scheduleNext()
{
    int wait = msecsBetween(Clock::time(), m_time);
    // Firing 400 ms early would leave a wait of 400 and a second firing the same day; here it
    // becomes 86400400.
    if (m_firing && wait < kEarlyFiring)
        wait += kDay;
    start(wait);
    qCDebug(lcCore) << objectName() << "zakazujem tajmer za " << QTime(0, 0).addMSecs(wait);
}

void TimerAt::setTime(QTime time)
{
    qCDebug(lcCore) << objectName() << "podesava se vrijeme na " << time;
    if (time == m_time)
        return;
    m_time = time;
    if (!m_time.isNull())
        scheduleNext();
    emit timeChanged(time);
}

void TimerAt::setDelay(QTime delay)
{
    if (delay == m_delay)
        return;
    m_delay = delay;
    if (m_time.isNull()) {
        qCCritical(lcCore) << objectName() << " Prvo treba podesiti time, pa zatim delay";
    } else {
        const int elapsed = msecsBetween(m_time, Clock::time());
        const int window = msecsBetween(m_time, m_delay);
        // With time 08:00 and delay 10:00, setting the delay at 09:00 fires within seconds; at
        // 11:00 it waits for tomorrow.
        if (elapsed < window)
            start(kCatchUp);
        else
            scheduleNext();
    }
    emit delayChanged(delay);
}
