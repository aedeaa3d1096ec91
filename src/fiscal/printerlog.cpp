/*
 * Defines the logging category that the users of lcPrinter share.
 */
#include "printerlog.h"

Q_LOGGING_CATEGORY(lcPrinter, "kasa.printer")
