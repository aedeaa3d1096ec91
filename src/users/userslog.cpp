/*
 * Defines the category lcUsers under the name kasa.users, which logging rules match.
 */
#include "userslog.h"

Q_LOGGING_CATEGORY(lcUsers, "kasa.users")
