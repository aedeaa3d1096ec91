#include "parking.h"

#include "parking/garagedoor.h"
#include "parking/parkingaccesscontrol.h"
#include "parking/parkinggate.h"
#include "parking/parkingpaymentform.h"
#include "parking/tariff.h"
#include "registry/objectmodel.h"

void Parking::registerObjects()
{
    ObjectModel *model = ObjectModel::instance();
    model->registerMetaObject(&GarageDoor::staticMetaObject);
    model->registerMetaObject(&ParkingGate::staticMetaObject);
    model->registerMetaObject(&ParkingAccessControl::staticMetaObject);
    model->registerMetaObject(&Tariff::staticMetaObject);
    model->registerMetaObject(&ParkingPaymentForm::staticMetaObject);
}
