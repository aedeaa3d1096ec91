#pragma once

#include <QLoggingCategory>

// Log lines of the fiscal folder; QT_LOGGING_RULES="kasa.printer.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcPrinter)
