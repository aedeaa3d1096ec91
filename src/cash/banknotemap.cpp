/*
 * Counts pieces per denomination and derives totals from them. Keys compare by cents alone, so
 * "0.5 EUR" and "0.50 EUR" share one entry, which keeps the text inserted first.
 */
#include "banknotemap.h"

#include "cash/cashlog.h"

void BanknoteMap::addBanknote(const Banknote &banknote, int count)
{
    auto found = find(banknote);
    if (found == end())
        insert(banknote, count);
    else
        found.value() += count;
}

void BanknoteMap::merge(const BanknoteMap &other)
{
    for (auto it = other.constBegin(); it != other.constEnd(); ++it)
        addBanknote(it.key(), it.value());
}

void BanknoteMap::clear()
{
    // Hides QMap::clear, which would remove the entries.
    for (auto it = begin(); it != end(); ++it)
        it.value() = 0;
}

Money BanknoteMap::money() const
{
    // Summed in cents: a sum of doubles such as 0.1 + 0.2 would not be a whole number of cents.
    Money total;
    // Widened before multiplying, so a large count cannot overflow int. Two pieces of 500 and
    // three of 50 give 1150.
    for (auto it = constBegin(); it != constEnd(); ++it)
        total += Money::fromCents(qint64(it.key().intValue()) * it.value());
    return total;
}

int BanknoteMap::occupied() const
{
    int total = 0;
    for (auto it = constBegin(); it != constEnd(); ++it)
        total += it.value();
    return total;
}

bool BanknoteMap::operator==(const BanknoteMap &other) const
{
    // Two passes are needed: this one misses keys that only the other map has. The qualified call
    // reaches QMap's lookup, which this class's own value() hides.
    for (auto it = constBegin(); it != constEnd(); ++it) {
        if (other.QMap<Banknote, int>::value(it.key(), 0) != it.value())
            return false;
    }
    for (auto it = other.constBegin(); it != other.constEnd(); ++it) {
        if (QMap<Banknote, int>::value(it.key(), 0) != it.value())
            return false;
    }
    return true;
}

void BanknoteMap::dump() const
{
    QString text = QStringLiteral("BanknoteMap dump -");
    for (auto it = constEnd(); it != constBegin();) {
        --it;
        if (it.value() != 0)
            text += QStringLiteral(" %1x%2;").arg(it.value()).arg(it.key().banknote());
    }
    qCDebug(lcCash) << text;
}
