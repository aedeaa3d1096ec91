#pragma once

#include <QLoggingCategory>

// Log lines of the network folder; QT_LOGGING_RULES="kasa.network.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
