/*
 * Converts doubles to whole cents and cents to text, and adds and negates cents with saturation.
 * Doubles that need clamping pass through whole(), so NaN becomes 0 and a value out of range
 * becomes the nearest 64-bit limit.
 */
#include "money.h"

#include <cmath>
#include <limits>

QString Money::toString() const
{
    // Negating as unsigned also works for the lowest qint64, whose magnitude does not fit a
    // qint64.
    const quint64 magnitude = m_cents < 0 ? 0 - quint64(m_cents) : quint64(m_cents);
    QString text = m_cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100) + QLatin1Char('.');
    text += QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return text;
}

Money Money::fromDecimals(double amount)
{
    const QString text = QString::number(amount, 'f', 2);
    bool ok = false;
    // Two decimals are always printed, so dropping the point leaves cents: 12.3 gives "12.30",
    // then 1230.
    const qint64 cents = QString(text).remove(QLatin1Char('.')).toLongLong(&ok);
    // Past 64 bits of cents (or not a number) the text is no whole number of cents.
    return Money(ok ? cents : whole(amount * 100));
}

Money Money::fromCashLine(double amount)
{
    const double hundredths = amount * 100;
    // 0.125 gives 12.5 and so 12 cents, -0.125 gives -12, while 0.126 rounds to 13.
    if (std::fabs(hundredths - std::trunc(hundredths)) == 0.5)
        return Money(whole(std::trunc(hundredths)));
    return Money(whole(std::round(hundredths)));
}

qint64 Money::whole(double rounded)
{
    if (std::isnan(rounded))
        return 0;
    // 2^63 is the first double too large; -2^63 itself still fits, hence the strict comparison
    // below.
    if (rounded >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    if (rounded < -0x1p63)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

qint64 Money::halfUpQt(double value)
{
    // Past 2^62 every double is a whole number already, and qRound64 would overflow on the way.
    if (std::fabs(value) < 0x1p62)
        return qRound64(value);
    return whole(value);
}

qint64 Money::sum(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (!__builtin_add_overflow(a, b, &result))
        return result;
    // A sum overflows only when both signs agree, so the sign of b tells which limit was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 Money::negated(qint64 value)
{
    return value == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -value;
}
