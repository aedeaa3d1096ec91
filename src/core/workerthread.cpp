#include "workerthread.h"
#include "core/corelog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

#include <memory>

namespace {

QMutex &workerThreadsLock()
{
    static QMutex lock;
    return lock;
}

QHash<const QObject *, WorkerThread *> &workerThreads()
{
    static QHash<const QObject *, WorkerThread *> running;
    return running;
}

} // namespace

WorkerThread::WorkerThread(QObject *object)
    : m_object(object)
{
}

WorkerThread::~WorkerThread()
{
    m_cleanup = nullptr;
    if (m_thread && QThread::currentThread() == m_thread) {
        // The object is being deleted in its own thread: it stays there, the loop ends after this call.
        forget();
        QThread *worker = m_thread;
        m_thread = nullptr;
        m_context = nullptr;
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->quit();
        return;
    }
    stop();
}

void WorkerThread::forget()
{
    QMutexLocker lock(&workerThreadsLock());
    for (auto it = workerThreads().begin(); it != workerThreads().end();) {
        if (it.value() == this)
            it = workerThreads().erase(it);
        else
            ++it;
    }
}

bool WorkerThread::start()
{
    QObject *object = m_object.data();
    if (!object || m_thread)
        return false;
    m_name = object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                            : object->objectName();
    if (object->parent() || object->thread() != QThread::currentThread()) {
        qCWarning(lcCore).noquote() << m_name << "ne moze u svoju nit: ima roditelja ili je u drugoj niti";
        return false;
    }
    m_home = QThread::currentThread();
    m_thread = new QThread();
    m_thread->setObjectName(m_threadName.isEmpty() ? m_name + QStringLiteral("_thread") : m_threadName);
    m_context = new QObject();
    m_context->moveToThread(m_thread);
    QObject *context = m_context;
    // Deleted in the worker thread as it ends, whoever stopped it.
    QObject::connect(m_thread, &QThread::finished, [context] { delete context; });
    object->moveToThread(m_thread);
    {
        QMutexLocker lock(&workerThreadsLock());
        workerThreads().insert(object, this);
    }
    m_thread->start();
    return true;
}

bool WorkerThread::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool WorkerThread::stop(int ms)
{
    QThread *worker = m_thread;
    if (!worker)
        return true;
    QObject *context = m_context;
    m_thread = nullptr;
    m_context = nullptr;
    forget();
    QThread *caller = QThread::currentThread();
    QThread *home = caller == worker ? m_home : caller;
    QPointer<QObject> object = m_object;
    // The thread may end only once the post below has returned: Qt wakes the thread's event dispatcher after
    // queueing the call, and a thread that ends in between has deleted it already.
    auto posted = std::make_shared<QSemaphore>();
    auto leave = [object, cleanup = m_cleanup, home, posted]() {
        if (object && cleanup)
            cleanup();
        if (object && object->thread() == QThread::currentThread())
            object->moveToThread(home);
        posted->acquire();
        QThread::currentThread()->quit();
    };
    // Used when the thread outlives this call: it goes once it has ended.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (caller == worker) {
        // Stopped from inside: the loop ends when this call returns to it.
        posted->release();
        leave();
        return true;
    }
    QMetaObject::invokeMethod(context, leave, Qt::QueuedConnection);
    posted->release();
    if (!worker->wait(ulong(qMax(ms, 0)))) {
        qCWarning(lcCore).noquote() << m_name << "nit se nije zaustavila za" << ms << "ms, ostavljam je";
        return false;
    }
    // The pending deleteLater goes with it.
    delete worker;
    return true;
}

WorkerThread *WorkerThread::of(const QObject *object)
{
    QMutexLocker lock(&workerThreadsLock());
    return workerThreads().value(object);
}

bool WorkerThread::stopFor(const QObject *object, int ms)
{
    WorkerThread *worker = of(object);
    return !worker || worker->stop(ms);
}

bool WorkerThread::moveObject(QObject *object, QThread *thread)
{
    if (!object || !thread)
        return false;
    if (object->thread() == thread)
        return true;
    if (of(object)) {
        qCWarning(lcCore).noquote() << object->objectName() << "radi u svojoj niti, ne premjestam ga";
        return false;
    }
    if (object->parent() || object->thread() != QThread::currentThread()) {
        qCWarning(lcCore).noquote() << object->objectName()
                                    << "ne moze u drugu nit: ima roditelja ili je u drugoj niti";
        return false;
    }
    object->moveToThread(thread);
    return true;
}

bool WorkerThread::toApplicationThread(QObject *object)
{
    QCoreApplication *application = QCoreApplication::instance();
    return application && moveObject(object, application->thread());
}
