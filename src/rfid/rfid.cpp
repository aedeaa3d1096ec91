#include "rfid.h"

#include "registry/objectmodel.h"
#include "rfid/cardreader.h"
#include "rfid/cardreaderemi.h"
#include "rfid/cardreaderhex.h"
#include "rfid/pn532reader.h"
#include "rfid/uhfprotocol.h"
#include "rfid/uhfreader.h"

void RFID::registerObjects()
{
    ObjectModel *registry = ObjectModel::instance();
    // Known by name for class tests; only its drivers are created from the object table.
    registry->registerMetaObject(&CardReader::staticMetaObject);
    registry->registerMetaObject(&CardReaderHEX::staticMetaObject);
    registry->registerMetaObject(&CardReaderEMI::staticMetaObject);
    registry->registerMetaObject(&UHFProtocol::staticMetaObject);
    registry->registerMetaObject(&UHFReader::staticMetaObject);
    registry->registerMetaObject(&PN532Reader::staticMetaObject);
}
