/*
 * Defines the defaulted constructor out of line, with nothing to set up.
 */
#include "port.h"

Port::Port() = default;
