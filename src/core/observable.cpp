#include "observable.h"

void Observable::registerObserver(void *key)
{
    if (!m_observers.contains(key))
        m_observers.append(key);
}

void Observable::unregisterObserver(void *key)
{
    m_observers.removeOne(key);
}
