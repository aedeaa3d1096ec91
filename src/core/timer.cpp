/*
 * Blocks the caller in a nested event loop that keeps handling the thread's events; the time-out
 * or stopWaiting() quits that loop, which the first wait creates and later ones reuse.
 */
#include "timer.h"
#include "core/clock.h"
#include "core/corelog.h"

#include <QDebug>
#include <QEventLoop>

Timer::Timer(QObject *parent)
    : QTimer(parent)
    , dateTime(Clock::now())
{
}

void Timer::setActive(bool active)
{
    // Setting true on a running timer starts its interval anew.
    if (active)
        start();
    else
        stop();
}

void Timer::wait()
{
    m_stoppedEarly = false;
    if (!m_loop) {
        m_loop = new QEventLoop(this);
        connect(this, &QTimer::timeout, m_loop, &QEventLoop::quit);
    }
    // A handler run by exec() may call wait() again; that inner call returns at once.
    if (m_loop->isRunning()) {
        qCWarning(lcCore) << objectName() << "cekanje je vec pokrenuto";
        return;
    }
    setSingleShot(true);
    start();
    m_loop->exec();
}

void Timer::stopWaiting()
{
    m_stoppedEarly = true;
    if (!m_loop) {
        qCWarning(lcCore) << objectName() << "funkcija stopWaiting nije izvrsena jer cekanje nije pokrenuto";
        return;
    }
    m_loop->quit();
}
