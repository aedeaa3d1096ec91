/*
 * Presets the stock with role 1, the bit CashRecycler::cashBoxMap selects.
 */
#include "cashbox.h"

CashBox::CashBox(QObject *parent)
    : BanknoteStock(parent)
{
    role = 1;
    setObjectName(QStringLiteral("cashbox"));
    setCapacity(0);
}
