/*
 * Works out a line's amounts from quantity, price and both discounts. total() and totalMoney()
 * round the same expression, so a change to one belongs in the other.
 */
#include "fpsale.h"

#include "core/money.h"

double FPSale::totalNoDiscount() const
{
    return quantity * price;
}

double FPSale::discount() const
{
    if (discountPercent == 0)
        return discountPrice;
    // Percent times amount is already in cents: 10 percent of 2 x 5.00 gives 100, a reduction of
    // 1.00.
    return discountPrice + Money::fiscalSaleCents(discountPercent * quantity * price);
}

double FPSale::total() const
{
    return Money::fiscalSaleTotal(quantity * price - discount());
}

Money FPSale::totalMoney() const
{
    return Money::fromFiscalSaleTotal(quantity * price - discount());
}
