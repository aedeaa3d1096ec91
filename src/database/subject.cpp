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

bool operator>(Subject a, Subject b)
{
    if (a.value(QStringLiteral("id")).toInt() != b.value(QStringLiteral("id")).toInt())
        return false;
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    static const char *const compared[] = { "name", "code", "address", "type", "status", "vat" };
    for (const char *column : compared) {
        const QString key = QString::fromLatin1(column);
        if (a.value(key).toString() != b.value(key).toString())
            return true;
    }
    return false;
}
