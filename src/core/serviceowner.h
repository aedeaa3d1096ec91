#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

// The one owner of the process-wide services (registry, database manager, the tables' models, the current
// shift ...). Each service registers as it is made; the owner deletes them the newest first, each on the thread
// it belongs to, and clears the pointer the program reaches it by, so that a later use makes a fresh one. The
// program deletes its owner before the application object; when none was made (a test), the services go as the
// application object begins to go.
class ServiceOwner
{
public:
    // What a service holds: rows read from the database (a fresh one reads them again), or anything else.
    enum Kind { Lasting, Table };

    ServiceOwner();
    // Deletes every service, the newest first.
    ~ServiceOwner();
    ServiceOwner(const ServiceOwner &) = delete;
    ServiceOwner &operator=(const ServiceOwner &) = delete;

    // Registers the service that slot (a static pointer) now holds; the owner deletes it and clears slot, unless
    // slot holds another object by then (the service was replaced or deleted by its own code).
    template<typename T> static void add(T *&slot, Kind kind)
    {
        T *object = slot;
        QObject *tracked = nullptr;
        if constexpr (std::is_base_of_v<QObject, T>)
            tracked = object;
        add(
            object, &slot, tracked, kind,
            [&slot, object] {
                if (slot != object)
                    return false;
                slot = nullptr;
                return true;
            },
            [object] { delete object; });
    }
    // Makes object the service in slot, in place of the one registered there (deleted first): a model a test
    // fills by hand instead of from the database.
    template<typename T> static T *install(T *&slot, T *object, Kind kind)
    {
        destroyIn(&slot);
        slot = object;
        add(slot, kind);
        return object;
    }
    // Registers a service whose own destructor clears the pointer it is reached by.
    static void add(QObject *object, Kind kind);

    // Deletes the services that hold rows of the database, the newest first, so that the next use of each reads
    // them again; the other services stay. A test starts from the database it has just written this way.
    static void resetTables();
    // How many services are registered.
    static int count();

private:
    static void destroyIn(const void *slot);
    static void add(const void *object, const void *slot, QObject *tracked, Kind kind, std::function<bool()> release,
                    std::function<void()> destroy);
};
