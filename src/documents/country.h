#pragma once

#include "database/record.h"

// A country with its ISO 3166 codes, named in addresses: a row of table country.
class Country : public Record
{
public:
    Country();
    ~Country() override;
};
