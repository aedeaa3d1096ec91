/*
 * Splits a text such as "0.1 EUR AAA" at its spaces into value, currency and series, and joins
 * them again.
 */
#include "banknoteextended.h"

#include "cash/cashlog.h"

BanknoteExtended::BanknoteExtended(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() >= 3) {
        value = parts.at(0);
        currency = parts.at(1);
        series = parts.at(2);
    } else {
        qCCritical(lcCash) << "Prošireni format novcanica mora [vrijednost][razmak][valuta][razmak][serija], npr "
                              "'0.1 EUR AAA'";
    }
    // With fewer than three parts the value is still "0", so this logs too.
    if (intValue() < 1)
        qCCritical(lcCash) << "Banknote invalid format " << text;
}

QString BanknoteExtended::banknoteExtended() const
{
    return banknote() + QLatin1Char(' ') + series;
}
