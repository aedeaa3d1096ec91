#pragma once

#include "database/record.h"

// A business partner, person, company, store or area: a row of table subject.
class Subject : public Record
{
public:
    Subject();
    ~Subject() override;

    QString type() const;
    QString code() const;
    QString address() const;
    int version() const;
};

QDebug operator<<(QDebug debug, const Subject &subject);
// True when the new subject a must be written over the stored subject b of the same id.
bool operator>(const Subject &a, const Subject &b);
