#pragma once

#include <QLoggingCategory>

// Log lines of the access folder; QT_LOGGING_RULES="kasa.access.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcAccess)
