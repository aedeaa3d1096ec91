#pragma once

#include <QLoggingCategory>

// Log lines of the users folder; QT_LOGGING_RULES="kasa.users.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcUsers)
