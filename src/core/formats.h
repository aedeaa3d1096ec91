#pragma once

#include <QLocale>
#include <QString>

// Fixed date and time patterns, the same for every format type.
QString dateFormat(QLocale::FormatType type = QLocale::ShortFormat);
QString timeFormat(QLocale::FormatType type = QLocale::ShortFormat);
QString dateTimeFormat(QLocale::FormatType type = QLocale::ShortFormat);

// The program's locale: Serbian language, Montenegro.
class MyLocale : public QLocale
{
public:
    MyLocale();
};
