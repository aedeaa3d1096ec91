#include "pos.h"

#include "registry/objectmodel.h"
#include "sale/collectionpickerform.h"

void Pos::registerObjects()
{
    // The touch picker of items by group.
    ObjectModel::instance()->registerMetaObject(&CollectionPickerForm::staticMetaObject);
}
