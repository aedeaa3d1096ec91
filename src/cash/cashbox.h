#pragma once

#include "cash/banknotestock.h"
#include "cash/banknotestockinterface.h"

// A banknote stock preset as an unlimited cash box.
class CashBox : public BanknoteStock, public BanknoteStockInterface
{
    Q_OBJECT
    Q_INTERFACES(BanknoteStockInterface)

public:
    Q_INVOKABLE explicit CashBox(QObject *parent = nullptr);
};
