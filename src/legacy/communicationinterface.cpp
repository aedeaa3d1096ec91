/*
 * Defines the default constructor of a class that holds nothing.
 */
#include "communicationinterface.h"

CommunicationInterface::CommunicationInterface() = default;
