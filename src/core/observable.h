#pragma once

#include <QList>

// Keys of the holders sharing an object; the last holder to let go deletes it (see releaseShared).
class Observable
{
public:
    Observable() = default;

    void registerObserver(void *key);
    void unregisterObserver(void *key);
    bool isObserver(void *key) const { return m_observers.contains(key); }
    int observerCount() const { return m_observers.size(); }

private:
    QList<void *> m_observers;
};

// Lets a holder release a shared object: unregisters the key and deletes the object when no
// holder is left. Returns true when the object was deleted.
template<typename T> bool releaseShared(T *object, void *key)
{
    if (!object)
        return false;
    object->unregisterObserver(key);
    if (object->observerCount() > 0)
        return false;
    delete object;
    return true;
}
