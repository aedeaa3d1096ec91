/*
 * Binds the record to table address and prints it for debugging as its id and street address.
 */
#include "address.h"

Address::Address()
    : Record(QStringLiteral("address"))
{
}

Address::~Address() = default;

QDebug operator<<(QDebug debug, const Address &address)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Address: " << address.id() << " - " << address.value(QStringLiteral("address"));
    return debug;
}
