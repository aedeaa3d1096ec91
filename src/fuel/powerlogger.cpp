/*
 * Feeds a constant value to the base class from a timer created on the first setInterval(). The
 * first tick inserts a row and the following ones only move its date, so the row ends at the last
 * tick.
 */
#include "powerlogger.h"

#include <QTimer>

PowerLogger::PowerLogger(QObject *parent)
    : ValueLogger(parent)
{
}

int PowerLogger::getInterval() const
{
    return m_timer ? m_timer->interval() : 0;
}

bool PowerLogger::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void PowerLogger::setInterval(int interval)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &PowerLogger::setValueOn);
    }
    // A new timer already has interval 0, so setting 0 first returns here without starting it.
    if (interval == m_timer->interval())
        return;
    if (interval != 0) {
        m_timer->setInterval(interval);
        m_timer->start();
    } else {
        // Stopped explicitly, because a running timer with interval 0 would fire on every pass of
        // the event loop.
        m_timer->stop();
        m_timer->setInterval(0);
    }
    emit intervalChanged(interval);
}

void PowerLogger::setValueOn()
{
    setValue(220);
}
