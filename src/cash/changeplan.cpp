/*
 * Fills the plan greedily from the available map, one pass from its end down, and counts pieces
 * off again when they are taken.
 */
#include "changeplan.h"

#include "core/money.h"

#include <QtGlobal>

void ChangePlan::plan(const BanknoteMap &available, Money rest)
{
    Money left = rest;
    // More given back than the change: nothing more to plan.
    if (left <= Money())
        return;
    for (auto it = available.constEnd(); it != available.constBegin();) {
        --it;
        if (it.value() == 0)
            continue;
        const qint64 cents = it.key().intValue();
        if (cents < 1)
            continue;
        const qint64 n = left.cents() / cents;
        if (n == 0)
            continue;
        // With 4700 cents left, notes of 1000 and 3 in stock, n is 4 but 3 are taken, so 1700 go
        // on to the lower denominations.
        const int take = int(qMin<qint64>(it.value(), n));
        left -= Money::fromCents(cents * take);
        m_pieces.insert(it.key(), take);
    }
}

bool ChangePlan::take(const Banknote &banknote, int count)
{
    const int left = m_pieces.QMap<Banknote, int>::value(banknote) - count;
    if (left <= 0) {
        m_pieces.remove(banknote);
        return true;
    }
    m_pieces.insert(banknote, left);
    return false;
}
