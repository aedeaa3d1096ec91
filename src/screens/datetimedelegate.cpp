/*
 * Turns a database value into display text: null becomes empty, a QDateTime is formatted directly,
 * and text is parsed first.
 */
#include "datetimedelegate.h"

#include "database/sqlquery.h"

#include <QDateTime>

DateTimeDelegate::DateTimeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString DateTimeDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return shown(value);
}

QString DateTimeDelegate::shown(const QVariant &value)
{
    if (value.isNull())
        return QString();
    QDateTime moment;
    if (value.userType() == QMetaType::QDateTime) {
        moment = value.toDateTime();
    } else {
        const QString text = value.toString();
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        // Text the ISO parser rejects gets a second try in the display format before it is shown
        // unchanged.
        if (!moment.isValid())
            moment = QDateTime::fromString(text, SqlQuery::dateTimeFormat);
        if (!moment.isValid())
            return text;
    }
    return moment.toString(SqlQuery::dateTimeFormat);
}
