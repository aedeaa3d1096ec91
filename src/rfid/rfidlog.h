#pragma once

#include <QLoggingCategory>

// Log lines of the rfid folder; QT_LOGGING_RULES="kasa.rfid.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcRfid)
