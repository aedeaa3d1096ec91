/*
 * Defines the logging category once for the sources that include its header.
 */
#include "fuellog.h"

Q_LOGGING_CATEGORY(lcFuel, "kasa.fuel")
