/*
 * Defines the logging category once, so that every includer shares it.
 */
#include "registrylog.h"

Q_LOGGING_CATEGORY(lcRegistry, "kasa.registry")
