/*
 * Reads a subject's columns as typed values from the base record and decides whether one subject
 * must be written over another. The comparison is no ordering: a > b and b > a can both be true.
 * SyncTableTemplate::queueDifference() relies on it to queue an update or count the record as
 * unchanged.
 */
#include "subject.h"

Subject::Subject()
    : Record(QStringLiteral("subject"))
{
}

Subject::~Subject() = default;

QString Subject::type() const
{
    return value(QStringLiteral("type")).toString();
}

QString Subject::code() const
{
    return value(QStringLiteral("code")).toString();
}

QString Subject::address() const
{
    return value(QStringLiteral("address")).toString();
}

int Subject::version() const
{
    return value(QStringLiteral("version")).toInt();
}

QDebug operator<<(QDebug debug, const Subject &subject)
{
    debug.nospace() << "Subjekat: " << subject.id() << " - " << subject.name();
    return debug;
}

bool operator>(const Subject &a, const Subject &b)
{
    static const QString id = QStringLiteral("id");
    static const QString version = QStringLiteral("version");
    // A change in a column missing from this list, with the same version, goes unnoticed.
    static const QString compared[] = { QStringLiteral("name"), QStringLiteral("code"),   QStringLiteral("address"),
                                        QStringLiteral("type"), QStringLiteral("status"), QStringLiteral("vat") };
    if (a.value(id).toInt() != b.value(id).toInt())
        return false;
    // Any difference counts, a lower version too: 3 against a stored 5 gives true.
    if (a.value(version).toInt() != b.value(version).toInt())
        return true;
    for (const QString &key : compared) {
        if (a.value(key).toString() != b.value(key).toString())
            return true;
    }
    return false;
}
