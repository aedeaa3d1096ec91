#pragma once

#include "core/serviceowner.h"
#include "core/workerthread.h"

#include <QMutex>

// The process-wide instance held in `one`: made on the first call, from any thread, and then moved to the
// application's thread, which keeps running and so can take the calls other threads hand to it; `load` fills
// it there. The service owner deletes it with the other tables' models. Recursive, because a load may ask for the
// instance again.
template<typename T, typename Load> T *appThreadSingleton(T *&one, Load load)
{
    static QRecursiveMutex creation;
    QMutexLocker lock(&creation);
    if (!one) {
        one = new T();
        ServiceOwner::add(one, ServiceOwner::Table);
        WorkerThread::toApplicationThread(one);
        load(one);
    }
    return one;
}
