/*
 * Ties a record to its table and tells whether an incoming copy must replace the held one. The
 * operator is a test for differences, not an ordering: a > b and b > a can both be true.
 */
#include "paymentterminal.h"

#include "catalogue/recordcompare.h"

PaymentTerminal::PaymentTerminal()
    : Record(QStringLiteral("payment_terminal"))
{
}

PaymentTerminal::~PaymentTerminal() = default;

QDebug operator<<(QDebug debug, const PaymentTerminal &terminal)
{
    debug.nospace() << "Platni terminal: " << terminal.id() << " - " << terminal.name();
    return debug;
}

bool operator>(const PaymentTerminal &a, const PaymentTerminal &b)
{
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("id")))
        return false;
    // A lower version counts as well: 3 against 5 is true in both directions.
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("version")))
        return true;
    if (RecordCompare::textDiffers(a, b, QStringLiteral("name")))
        return true;
    // The deletion mark counts too: a terminal the server marks deleted must be marked here.
    return RecordCompare::integerDiffers(a, b, QStringLiteral("subject_id"))
        || RecordCompare::integerDiffers(a, b, QStringLiteral("deleted"));
}
