/*
 * Hands the static meta-objects of three access classes to the shared ObjectModel, which takes no
 * instance of any of them.
 */
#include "accesscontrol.h"

#include "access/accesscenter.h"
#include "access/accessclient.h"
#include "access/locationform.h"
#include "registry/objectmodel.h"

void AccessControl::registerObjects()
{
    ObjectModel::instance()->registerMetaObject(&AccessCenter::staticMetaObject);
    ObjectModel::instance()->registerMetaObject(&AccessClient::staticMetaObject);
    ObjectModel::instance()->registerMetaObject(&LocationForm::staticMetaObject);
}
