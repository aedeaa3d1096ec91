#pragma once

#include "database/record.h"

// A catalogue discount as it was applied to one document line: a row of table document_item_discount.
class DocumentItemDiscount : public Record
{
public:
    DocumentItemDiscount();
    ~DocumentItemDiscount() override;
};

QDebug operator<<(QDebug debug, const DocumentItemDiscount &discount);
