/*
 * Parses a denomination text into value and currency, kept as text, and works out the cents from
 * the value on each request. A text with a space is split there; otherwise the leading digits and
 * points form the value.
 */
#include "banknote.h"

#include "cash/cashlog.h"
#include "core/money.h"

Banknote::Banknote(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() >= 2) {
        value = parts.at(0);
        currency = parts.at(1).toUpper();
    } else {
        // "0.2EUR" stops at end 3, giving "0.2" and "EUR"; a bare "20" warns and keeps EUR.
        int end = 0;
        while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.')))
            ++end;
        if (end == 0) {
            qCCritical(lcCash) << "Format novcanica mora [vrijednost][razmak][valuta], npr '0.2 EUR'";
        } else {
            value = text.left(end);
            const QString rest = text.mid(end).toUpper();
            if (rest.size() == 3)
                currency = rest;
            else
                qCWarning(lcCash)
                    << QStringLiteral("currency %1 shoudl have 3 characters, defaulting to EUR").arg(rest);
        }
    }
    // Unparsed text leaves "0", so it is caught here too.
    if (intValue() < 1)
        qCCritical(lcCash) << "invalid banknote configuration" << text;
}

Banknote::Banknote(const QVariant &text)
    : Banknote(text.toString())
{
}

int Banknote::intValue() const
{
    return int(Money::fromCash(value.toDouble()).cents());
}

QString Banknote::banknote() const
{
    return value + QLatin1Char(' ') + currency;
}
