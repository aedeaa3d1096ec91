#include "fpsale.h"

#include <QtGlobal>

#include <cmath>

namespace {

// Hundredths rounded half away from zero; a value past what 64 bits hold is left as it is (the printer's
// limits refuse such a line before it is sent).
double cents(double hundredths)
{
    if (!(std::fabs(hundredths) < 9e15))
        return hundredths / 100.0;
    return qRound64(hundredths) / 100.0;
}

} // namespace

double FPSale::totalNoDiscount() const
{
    return quantity * price;
}

double FPSale::discount() const
{
    if (discountPercent == 0)
        return discountPrice;
    return discountPrice + cents(discountPercent * quantity * price);
}

double FPSale::total() const
{
    return cents((quantity * price - discount() + 0.0001) * 100);
}
