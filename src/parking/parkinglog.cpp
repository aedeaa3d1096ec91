/*
 * Defines once the lcParking category that the parking sources log through.
 */
#include "parkinglog.h"

Q_LOGGING_CATEGORY(lcParking, "kasa.parking")
