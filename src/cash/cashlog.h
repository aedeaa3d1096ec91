#pragma once

#include <QLoggingCategory>

// Log lines of the cash folder; QT_LOGGING_RULES="kasa.cash.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcCash)
