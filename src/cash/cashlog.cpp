/*
 * Defines the logging category the cash classes write to.
 */
#include "cashlog.h"

Q_LOGGING_CATEGORY(lcCash, "kasa.cash")
