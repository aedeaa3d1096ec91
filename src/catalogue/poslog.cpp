/*
 * Defines the logging category lcPos under the name kasa.pos.
 */
#include "poslog.h"

Q_LOGGING_CATEGORY(lcPos, "kasa.pos")
