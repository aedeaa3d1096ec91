#pragma once

#include <QLoggingCategory>

// Log lines of the sale folder; QT_LOGGING_RULES="kasa.sale.debug=true" switches on its debug lines alone.
Q_DECLARE_LOGGING_CATEGORY(lcSale)
