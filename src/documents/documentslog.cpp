/*
 * Defines the logging category under which the documents code writes its messages.
 */
#include "documentslog.h"

Q_LOGGING_CATEGORY(lcDocuments, "kasa.documents")
