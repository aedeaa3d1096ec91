#pragma once

#include "database/record.h"

// One configuration item of a configured object: a row of table object_property.
class ObjectProperty : public Record
{
public:
    ObjectProperty();
    ~ObjectProperty() override;
};
