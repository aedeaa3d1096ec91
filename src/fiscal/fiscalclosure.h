#pragma once

#include "database/record.h"

#include <QDateTime>

// One fiscal day: a row of table fiscal_closure, open while closed_at is NULL.
class FiscalClosure : public Record
{
public:
    FiscalClosure();
    ~FiscalClosure() override;

    // Invalid while the day is open.
    QDateTime closedAt() const;
    QDateTime startedAt() const;
    double amount() const;
    int closure() const;
    // "broj: <closure>,  iznos: <total with 2 decimals>".
    QString name() const override;
};
