/*
 * Ties the inherited record handling to the rows of table document_item_discount.
 */
#include "documentitemdiscount.h"

DocumentItemDiscount::DocumentItemDiscount()
    : Record(QStringLiteral("document_item_discount"))
{
}

DocumentItemDiscount::~DocumentItemDiscount() = default;
