/*
 * Binds a record to table delivery_type and adds its log form and the test by which an incoming
 * copy replaces a held one.
 */
#include "deliverytype.h"

DeliveryType::DeliveryType()
    : Record(QStringLiteral("delivery_type"))
{
}

DeliveryType::~DeliveryType() = default;

QDebug operator<<(QDebug debug, const DeliveryType &type)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Način isporuke: " << type.id() << " - " << type.name();
    return debug;
}

bool operator>(const DeliveryType &a, const DeliveryType &b)
{
    if (a.value(QStringLiteral("id")).toInt() != b.value(QStringLiteral("id")).toInt())
        return false;
    // A lower version counts as a change too: 3 against a held 5 gives true.
    if (a.value(QStringLiteral("version")).toInt() != b.value(QStringLiteral("version")).toInt())
        return true;
    return a.value(QStringLiteral("name")).toString() != b.value(QStringLiteral("name")).toString();
}
