/*
 * Limits each cause to a burst of written lines per time window. log() writes the first lines of a
 * window and counts the rest in the cause's entry, and a held count leaves through writeCount(),
 * called by the next line after the window, by expire() or by flush(). The one timer serves all
 * entries: it is armed when a line is counted and re-armed only while a count is still held.
 */
#include "logthrottle.h"

#include "core/clock.h"

#include <QDebug>
#include <QMessageLogger>

namespace {

// The leading control character keeps the shared key apart from causes made of printable text.
const QString overflowCause = QStringLiteral("\x01overflow");

} // namespace

LogThrottle::LogThrottle(int intervalMs, int burst)
    : m_interval(qMax(1, intervalMs))
    , m_burst(qMax(0, burst))
{
    m_timer.setSingleShot(true);
    // The timer is also the connection's context, because this class is no QObject.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { expire(); });
}

LogThrottle::~LogThrottle()
{
    flush();
}

bool LogThrottle::enabled(QtMsgType type, const QLoggingCategory &category)
{
    switch (type) {
    case QtDebugMsg:
        return category.isDebugEnabled();
    case QtInfoMsg:
        return category.isInfoEnabled();
    case QtWarningMsg:
        return category.isWarningEnabled();
    case QtCriticalMsg:
    case QtFatalMsg:
        return category.isCriticalEnabled();
    }
    return true;
}

void LogThrottle::write(QtMsgType type, const QLoggingCategory &category, const QString &line)
{
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg:
        logger.debug().noquote() << line;
        break;
    case QtInfoMsg:
        logger.info().noquote() << line;
        break;
    case QtWarningMsg:
        logger.warning().noquote() << line;
        break;
    case QtCriticalMsg:
    // A fatal line goes out as critical, since logging it as fatal would end the program.
    case QtFatalMsg:
        logger.critical().noquote() << line;
        break;
    }
}

void LogThrottle::writeCount(Cause &cause)
{
    // The category stays null until a line is counted, so a fresh entry writes nothing.
    if (cause.counted > 0 && cause.category)
        write(cause.type, *cause.category, cause.last + QStringLiteral(" (ponovljeno %1 puta)").arg(cause.counted));
    // Only the count is reset: after a flush() the window and its used burst remain, so further
    // lines are still counted.
    cause.counted = 0;
    cause.last.clear();
}

void LogThrottle::log(QtMsgType type, const QLoggingCategory &category, const QString &cause, const QString &line)
{
    if (!enabled(type, category))
        return;
    const qint64 now = Clock::elapsed();
    auto it = m_causes.find(cause);
    // A cause already followed keeps its own entry even when the map is full; with the shared
    // entry the map holds at most 257.
    if (it == m_causes.end()) {
        // Past the bound, further causes share one count.
        const QString key = m_causes.size() >= MaxCauses ? overflowCause : cause;
        it = m_causes.find(key);
        if (it == m_causes.end()) {
            Cause fresh;
            fresh.windowStart = now;
            it = m_causes.insert(key, fresh);
        }
    }
    Cause &entry = it.value();
    if (now - entry.windowStart >= m_interval) {
        writeCount(entry);
        entry.windowStart = now;
        entry.written = 0;
    }
    if (entry.written < m_burst) {
        ++entry.written;
        write(type, category, line);
        return;
    }
    ++entry.counted;
    entry.type = type;
    // Only the address is kept, so the category must outlive the entry.
    entry.category = &category;
    entry.last = line;
    // With an interval of 10000 ms, a line counted 3000 ms into its window arms the timer for 7000
    // ms.
    if (!m_timer.isActive())
        m_timer.start(int(qBound<qint64>(1, entry.windowStart + m_interval - now, m_interval)));
}

void LogThrottle::expire()
{
    const qint64 now = Clock::elapsed();
    qint64 next = -1;
    for (auto it = m_causes.begin(); it != m_causes.end();) {
        const qint64 end = it->windowStart + m_interval;
        if (now >= end) {
            writeCount(it.value());
            // Quiet for a whole interval: the next line of the cause starts afresh.
            it = m_causes.erase(it);
            continue;
        }
        // Entries without a count do not keep the timer going; they stay until a later run finds
        // them ended.
        if (it->counted > 0 && (next < 0 || end < next))
            next = end;
        ++it;
    }
    if (next >= 0)
        m_timer.start(int(qBound<qint64>(1, next - now, m_interval)));
}

void LogThrottle::flush()
{
    for (auto it = m_causes.begin(); it != m_causes.end(); ++it)
        writeCount(it.value());
}
