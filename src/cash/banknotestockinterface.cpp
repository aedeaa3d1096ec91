/*
 * Answers with an empty map, so each currency looked up totals 0.
 */
#include "banknotestockinterface.h"

QMap<QString, double> BanknoteStockInterface::currencyTotals() const
{
    return {};
}

double BanknoteStockInterface::currencyTotal(const QString &currency) const
{
    return currencyTotals().value(currency, 0);
}
