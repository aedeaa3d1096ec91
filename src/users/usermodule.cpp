#include "usermodule.h"

#include "core/serviceowner.h"

#include <QMutex>
#include <QMutexLocker>

UserModule *UserModule::instance()
{
    static QMutex creation;
    static UserModule *one = nullptr;
    QMutexLocker lock(&creation);
    if (!one) {
        one = new UserModule();
        ServiceOwner::add(one, ServiceOwner::Lasting);
    }
    return one;
}
