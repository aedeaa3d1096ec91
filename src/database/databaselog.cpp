/*
 * Defines the logging category that filter rules address as kasa.database.
 */
#include "databaselog.h"

Q_LOGGING_CATEGORY(lcDatabase, "kasa.database")
