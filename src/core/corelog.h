#pragma once

#include <QLoggingCategory>

// Log lines of the core folder; QT_LOGGING_RULES="kasa.core.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
