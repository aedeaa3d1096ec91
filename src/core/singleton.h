#pragma once

#include "core/serviceowner.h"
#include "core/workerthread.h"

#include <QMutex>
#include <QMutexLocker>

// The process-wide instance held in `one`: `make` creates it on the first call, from any thread (a lambda of the
// class's instance() may use its private constructor), and the service owner takes it as kind, deletes it in
// turn and clears `one`, so that a later call makes a fresh one. `made` finishes it under the creation lock, so
// that a second caller waits until it is ready. Recursive, because finishing may ask for the instance again.
template<typename T, typename Make, typename Made>
T *ownedSingleton(T *&one, ServiceOwner::Kind kind, Make make, Made made)
{
    static QRecursiveMutex creation;
    QMutexLocker lock(&creation);
    if (!one) {
        one = make();
        ServiceOwner::add(one, kind);
        made(one);
    }
    return one;
}

template<typename T, typename Make> T *ownedSingleton(T *&one, ServiceOwner::Kind kind, Make make)
{
    return ownedSingleton(one, kind, make, [](T *) {});
}

// A table's model: the instance moves to the application's thread, which keeps running and so can take the calls
// other threads hand to it; `load` fills it there. The owner deletes it with the other tables' models.
template<typename T, typename Load> T *appThreadSingleton(T *&one, Load load)
{
    return ownedSingleton(
        one, ServiceOwner::Table, [] { return new T(); },
        [&load](T *made) {
            WorkerThread::toApplicationThread(made);
            load(made);
        });
}
