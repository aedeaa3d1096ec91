/*
 * Hands the static metaobjects of three access classes to the object registry;
 * MainApp::registerObjects calls it before the object table is loaded.
 */
#include "ustrel.h"

#include "access/accessclientform.h"
#include "access/accessclientmenu.h"
#include "access/gateinputform.h"
#include "registry/objectmodel.h"

void Ustrel::registerObjects()
{
    ObjectModel::instance()->registerMetaObject(&GateInputForm::staticMetaObject);
    ObjectModel::instance()->registerMetaObject(&AccessClientForm::staticMetaObject);
    ObjectModel::instance()->registerMetaObject(&AccessClientMenu::staticMetaObject);
}
