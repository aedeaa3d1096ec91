#pragma once

#include <QLoggingCategory>

// Log lines of the older ports and devices.
Q_DECLARE_LOGGING_CATEGORY(lcLegacy)
