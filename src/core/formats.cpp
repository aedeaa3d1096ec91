/*
 * Returns constant patterns whatever format type is passed; in them MM is the month and mm the
 * minute.
 */
#include "formats.h"

QString dateFormat(QLocale::FormatType)
{
    return QStringLiteral("yyyy-MM-dd");
}

QString timeFormat(QLocale::FormatType)
{
    return QStringLiteral("HH:mm:ss");
}

QString dateTimeFormat(QLocale::FormatType)
{
    return QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

MyLocale::MyLocale()
    : QLocale(QLocale::Serbian, QLocale::Montenegro)
{
}
