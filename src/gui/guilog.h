#pragma once

#include <QLoggingCategory>

// Log lines of the gui folder; QT_LOGGING_RULES="kasa.gui.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcGui)
