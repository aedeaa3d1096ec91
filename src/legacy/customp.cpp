/*
 * Gives the placeholder class its defaulted constructor and destructor out of line.
 */
#include "customp.h"

CustomP::CustomP() = default;
CustomP::~CustomP() = default;
