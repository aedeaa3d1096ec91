/*
 * Defines the log category lcRfid, which the reader classes write to.
 */
#include "rfidlog.h"

Q_LOGGING_CATEGORY(lcRfid, "kasa.rfid")
