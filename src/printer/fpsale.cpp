/*
 * Works out the amounts of one sale line, with total() built on discount().
 */
#include "fpsale.h"

#include <QtGlobal>

double FPSale::totalNoDiscount() const
{
    return quantity * price;
}

double FPSale::discount() const
{
    if (discountPercent == 0)
        return discountPrice;
    // 10 percent on 3 at 1.25 is 37.5, rounded to 38 cents: 0.38.
    return discountPrice + qRound(discountPercent * quantity * price) / 100.0;
}

double FPSale::total() const
{
    return qRound((quantity * price - discount() + 0.0001) * 100) / 100.0;
}
