#pragma once

#include "database/record.h"

// A postal address: a recipient, the street address, city and country; a row of table address.
class Address : public Record
{
public:
    Address();
    ~Address() override;
};

QDebug operator<<(QDebug debug, const Address &address);
