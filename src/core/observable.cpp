/*
 * Holds distinct keys in two fixed places and then a list, with m_count covering both; the places
 * must be full before the list is used.
 */
#include "observable.h"

#include <algorithm>

bool Observable::isObserver(void *key) const
{
    // Places at or past the count may hold stale keys, so the search stops before them.
    const int first = std::min(m_count, inPlace);
    return std::find(m_first, m_first + first, key) != m_first + first || m_more.contains(key);
}

void Observable::registerObserver(void *key)
{
    if (isObserver(key))
        return;
    if (m_count < inPlace)
        m_first[m_count] = key;
    else
        m_more.append(key);
    ++m_count;
}

void Observable::unregisterObserver(void *key)
{
    const int first = std::min(m_count, inPlace);
    void **found = std::find(m_first, m_first + first, key);
    if (found == m_first + first) {
        if (m_more.removeOne(key))
            --m_count;
        return;
    }
    // The places stay filled from the front: the last holder takes the freed one.
    if (!m_more.isEmpty())
        *found = m_more.takeLast();
    else
        *found = m_first[first - 1];
    --m_count;
}
