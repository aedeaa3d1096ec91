#pragma once

#include <QDebug>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <initializer_list>

// Keeps lines that a peer can cause at will (one per connection, per refused client, per request) from filling the
// log: of each cause the first few lines of an interval are written, the rest only counted, and when the interval
// ends the last of them is written once with the count (" (ponovljeno N puta)"). Lives in the thread that logs
// through it.
class LogThrottle
{
public:
    static constexpr int DefaultInterval = 10 * 1000;
    static constexpr int DefaultBurst = 5;
    // Causes followed at once; a line of a further cause is counted with the others past it.
    static constexpr int MaxCauses = 256;

    explicit LogThrottle(int intervalMs = DefaultInterval, int burst = DefaultBurst);
    // Counts still held are written.
    ~LogThrottle();
    LogThrottle(const LogThrottle &) = delete;
    LogThrottle &operator=(const LogThrottle &) = delete;

    // Whether a line of that level would be written at all, so that a caller need not build it.
    static bool enabled(QtMsgType type, const QLoggingCategory &category);
    // Writes the line (already in the debug stream's form) at the level of the category, or counts it.
    void log(QtMsgType type, const QLoggingCategory &category, const QString &cause, const QString &line);
    // Writes every count held now.
    void flush();

    // The text the debug stream makes of the values, as a log line shows them.
    template<class... Values> static QString text(const Values &...values)
    {
        QString line;
        {
            QDebug stream(&line);
            (void)std::initializer_list<int> { ((void)(stream << values), 0)... };
        }
        if (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line;
    }

private:
    struct Cause
    {
        qint64 windowStart = 0;
        int written = 0;
        int counted = 0;
        QtMsgType type = QtDebugMsg;
        const QLoggingCategory *category = nullptr;
        QString last;
    };
    static void write(QtMsgType type, const QLoggingCategory &category, const QString &line);
    static void writeCount(Cause &cause);
    // Writes the counts of the intervals that have ended and forgets causes quiet for a whole interval.
    void expire();

    int m_interval;
    int m_burst;
    QHash<QString, Cause> m_causes;
    QTimer m_timer;
};
