#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Owns the thread one object runs in: starts it, hands calls over to it and stops it within a bound. The owner
// of the object stops it before deleting the object, so no part of the object is destroyed while the thread
// still runs it; a thread that does not end in time is logged and left running instead of blocking the caller.
class WorkerThread
{
public:
    static constexpr int defaultStopMs = 1000;

    // The object must have no parent; its thread is named after it.
    explicit WorkerThread(QObject *object);
    // Stops the thread as a last resort, without the cleanup: the owner should have stopped it already.
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Moves the object into a new thread and starts it; false when it runs already or cannot be moved.
    bool start();
    bool isRunning() const;
    QThread *thread() const { return m_thread; }
    QObject *object() const { return m_object.data(); }

    // Runs in the object's thread as stop() begins, before the object leaves it (timers, ports).
    void setCleanup(std::function<void()> cleanup) { m_cleanup = std::move(cleanup); }
    // A name of its own for the next thread, instead of the object's; given before start(), because a running
    // thread reads its name while a rename would free it.
    void setThreadName(const QString &name) { m_threadName = name; }

    // Runs the call in the object's thread: at once when the caller is there, else queued behind what is
    // pending there (dropped when the object goes first). True when it ran at once.
    template<typename F> bool call(F &&f) const
    {
        QObject *target = m_object.data();
        if (!target)
            return false;
        if (target->thread() == QThread::currentThread()) {
            f();
            return true;
        }
        QMetaObject::invokeMethod(target, std::forward<F>(f), Qt::QueuedConnection);
        return false;
    }
    // The same for a member function of the object; the arguments are copied for the queued call.
    template<typename T, typename... Params, typename... Args>
    bool call(void (T::*method)(Params...), Args &&...args) const
    {
        T *target = qobject_cast<T *>(m_object.data());
        if (!target)
            return false;
        return call([target, method, values = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() {
            std::apply([target, method](const auto &...v) { (target->*method)(v...); }, values);
        });
    }

    // Asks the thread's loop to end once what is pending there has run, brings the object back to the calling
    // thread and waits at most ms. False when the thread did not end in time: it is logged and left, and the
    // object stays with it (the caller must not delete it).
    bool stop(int ms = defaultStopMs);

    // The worker that runs the object, if any.
    static WorkerThread *of(const QObject *object);
    // Stops the object's worker, if it has one; true when no thread runs the object any more.
    static bool stopFor(const QObject *object, int ms = defaultStopMs);

    // Gives an object without parent to another thread, from the thread it lives in. Refused (false, logged)
    // for an object a worker runs: only its worker moves it, or the worker's stop would lose it.
    static bool moveObject(QObject *object, QThread *thread);
    // Gives an object made in any thread to the application's thread, which keeps running and so can take the
    // calls other threads hand it (the process-wide services); true when it lives there now.
    static bool toApplicationThread(QObject *object);

private:
    void forget();

    QPointer<QObject> m_object;
    QString m_name;
    QString m_threadName;
    QThread *m_thread = nullptr;
    // Lives in the worker thread, so that the stop request reaches it even when the object is gone.
    QObject *m_context = nullptr;
    QThread *m_home = nullptr;
    std::function<void()> m_cleanup;
};
