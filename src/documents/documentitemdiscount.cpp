/*
 * Binds the record to its table and prints a discount to the debug log by its id.
 */
#include "documentitemdiscount.h"

DocumentItemDiscount::DocumentItemDiscount()
    : Record(QStringLiteral("document_item_discount"))
{
}

DocumentItemDiscount::~DocumentItemDiscount() = default;

QDebug operator<<(QDebug debug, const DocumentItemDiscount &discount)
{
    QDebugStateSaver saver(debug);
    debug << "Popust za artikal: " << discount.id();
    return debug;
}
