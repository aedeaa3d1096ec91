#include "ustrel.h"

#include "access/accessclientform.h"
#include "access/accessclientmenu.h"
#include "registry/objectmodel.h"

void Ustrel::registerObjects()
{
    ObjectModel::instance()->registerMetaObject(&AccessClientForm::staticMetaObject);
    ObjectModel::instance()->registerMetaObject(&AccessClientMenu::staticMetaObject);
}
