/*
 * Defines the logging category that the access code writes to.
 */
#include "accesslog.h"

Q_LOGGING_CATEGORY(lcAccess, "kasa.access")
