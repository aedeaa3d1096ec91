#pragma once

#include <QLoggingCategory>

// Log lines of the database folder; QT_LOGGING_RULES="kasa.database.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
