/*
 * Gives typed access to a payment type's row and decides whether an incoming copy differs from the
 * held one and must be written.
 */
#include "paymenttype.h"

#include "catalogue/recordcompare.h"

PaymentType::PaymentType()
    : Record(QStringLiteral("payment_type"))
{
}

PaymentType::~PaymentType() = default;

PaymentType::FiscalType PaymentType::fiscalId() const
{
    // The number is cast without a range check, so code that switches on the kind needs a default
    // branch.
    return FiscalType(value(QStringLiteral("fiscal_id")).toInt());
}

bool PaymentType::change() const
{
    return value(QStringLiteral("change")).toInt() != 0;
}

QDebug operator<<(QDebug debug, const PaymentType &type)
{
    // Puts the stream's spacing and quoting back on return, so what the caller prints next is not
    // affected.
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Vrsta placanja: " << type.id() << " - " << type.name();
    return debug;
}

bool operator>(const PaymentType &a, const PaymentType &b)
{
    // Different ids mean two separate payment types, and neither may overwrite the other.
    if (RecordCompare::integerDiffers(a, b, QStringLiteral("id")))
        return false;
    if (RecordCompare::textDiffers(a, b, QStringLiteral("name")))
        return true;
    // A flag cleared by the server is a change too: it must reach the stored row.
    static const QString columns[]
        = { QStringLiteral("version"),   QStringLiteral("fiscal_id"),   QStringLiteral("terminal"),
            QStringLiteral("reference"), QStringLiteral("client"),      QStringLiteral("guarantor"),
            QStringLiteral("contact"),   QStringLiteral("installment"), QStringLiteral("change"),
            QStringLiteral("remote_id") };
    // A difference in either direction counts, so a lower version is written too.
    for (const QString &column : columns) {
        if (RecordCompare::integerDiffers(a, b, column))
            return true;
    }
    return false;
}
