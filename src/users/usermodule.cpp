/*
 * Obtains the process's one UserModule from ownedSingleton, which receives the lambda that makes
 * it.
 */
#include "usermodule.h"

#include "core/singleton.h"

UserModule *UserModule::one = nullptr;

UserModule *UserModule::instance()
{
    return ownedSingleton(one, ServiceOwner::Lasting, [] { return new UserModule(); });
}
