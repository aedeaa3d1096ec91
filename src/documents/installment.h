#pragma once

#include "database/record.h"

// One due amount of a document's payment plan: a row of table installment.
class Installment : public Record
{
public:
    Installment();
    ~Installment() override;
};

QDebug operator<<(QDebug debug, const Installment &installment);
