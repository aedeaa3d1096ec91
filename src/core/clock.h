#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// The program's one clock. Everything that depends on the time of day asks it, so tests can freeze it.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    // Milliseconds on a steady clock that a change of the time of day does not move: for due times and delays.
    static qint64 elapsed();

    // Freezes the clock at a moment; reset() lets it follow the system clock again.
    static void setNow(const QDateTime &moment);
    // Freezes the steady clock at a value (tests step it to drive due times); reset() lets it run again.
    static void setElapsed(qint64 ms);
    static void reset();
};
