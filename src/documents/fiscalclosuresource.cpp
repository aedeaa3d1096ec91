#include "fiscalclosuresource.h"

#include "core/singleton.h"

#include <QMutexLocker>

#include <utility>

FiscalClosureSource *FiscalClosureSource::one = nullptr;

FiscalClosureSource *FiscalClosureSource::instance()
{
    return ownedSingleton(one, ServiceOwner::Lasting, [] { return new FiscalClosureSource(); });
}

void FiscalClosureSource::setSource(std::function<int()> source)
{
    QMutexLocker lock(&m_lock);
    m_source = std::move(source);
}

bool FiscalClosureSource::available() const
{
    QMutexLocker lock(&m_lock);
    return bool(m_source);
}

int FiscalClosureSource::currentId() const
{
    std::function<int()> source;
    {
        QMutexLocker lock(&m_lock);
        source = m_source;
    }
    // Called unlocked: the closure model may be made on the way, and its making sets the source again.
    return source ? source() : 0;
}
