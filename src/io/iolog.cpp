/*
 * Defines the logging category object shared by the io sources.
 */
#include "iolog.h"

Q_LOGGING_CATEGORY(lcIo, "kasa.io")
