#pragma once

#include <QLoggingCategory>

// Log lines of the documents folder; QT_LOGGING_RULES="kasa.documents.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)
