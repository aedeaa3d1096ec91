#pragma once

#include <QLoggingCategory>

// Log lines of the io folder; QT_LOGGING_RULES="kasa.io.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcIo)
