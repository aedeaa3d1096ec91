#include "parking.h"

#include "parking/garagedoor.h"
#include "parking/parkinggate.h"
#include "registry/objectmodel.h"

void Parking::registerObjects()
{
    ObjectModel *model = ObjectModel::instance();
    model->registerMetaObject(&GarageDoor::staticMetaObject);
    model->registerMetaObject(&ParkingGate::staticMetaObject);
}
