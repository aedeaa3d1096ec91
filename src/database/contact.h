#pragma once

#include "database/record.h"

// The contact data of a buyer attached to documents: a row of table contact.
class Contact : public Record
{
public:
    Contact();
    ~Contact() override;
};

QDebug operator<<(QDebug debug, const Contact &contact);
