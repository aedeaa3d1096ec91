#pragma once

class QBoxLayout;
class QDateTimeEdit;

namespace PeriodEdits {

// The two ends of a period, from start up to but not including end.
struct Ends
{
    QDateTimeEdit *start;
    QDateTimeEdit *end;
};

// Adds the "[od - do)" label and the start and end edits (dtStart, dtEnd; calendar popup, midnight) to the row.
Ends add(QBoxLayout *row);

} // namespace PeriodEdits
