#pragma once

#include "database/record.h"

#include <QDebug>

// One user working in a shift: a row of table shift_user.
class ShiftUser : public Record
{
public:
    ShiftUser();
    ~ShiftUser() override;
};

QDebug operator<<(QDebug debug, const ShiftUser &user);
