#pragma once

#include <QString>
#include <QtGlobal>

#include <cmath>

// An amount of money in whole cents. A double amount (typed, computed as quantity × price, read from a peer)
// becomes Money only through one of the named rounding rules below. Each rule keeps the formula and the
// small lift over a half cent its amounts have always been figured with, so two rules may round one value
// apart; a value past what 64 bits of cents hold saturates instead of overflowing.
// The double-valued rules beside them give the same results for the callers that still keep doubles.
class Money
{
public:
    constexpr Money() = default;

    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    // A document line's amount (total, tax, a discount's base): lifted by 0.001 and rounded by qRound64,
    // halves up.
    static Money fromDocumentLine(double amount) { return Money(halfUpQt((amount + 0.001) * 100)); }
    // A document discount's percent of its base (hundredths of the amount), by qRound64: halves up.
    static Money fromDocumentShare(double hundredths) { return Money(halfUpQt(hundredths)); }
    // A receipt line's amount: lifted by 0.001 and rounded half up.
    static Money fromReceiptLine(double amount) { return Money(whole(receiptRound((amount + 0.001) * 100))); }
    // A receipt discount's percent of its base (hundredths of the amount), halves up.
    static Money fromReceiptShare(double hundredths) { return Money(whole(receiptRound(hundredths))); }
    // Hundredths of a fiscal sale line (or of what a fiscal receipt lacks), by qRound64: halves up.
    static Money fromFiscalSale(double hundredths) { return Money(halfUpQt(hundredths)); }
    // A fiscal sale line's total: lifted by 0.0001.
    static Money fromFiscalSaleTotal(double amount) { return fromFiscalSale((amount + 0.0001) * 100); }
    // An imported receipt's amount, to the nearest cent, halves upward.
    static Money fromImport(double amount) { return Money(whole(std::floor(100 * amount + 0.5))); }
    // An instalment amount, halves upward.
    static Money fromInstalment(double amount) { return Money(whole(std::floor(amount * 100.0 + 0.5))); }
    // An amount as a fiscal printer counts it: hundredths, halves upward (-0.025 gives -0.02).
    static Money fromPrinterAmount(double amount) { return Money(halfUp(amount * 100)); }
    // A sum a fiscal printer's payments are planned against: lifted by a thousandth of a cent first.
    static Money fromPrinterPayment(double amount) { return Money(halfUp(amount * 100 + 0.001)); }

    // An amount as its text with two decimals reads: the text rounds the double's exact value, so 2.675
    // (stored just below) gives 2.67 and 2.665 gives 2.67.
    static Money fromDecimals(double amount);

    // The nearest whole number, halves upward (the largest whole number not above value + 0.5, figured as
    // floor(value + 0.5)), as the printers count hundredths and thousandths; saturated past 64 bits.
    static qint64 halfUp(double value) { return whole(std::floor(value + 0.5)); }
    // Whether payments minus the amount due leave change: only above a tenth of a cent.
    static bool isSurplus(double difference) { return difference > 0.001; }
    // Whether a sum of payments counts as paid at all: above a tenth of a cent, as a surplus does.
    static bool isPayment(double sum) { return sum > 0.001; }
    // Whether an item's price counts as a price: a tenth of a cent or more.
    static bool isPrice(double price) { return price >= 0.001; }
    // Whether a price is one of a free item: within a tenth of a cent of zero, both bounds left out.
    static bool isFreePrice(double price) { return price > -0.001 && price < 0.001; }
    // Whether a price is below zero by more than a tenth of a cent (minus a tenth itself is not).
    static bool isNegativePrice(double price) { return price < -0.001; }
    // A rest of two sums of amounts, with the doubles' own error (at most 1e-12 either way) taken as none.
    static double settled(double rest) { return std::fabs(rest) <= 1e-12 ? 0 : rest; }

