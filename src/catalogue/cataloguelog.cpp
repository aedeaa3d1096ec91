/*
 * Defines the logging category that the catalogue code writes to.
 */
#include "cataloguelog.h"

Q_LOGGING_CATEGORY(lcCatalogue, "kasa.catalogue")
