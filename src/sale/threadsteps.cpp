/*
 * Passes work to other threads through queued events, with one mutex guarding the queue and both
 * counters. A step is finished once m_done reaches its number. Only the front step is ever
 * scheduled, which keeps the order even across threads.
 */
#include "threadsteps.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

ThreadSteps::~ThreadSteps()
{
    wait();
}

int ThreadSteps::post(QObject *object, Slice slice)
{
    if (QThread::currentThread() == object->thread()) {
        wait();
        while (!slice()) { }
        QMutexLocker lock(&m_lock);
        m_done = ++m_posted;
        m_finished.wakeAll();
        return m_posted;
    }
    QMutexLocker lock(&m_lock);
    m_pending.push_back({ object, std::move(slice) });
    // A longer queue is already running, and runFront() schedules what follows.
    if (m_pending.size() == 1)
        schedule();
    return ++m_posted;
}

void ThreadSteps::waitFor(int step)
{
    QMutexLocker lock(&m_lock);
    while (m_done < step)
        m_finished.wait(&m_lock);
}

void ThreadSteps::wait()
{
    QMutexLocker lock(&m_lock);
    while (m_done < m_posted)
        m_finished.wait(&m_lock);
}

void ThreadSteps::runFront()
{
    Step *front = nullptr;
    {
        QMutexLocker lock(&m_lock);
        front = &m_pending.front();
    }
    // Run unlocked: the caller may queue more meanwhile.
    const bool done = front->slice();
    QMutexLocker lock(&m_lock);
    if (done) {
        m_pending.pop_front();
        ++m_done;
        m_finished.wakeAll();
    }
    // The same step again if its slice returned false, otherwise the next one, perhaps on another
    // thread.
    if (!m_pending.empty())
        schedule();
}

// Called locked, with a step in front.
void ThreadSteps::schedule()
{
    QMetaObject::invokeMethod(
        m_pending.front().object, [this] { runFront(); }, Qt::QueuedConnection);
}
