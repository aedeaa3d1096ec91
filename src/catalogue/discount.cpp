/*
 * Reads a discount's fields out of its record, decides whether it applies today and tests whether
 * a server copy differs from the held one. The validity check asks the program's clock at the call
 * and stores nothing, so its answer can change overnight while the record stays the same. The
 * comparison answers "must be written" and is not an ordering.
 */
#include "discount.h"

#include "catalogue/recordcompare.h"
#include "core/clock.h"

#include <QDate>

Discount::Discount()
    : Record(QStringLiteral("discount"))
{
}

Discount::~Discount() = default;

QString Discount::reference() const
{
    return value(QStringLiteral("reference")).toString();
}

bool Discount::isActive() const
{
    if (value(QStringLiteral("type")).toString() != QLatin1String("O"))
        return false;
    const QDate today = Clock::today();
    // A missing or unreadable start date sets no lower bound.
    const QDate from = value(QStringLiteral("valid_from")).toDate();
    if (from.isValid() && today < from)
        return false;
    // A null end means no end, while a stored end that is not a valid date makes the discount
    // inactive. With an end on the 31st it still holds on the 31st and is off the day after.
    const QVariant until = value(QStringLiteral("valid_until"));
    if (until.isNull())
        return true;
    const QDate last = until.toDate();
    return last.isValid() && last >= today;
}

QDebug operator<<(QDebug debug, const Discount &discount)
{
    debug << "Popust: " << discount.id() << " " << discount.name()
          << QStringLiteral(" (%1%) ").arg(discount.value(QStringLiteral("percent")).toDouble(), 0, 'f', 2) << " "
          << QStringLiteral("%1EUR) ").arg(discount.value(QStringLiteral("amount")).toDouble(), 0, 'f', 2);
    return debug;
}

bool operator>(const Discount &a, const Discount &b)
{
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("id")))
        return false;
    // The test is for a different version, not a newer one; the fields below matter at equal
    // versions.
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("version")))
        return true;
    return a.value(QStringLiteral("name")) != b.value(QStringLiteral("name"))
        || a.value(QStringLiteral("edit")) != b.value(QStringLiteral("edit"))
        || RecordCompare::numberDiffers(a, b, QStringLiteral("percent"))
        || RecordCompare::numberDiffers(a, b, QStringLiteral("amount"))
        || RecordCompare::textDiffers(a, b, QStringLiteral("type"))
        || RecordCompare::dateDiffers(a, b, QStringLiteral("valid_from"))
        || RecordCompare::dateDiffers(a, b, QStringLiteral("valid_until"))
        || RecordCompare::textDiffers(a, b, QStringLiteral("reference"));
}
