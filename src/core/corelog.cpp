/*
 * Defines the lcCore category, which the header only declares.
 */
#include "corelog.h"

Q_LOGGING_CATEGORY(lcCore, "kasa.core")
