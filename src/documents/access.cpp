/*
 * Gives typed access to the columns of one access row through Record's value and insert, keeping
 * no copies. The area's name is looked up in the shared SubjectModel on each call.
 */
#include "access.h"

#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "database/subject.h"

Access::Access()
    : Record(QStringLiteral("access"))
{
}

Access::~Access() = default;

QString Access::name() const
{
    const int area = enterAreaId();
    if (area == 0)
        return QString();
    const auto *subject = static_cast<const Subject *>(SubjectModel::instance()->idMap.value(area));
    // An id the map does not know yields null, hence the empty name.
    return subject ? subject->code() + QLatin1Char(' ') + subject->name() : QString();
}

QDateTime Access::accessTime() const
{
    return value(QStringLiteral("access_time")).toDateTime();
}

void Access::setDuration(int seconds)
{
    // Entered at 10:00:00 and called with 0 at 10:01:30, this stores 90.
    if (seconds == 0)
        seconds = int(accessTime().secsTo(Clock::now()));
    insert(QStringLiteral("duration"), seconds);
}

int Access::enterAreaId() const
{
    return value(QStringLiteral("enter_area_id")).toInt();
}

int Access::leaveAreaId() const
{
    return value(QStringLiteral("leave_area_id")).toInt();
}
