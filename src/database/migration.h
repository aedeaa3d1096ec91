#pragma once

#include "database/record.h"

// One applied schema change: a row of table migration, keyed by its version.
class Migration : public Record
{
public:
    Migration();
    ~Migration() override;

    QString version() const;
};
