/*
 * Holds the data and progress flags of one receipt and works out its sums. The three setters
 * signal only a real change, and clear() goes through them, so listeners learn of a reset as they
 * do of any other change.
 */
#include "fpreceipt.h"

FPReceipt::FPReceipt(QObject *parent)
    : QObject(parent)
{
}

void FPReceipt::clear()
{
    id = 0;
    fiscal = true;
    setQueued(false);
    setPrinting(false);
    setFiscalId(0);
    user = FPUser();
    sales.clear();
    payments.clear();
    items.clear();
    code.clear();
    waitingSince = 0;
    error.clear();
    unresolved = false;
}

double FPReceipt::salesSum() const
{
    double sum = 0;
    for (const FPSale &sale : sales) {
        if (sale.item > 0)
            sum += sale.total();
    }
    return sum;
}

double FPReceipt::paymentsSum() const
{
    double sum = 0;
    for (const FPPayment &payment : payments) {
        // One payment of 0 settles the whole receipt, whatever the others hold: 5 and 0 on sales
        // of 12 give 12.
        if (payment.received == 0)
            return salesSum();
        sum += payment.received;
    }
    return sum;
}

QList<QPair<int, double>> FPReceipt::paymentsByType() const
{
    QMap<int, double> byType;
    double change = 0;
    for (const FPPayment &payment : payments) {
        // A type met for the first time starts from 0.
        byType[payment.type] += payment.received;
        change += payment.change;
    }
    return paymentsByType(byType, change != 0);
}

QList<QPair<int, double>> FPReceipt::paymentsByType(const QMap<int, double> &byType, bool change)
{
    QList<QPair<int, double>> registered;
    // constEnd() points past the last entry, so the iterator steps back before it is read; an
    // empty map skips the loop.
    for (auto it = byType.constEnd(); it != byType.constBegin();) {
        --it;
        const bool lowest = it == byType.constBegin();
        // Cash (0) 10 and card (3) 5 without change give (3, 5), (0, 0); with change the last pair
        // is (0, 10). A single type is also the lowest.
        registered.append({ it.key(), lowest && !change ? 0 : it.value() });
    }
    return registered;
}

void FPReceipt::setQueued(bool queued)
{
    if (m_queued == queued)
        return;
    m_queued = queued;
    emit queuedChanged(queued);
}

void FPReceipt::setPrinting(bool printing)
{
    if (m_printing == printing)
        return;
    m_printing = printing;
    emit printingChanged(printing);
}

void FPReceipt::setFiscalId(int fiscalId)
{
    if (m_fiscalId == fiscalId)
        return;
    m_fiscalId = fiscalId;
    emit fiscalIdChanged(fiscalId);
}

void FPReceipt::notifyCompleted()
{
    emit completed();
}

void FPReceipt::notifyFailed()
{
    emit failed();
}
