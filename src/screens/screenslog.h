#pragma once

#include <QLoggingCategory>

// Log lines of the screens folder; QT_LOGGING_RULES="kasa.screens.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcScreens)
