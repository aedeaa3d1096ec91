#pragma once

#include <QString>
#include <QtGlobal>

#include <cmath>

// The rounding rules of money amounts, one function per rule. Each keeps the formula and the small lift
// over a half cent its amounts have always been figured with, so two rules may round one value apart.
namespace Money {

// A document line's amount (total, tax, a discount's base) in cents: lifted by 0.001 and rounded by
// qRound64, halves up.
inline double documentLine(double amount)
{
    return double(qRound64((amount + 0.001) * 100)) / 100;
}

// A document discount's percent of its base (hundredths of the amount) in cents, by qRound64: halves up.
inline double documentShare(double hundredths)
{
    return double(qRound64(hundredths)) / 100;
}

// A document line's quantity or amount with that many decimals, as its text with them reads.
inline double documentDecimals(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toDouble();
}

// Half up to a whole number (the largest whole number not above value + 0.5), by truncations of doubles, so
// that no amount overflows an int: 2.5 gives 3, -2.5 gives -2.
inline double receiptRound(double value)
{
    if (value >= 0)
        return std::trunc(value + 0.5);
    const double k = std::trunc(value - 1);
    return k + std::trunc(value - k + 0.5);
}

// A receipt line's amount in cents: lifted by 0.001 and rounded half up.
inline double receiptLine(double amount)
{
    return receiptRound((amount + 0.001) * 100) / 100;
}

// A receipt discount's percent of its base (hundredths of the amount) in cents, halves up.
inline double receiptShare(double hundredths)
{
    return receiptRound(hundredths) / 100;
}

// Hundredths of a fiscal sale line in cents, by qRound64: halves up; a value past what 64 bits hold is left
// as it is (the printer's limits refuse such a line before it is sent).
inline double fiscalSaleCents(double hundredths)
{
    if (!(std::fabs(hundredths) < 9e15))
        return hundredths / 100.0;
    return qRound64(hundredths) / 100.0;
}

// A fiscal sale line's total in cents: lifted by 0.0001.
inline double fiscalSaleTotal(double amount)
{
    return fiscalSaleCents((amount + 0.0001) * 100);
}

// 100 × an imported receipt's amount, to the nearest cent, halves upward.
inline double importCents(double amount)
{
    return std::floor(100 * amount + 0.5);
}

// An instalment amount in whole cents, halves upward.
inline qint64 instalmentCents(double value)
{
    return static_cast<qint64>(std::floor(value * 100.0 + 0.5));
}

} // namespace Money
