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

    // Freezes the clock at a moment; reset() lets it follow the system clock again.
    static void setNow(const QDateTime &moment);
    static void reset();
};
