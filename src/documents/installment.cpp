/*
 * Ties the record to its table and prints an instalment's id and stored amount for debugging.
 */
#include "installment.h"

Installment::Installment()
    : Record(QStringLiteral("installment"))
{
}

Installment::~Installment() = default;

QDebug operator<<(QDebug debug, const Installment &installment)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Rata: " << installment.id() << " - " << installment.value(QStringLiteral("amount"));
    return debug;
}
