/*
 * Defines the lcSale category once, for the code that logs through it.
 */
#include "salelog.h"

Q_LOGGING_CATEGORY(lcSale, "kasa.sale")
