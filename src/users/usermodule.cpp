#include "usermodule.h"

UserModule *UserModule::instance()
{
    static UserModule *one = new UserModule();
    return one;
}
