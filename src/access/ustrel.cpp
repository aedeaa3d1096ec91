#include "ustrel.h"

#include "access/accessclientmenu.h"
#include "registry/objectmodel.h"

void Ustrel::registerObjects()
{
    ObjectModel::instance()->registerMetaObject(&AccessClientMenu::staticMetaObject);
}
