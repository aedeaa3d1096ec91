/*
 * Keeps the amount a payment covers and the sum handed over, and checks the payment against what
 * its type asks for.
 */
#include "payment.h"

#include "documents/paymenttype.h"

#include <QtGlobal>

void Payment::setAmount(double amount)
{
    if (m_amount != amount)
        m_amount = amount;
}

double Payment::received() const
{
    // Amount 12 with nothing received gives 12, so change() is 0 and not -12.
    return qMax(m_amount, m_received);
}

double Payment::setReceived(double received)
{
    if (m_received != received)
        m_received = received;
    return received;
}

bool Payment::isValid() const
{
    if (!paymentType)
        return true;
    if (paymentType->value(QStringLiteral("reference")).toBool() && reference.isEmpty())
        return false;
    return !paymentType->value(QStringLiteral("terminal")).toBool() || terminal;
}
