#pragma once

#include "database/record.h"

// A card terminal a non-cash payment goes through, run by a partner (the bank): a row of table payment_terminal.
class PaymentTerminal : public Record
{
public:
    PaymentTerminal();
    ~PaymentTerminal() override;
};

QDebug operator<<(QDebug debug, const PaymentTerminal &terminal);
// True when the incoming terminal a must be written over the held terminal b of the same id.
bool operator>(const PaymentTerminal &a, const PaymentTerminal &b);
