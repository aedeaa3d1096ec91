/*
 * Defines the logging category that the network sources write to.
 */
#include "networklog.h"

Q_LOGGING_CATEGORY(lcNetwork, "kasa.network")
