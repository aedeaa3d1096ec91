/*
 * Reads a tax's values out of its record by column name and decides whether one tax differs from
 * another of the same id.
 */
#include "tax.h"

#include "catalogue/recordcompare.h"

Tax::Tax()
    : Record(QStringLiteral("tax"))
{
}

Tax::~Tax() = default;

double Tax::percent() const
{
    return value(QStringLiteral("percent")).toDouble();
}

int Tax::fiscalId() const
{
    const QString group = QStringLiteral("tax_group");
    if (!contains(group))
        return -1;
    const QVariant current = value(group);
    // A null would convert to 0, which is a valid group, so it is answered with -1 like a missing
    // field.
    if (current.isNull())
        return -1;
    return current.toInt();
}

QDebug operator<<(QDebug debug, const Tax &tax)
{
    debug << "Porez: " << tax.name() << QStringLiteral(" %1% ").arg(tax.percent(), 0, 'f', 2);
    return debug;
}

bool operator>(const Tax &a, const Tax &b)
{
    if (a.value(QStringLiteral("id")).toInt() != b.value(QStringLiteral("id")).toInt())
        return false;
    // Any difference counts, in either direction: version 3 against a held 5 also gives true.
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    if (a.value(QStringLiteral("name")).toString() != b.value(QStringLiteral("name")).toString())
        return true;
    if (RecordCompare::numberDiffers(a, b, QStringLiteral("percent")))
        return true;
    return a.value(QStringLiteral("tax_group")) != b.value(QStringLiteral("tax_group"));
}