    // An amount to the nearest cent by qRound64, halves up: a denomination's value, a change to plan in pieces,
    // what a document still owes, two sums of rounded amounts compared.
    static Money fromCash(double amount) { return Money(halfUpQt(amount * 100)); }
    // A cash transaction's line (its charge, the change not given back): to the nearest cent, an exact half
    // cent toward zero, so that only an amount beyond half a cent either way is booked.
    static Money fromCashLine(double amount);

    constexpr qint64 cents() const { return m_cents; }
    // The amount in units (cents / 100), the double every earlier rule gave.
    constexpr double toDouble() const { return double(m_cents) / 100; }
    // Fixed notation with two decimals and a point: "12.30", "-0.05".
    QString toString() const;
    constexpr bool isZero() const { return m_cents == 0; }

    Money operator-() const { return Money(negated(m_cents)); }
    Money operator+(Money other) const { return Money(sum(m_cents, other.m_cents)); }
    Money operator-(Money other) const { return Money(sum(m_cents, negated(other.m_cents))); }
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }

    constexpr bool operator==(Money other) const { return m_cents == other.m_cents; }
    constexpr bool operator!=(Money other) const { return m_cents != other.m_cents; }
    constexpr bool operator<(Money other) const { return m_cents < other.m_cents; }
    constexpr bool operator<=(Money other) const { return m_cents <= other.m_cents; }
    constexpr bool operator>(Money other) const { return m_cents > other.m_cents; }
    constexpr bool operator>=(Money other) const { return m_cents >= other.m_cents; }

    // The double-valued rules, for the amounts still kept as doubles; each gives exactly the double it
    // always has.

    // A document line's amount in cents (fromDocumentLine).
    static double documentLine(double amount) { return fromDocumentLine(amount).toDouble(); }
    // A document discount's percent of its base in cents (fromDocumentShare).
    static double documentShare(double hundredths) { return fromDocumentShare(hundredths).toDouble(); }
    // A document line's quantity or amount with that many decimals, as its text with them reads.
    static double documentDecimals(double value, int decimals)
    {
        return QString::number(value, 'f', decimals).toDouble();
    }
    // Half up to a whole number (the largest whole number not above value + 0.5), by truncations of
    // doubles, so that no amount overflows an int: 2.5 gives 3, -2.5 gives -2.
    static double receiptRound(double value)
    {
        if (value >= 0)
            return std::trunc(value + 0.5);
        const double k = std::trunc(value - 1);
        return k + std::trunc(value - k + 0.5);
    }
    // A receipt line's amount in cents (fromReceiptLine; a value past 64 bits stays a double).
    static double receiptLine(double amount) { return receiptRound((amount + 0.001) * 100) / 100; }
    // A receipt discount's percent of its base in cents (fromReceiptShare).
    static double receiptShare(double hundredths) { return receiptRound(hundredths) / 100; }
    // Hundredths of a fiscal sale line in cents (fromFiscalSale); a value past what 64 bits hold is left
    // as it is (the printer's limits refuse such a line before it is sent).
    static double fiscalSaleCents(double hundredths)
    {
        if (!(std::fabs(hundredths) < 9e15))
            return hundredths / 100.0;
        return fromFiscalSale(hundredths).toDouble();
    }
    // A fiscal sale line's total in cents (fromFiscalSaleTotal).
    static double fiscalSaleTotal(double amount) { return fiscalSaleCents((amount + 0.0001) * 100); }
    // 100 × an imported receipt's amount, to the nearest cent, halves upward (fromImport, in cents).
    static double importCents(double amount) { return std::floor(100 * amount + 0.5); }
    // An instalment amount in whole cents (fromInstalment).
    static qint64 instalmentCents(double value) { return fromInstalment(value).cents(); }

private:
    constexpr explicit Money(qint64 cents)
        : m_cents(cents)
    {
    }

    // A whole-numbered double as 64 bits: past them it saturates, and NaN counts as 0.
    static qint64 whole(double rounded);
    // qRound64 where 64 bits hold the value, saturated past them.
    static qint64 halfUpQt(double value);
    static qint64 sum(qint64 a, qint64 b);
    static qint64 negated(qint64 value);

    qint64 m_cents = 0;
};
