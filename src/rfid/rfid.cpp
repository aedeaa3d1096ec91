#include "rfid.h"

#include "registry/objectmodel.h"
#include "rfid/cardreader.h"

void RFID::registerObjects()
{
    // Known by name for class tests; only its drivers are created from the object table.
    ObjectModel::instance()->registerMetaObject(&CardReader::staticMetaObject);
}
