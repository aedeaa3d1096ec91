/*
 * Defines the defaulted constructor and destructor of an otherwise empty placeholder.
 */
#include "customs.h"

CustomS::CustomS() = default;
CustomS::~CustomS() = default;
