#pragma once

#include <QLoggingCategory>

// Log lines of the registry folder; QT_LOGGING_RULES="kasa.registry.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
