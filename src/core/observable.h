#pragma once

#include <QList>

// Keys of the holders sharing an object; the last holder to let go deletes it (see releaseShared).
class Observable
{
public:
    Observable() = default;

    void registerObserver(void *key);
    void unregisterObserver(void *key);
    bool isObserver(void *key) const;
    int observerCount() const { return m_count; }

private:
    static constexpr int inPlace = 2;
    // Most objects have one or two holders: the first ones are kept in place, without an allocation each; the
    // others in the list.
    void *m_first[inPlace] = {};
    QList<void *> m_more;
    int m_count = 0;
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
