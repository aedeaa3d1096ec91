/*
 * Passes the class descriptions of the fuel, value and power loggers to the shared ObjectModel; no
 * logger is created here.
 */
#include "fuel.h"

#include "fuel/fuellogger.h"
#include "fuel/powerlogger.h"
#include "fuel/valuelogger.h"
#include "registry/objectmodel.h"

void Fuel::registerObjects()
{
    ObjectModel *registry = ObjectModel::instance();
    registry->registerMetaObject(&FuelLogger::staticMetaObject);
    registry->registerMetaObject(&ValueLogger::staticMetaObject);
    registry->registerMetaObject(&PowerLogger::staticMetaObject);
}
