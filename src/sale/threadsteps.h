#pragma once

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <deque>
#include <functional>

// Steps handed to the threads of their objects and run there in the order they came, one slice per event, so
// those threads keep serving their timers and views; the caller goes on and waits only for what it needs.
class ThreadSteps
{
public:
    // One slice of a step; true when the step is done, false to go on in the next event.
    using Slice = std::function<bool()>;

    ThreadSteps() = default;
    ThreadSteps(const ThreadSteps &) = delete;
    ThreadSteps &operator=(const ThreadSteps &) = delete;
    // Waits for every step: they may use what their caller owns.
    ~ThreadSteps();

    // Queues the step after those queued before and returns its number. A caller on the object's thread runs
    // it at once, after waiting for the steps queued before.
    int post(QObject *object, Slice slice);
    // Waits until the step of the number and all before it have run.
    void waitFor(int step);
    // Waits until every step queued has run.
    void wait();

private:
    struct Step
    {
        QObject *object;
        Slice slice;
    };

    void runFront();
    void schedule();

    QMutex m_lock;
    QWaitCondition m_finished;
    // A deque keeps the front step where it is while later steps are queued behind it.
    std::deque<Step> m_pending;
    int m_posted = 0;
    int m_done = 0;
};
