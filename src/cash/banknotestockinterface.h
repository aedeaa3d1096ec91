#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// Totals per currency that a cash box or a coin device declares it can give.
class BanknoteStockInterface
{
public:
    // Empty: no device of this kind reports totals per currency yet.
    QMap<QString, double> currencyTotals() const;
    // 0 for a currency without a total.
    double currencyTotal(const QString &currency) const;

protected:
    ~BanknoteStockInterface() = default;
};

Q_DECLARE_INTERFACE(BanknoteStockInterface, "tervanok.BanknoteStockInterface")
