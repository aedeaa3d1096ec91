#pragma once

#include "database/record.h"

// A way of delivering goods: a row of table delivery_type.
class DeliveryType : public Record
{
public:
    DeliveryType();
    ~DeliveryType() override;
};

QDebug operator<<(QDebug debug, const DeliveryType &type);
// True when the incoming type a must be written over the held type b of the same id: the versions differ, or
// at equal versions the names do.
bool operator>(const DeliveryType &a, const DeliveryType &b);
