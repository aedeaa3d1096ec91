#pragma once

#include <QLoggingCategory>

// Log lines of the pos folder; QT_LOGGING_RULES="kasa.pos.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcPos)
