#pragma once

#include "database/record.h"

// A city (municipality) of a country, named in addresses: a row of table city.
class City : public Record
{
public:
    City();
    ~City() override;
};
