/*
 * Defines the one logging category that lcScreens refers to.
 */
#include "screenslog.h"

Q_LOGGING_CATEGORY(lcScreens, "kasa.screens")
