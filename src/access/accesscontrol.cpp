#include "accesscontrol.h"

#include "access/accesscenter.h"
#include "registry/objectmodel.h"

void AccessControl::registerObjects()
{
    ObjectModel::instance()->registerMetaObject(&AccessCenter::staticMetaObject);
}
