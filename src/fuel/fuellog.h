#pragma once

#include <QLoggingCategory>

// Log lines of the fuel folder; QT_LOGGING_RULES="kasa.fuel.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcFuel)
