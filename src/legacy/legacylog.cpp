/*
 * Defines the category lcLegacy; logging filter rules match its name, kasa.legacy.
 */
#include "legacylog.h"

Q_LOGGING_CATEGORY(lcLegacy, "kasa.legacy")
