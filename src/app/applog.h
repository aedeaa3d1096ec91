#pragma once

#include <QLoggingCategory>

// Log lines of the app folder; QT_LOGGING_RULES="kasa.app.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
