/*
 * Resolves the subject ids kept in a document's fields to catalogue subjects and hands out their
 * names or codes. Each text getter goes through its subject getter and so through subjectOf, which
 * is why a failed lookup ends as an empty string.
 */
#include "presence.h"

#include "catalogue/subjectmodel.h"
#include "database/subject.h"

Presence::Presence(QObject *parent)
    : Document(parent)
{
}

Subject *Presence::subjectOf(const QString &field) const
{
    const int id = value(field).toInt();
    // An unset field converts to 0, which counts as no subject and skips the lookup. The cast is
    // not checked at run time, so idMap must hold Subject objects.
    return id == 0 ? nullptr : static_cast<Subject *>(SubjectModel::instance()->idMap.value(id));
}

Subject *Presence::driver() const
{
    return subjectOf(QStringLiteral("driver_id"));
}

Subject *Presence::vehicle() const
{
    return subjectOf(QStringLiteral("vehicle_id"));
}

Subject *Presence::trailer() const
{
    return subjectOf(QStringLiteral("trailer_id"));
}

QString Presence::driverName() const
{
    const Subject *subject = driver();
    return subject ? subject->name() : QString();
}

QString Presence::vehicleCode() const
{
    const Subject *subject = vehicle();
    return subject ? subject->code() : QString();
}

QString Presence::trailerCode() const
{
    const Subject *subject = trailer();
    return subject ? subject->code() : QString();
}

QString Presence::vehicleName() const
{
    const Subject *subject = vehicle();
    return subject ? subject->name() : QString();
}

QString Presence::trailerName() const
{
    const Subject *subject = trailer();
    return subject ? subject->name() : QString();
}
