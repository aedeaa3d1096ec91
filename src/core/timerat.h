#pragma once

#include "core/timer.h"

#include <QTime>

// Fires once a day at a time of day; a delay opens a catch-up window after that time.
class TimerAt : public Timer
{
    Q_OBJECT
    Q_PROPERTY(QTime time READ getTime WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(QTime delay READ getDelay WRITE setDelay NOTIFY delayChanged)

public:
    Q_INVOKABLE explicit TimerAt(QObject *parent = nullptr);

signals:
    void timeChanged(QTime time);
    void delayChanged(QTime delay);

public slots:
    void scheduleNext();
    void setTime(QTime time);
    void setDelay(QTime delay);
    QTime getTime() const { return m_time; }
    QTime getDelay() const { return m_delay; }

private:
    void rearm();

    QTime m_time;
    QTime m_delay;
    bool m_firing = false;
};
