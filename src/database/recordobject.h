#pragma once

#include "core/object.h"
#include "database/record.h"

// A configurable object that is also a record; its record part is an empty record of no table.
class RecordObject : public Object, public Record
{
    Q_OBJECT

public:
    explicit RecordObject(QObject *parent = nullptr);
};
