/*
 * Defines the lcGui logging category under the name kasa.gui.
 */
#include "guilog.h"

Q_LOGGING_CATEGORY(lcGui, "kasa.gui")
