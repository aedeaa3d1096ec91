/*
 * Builds the label and two edits of a period filter without a parent; the row's layout gives them
 * one once it belongs to a widget.
 */
#include "periodedits.h"

#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QLabel>
#include <QString>
#include <QTime>

namespace PeriodEdits {

Ends add(QBoxLayout *row)
{
    auto *label = new QLabel(QStringLiteral("[od - do)"));
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    Ends ends { new QDateTimeEdit, new QDateTimeEdit };
    ends.start->setObjectName(QStringLiteral("dtStart"));
    ends.end->setObjectName(QStringLiteral("dtEnd"));
    for (QDateTimeEdit *edit : { ends.start, ends.end }) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        // From 2024-03-01 to 2024-03-02, both at midnight, covers exactly one day.
        edit->setTime(QTime(0, 0));
        row->addWidget(edit);
    }
    return ends;
}

} // namespace PeriodEdits
