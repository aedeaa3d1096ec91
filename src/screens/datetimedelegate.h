#pragma once

#include <QStyledItemDelegate>

// Shows a stored date-time in the program's one form, whichever form the database handed it over in: a QDateTime
// from MariaDB, text from SQLite (also the ISO form with 'T' and milliseconds that older rows may hold).
class DateTimeDelegate : public QStyledItemDelegate
{
public:
    explicit DateTimeDelegate(QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;

    // The value as shown; a text that is no date-time is shown as it is.
    static QString shown(const QVariant &value);
};
