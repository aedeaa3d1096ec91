#pragma once

#include <QLoggingCategory>

// Log lines of the catalogue folder; QT_LOGGING_RULES="kasa.catalogue.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)
