#include "shiftwatch.h"

#include "core/serviceowner.h"

#include <QMutex>
#include <QMutexLocker>

ShiftWatch *ShiftWatch::instance()
{
    static QMutex creation;
    static ShiftWatch *one = nullptr;
    QMutexLocker lock(&creation);
    if (!one) {
        one = new ShiftWatch();
        ServiceOwner::add(one, ServiceOwner::Lasting);
    }
    return one;
}
