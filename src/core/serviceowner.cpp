#include "serviceowner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

struct Service
{
    const void *object;
    const void *slot;
    // Null for a service that is no QObject; for a QObject, tells when something else deleted it.
    QPointer<QObject> tracked;
    bool isQObject;
    ServiceOwner::Kind kind;
    std::function<bool()> release;
    std::function<void()> destroy;
};

// Services are deleted outside the lock: a destructor may ask for another service, which registers here.
QMutex &servicesLock()
{
    static QMutex lock;
    return lock;
}

std::vector<Service> &services()
{
    static std::vector<Service> registered;
    return registered;
}

bool postRoutineAdded = false;

void destroy(Service &service)
{
    if (!service.release())
        return;
    if (!service.isQObject) {
        service.destroy();
        return;
    }
    QObject *object = service.tracked.data();
    if (!object)
        return;
    QThread *thread = object->thread();
    // A thread that still runs deletes its own objects; one that has ended leaves them to the caller.
    if (thread && thread != QThread::currentThread() && thread->isRunning())
        QMetaObject::invokeMethod(
            object, [&service] { service.destroy(); }, Qt::BlockingQueuedConnection);
    else
        service.destroy();
}

// Deletes the services of the kind (all when all is set), the newest first, including those their destructors
// made on the way.
void destroyServices(bool all, ServiceOwner::Kind kind)
{
    for (;;) {
        Service service;
        {
            QMutexLocker lock(&servicesLock());
            auto &list = services();
            auto found = std::find_if(list.rbegin(), list.rend(),
                                      [all, kind](const Service &entry) { return all || entry.kind == kind; });
            if (found == list.rend())
                return;
            service = std::move(*found);
            list.erase(std::next(found).base());
        }
        destroy(service);
    }
}

void destroyAtApplicationEnd()
{
    {
        QMutexLocker lock(&servicesLock());
        postRoutineAdded = false;
    }
    destroyServices(true, ServiceOwner::Lasting);
}

} // namespace

ServiceOwner::ServiceOwner() = default;

ServiceOwner::~ServiceOwner()
{
    destroyServices(true, Lasting);
}

void ServiceOwner::add(QObject *object, Kind kind)
{
    if (!object)
        return;
    add(
        object, nullptr, object, kind, [] { return true; }, [object] { delete object; });
}

void ServiceOwner::add(const void *object, const void *slot, QObject *tracked, Kind kind, std::function<bool()> release,
                       std::function<void()> destroy)
{
    if (!object)
        return;
    QMutexLocker lock(&servicesLock());
    auto &list = services();
    // A slot holds one service: an earlier entry of it is of an object already replaced, and an entry of the
    // same address is of an object deleted since.
    for (auto it = list.begin(); it != list.end();) {
        if ((slot && it->slot == slot) || it->object == object)
            it = list.erase(it);
        else
            ++it;
    }
    list.push_back(Service { object, slot, tracked, tracked != nullptr, kind, std::move(release), std::move(destroy) });
    if (!postRoutineAdded) {
        postRoutineAdded = true;
        qAddPostRoutine(destroyAtApplicationEnd);
    }
}

void ServiceOwner::destroyIn(const void *slot)
{
    Service service;
    {
        QMutexLocker lock(&servicesLock());
        auto &list = services();
        auto found
            = std::find_if(list.begin(), list.end(), [slot](const Service &entry) { return entry.slot == slot; });
        if (found == list.end())
            return;
        service = std::move(*found);
        list.erase(found);
    }
    destroy(service);
}

void ServiceOwner::resetTables()
{
    destroyServices(false, Table);
}

int ServiceOwner::count()
{
    QMutexLocker lock(&servicesLock());
    return int(services().size());
}
