#pragma once

#include <QLoggingCategory>

// Log lines of the parking folder; QT_LOGGING_RULES="kasa.parking.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcParking)
