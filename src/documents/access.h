#pragma once

#include "database/record.h"

#include <QDateTime>
#include <QString>

// One passage of a subject into an area: a row of table access, with how long the subject stayed there.
class Access : public Record
{
public:
    Access();
    ~Access() override;

    // The entered area as its code and name; empty when the area is not set or not a known subject.
    QString name() const override;
    QDateTime accessTime() const;
    // Seconds spent in the entered area as a pending change; 0 counts them from the passage up to now.
    void setDuration(int seconds);
    int enterAreaId() const;
    int leaveAreaId() const;
};
