/*
 * Hands the meta-objects of the parking classes to the shared object registry in a single call. A
 * meta-object describes a class without needing an instance, so no gate, form or tariff is created
 * here.
 */
#include "parking.h"

#include "parking/emiparkinggate.h"
#include "parking/garagedoor.h"
#include "parking/parkingaccesscontrol.h"
#include "parking/parkingdisplay.h"
#include "parking/parkinggate.h"
#include "parking/parkingpaymentform.h"
#include "parking/piparkinggate.h"
#include "parking/proximitysensor.h"
#include "parking/rampa.h"
#include "parking/rampafr.h"
#include "parking/tariff.h"
#include "parking/twodoorlock.h"
#include "parking/zelvogate.h"
#include "registry/objectmodel.h"

// A class added to the module needs its include above and a line here. GarageDoor and
// EmiParkingGate mark their constructors Q_INVOKABLE, which QMetaObject::newInstance() requires.
void Parking::registerObjects()
{
    ObjectModel *model = ObjectModel::instance();
    // Static meta-objects last as long as the program, so the pointers stay valid.
    model->registerMetaObject(&GarageDoor::staticMetaObject);
    model->registerMetaObject(&ParkingGate::staticMetaObject);
    model->registerMetaObject(&ParkingAccessControl::staticMetaObject);
    model->registerMetaObject(&Tariff::staticMetaObject);
    model->registerMetaObject(&ParkingPaymentForm::staticMetaObject);
    model->registerMetaObject(&PiParkingGate::staticMetaObject);
    model->registerMetaObject(&EmiParkingGate::staticMetaObject);
    model->registerMetaObject(&Rampa::staticMetaObject);
    model->registerMetaObject(&RampaFr::staticMetaObject);
    model->registerMetaObject(&TwoDoorLock::staticMetaObject);
    model->registerMetaObject(&ProximitySensor::staticMetaObject);
    model->registerMetaObject(&ParkingDisplay::staticMetaObject);
    model->registerMetaObject(&ZelvoGate::staticMetaObject);
}
