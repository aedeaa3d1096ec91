#pragma once

#include "database/record.h"

// One passage of a person through a gate or into an area: a row of table access.
class Access : public Record
{
public:
    Access();
    ~Access() override;
};
