#pragma once

#include "database/record.h"

// One way of paying at this site, tied to a fiscal payment kind, with the flags of what a payment of it must
// name: a row of table payment_type.
class PaymentType : public Record
{
public:
    // The payment kinds the fiscal printer knows; stored in payment_type.fiscal_id and payment.type.
    enum FiscalType { CASH = 0, CREDIT = 1, CHEQUE = 2, CARD = 3, TRANSFER = 4 };

    PaymentType();
    ~PaymentType() override;

    // A NULL kind is cash.
    FiscalType fiscalId() const;
    bool change() const;
};

QDebug operator<<(QDebug debug, const PaymentType &type);
// True when the incoming type a must be written over the held type b of the same id: any stored column differs.
bool operator>(const PaymentType &a, const PaymentType &b);
