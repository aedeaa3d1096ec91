#include "changeplan.h"

#include <QtGlobal>

void ChangePlan::plan(const BanknoteMap &available, double rest)
{
    // More given back than the change: nothing more to plan.
    if (qRound(rest * 100) <= 0)
        return;
    for (auto it = available.constEnd(); it != available.constBegin();) {
        --it;
        if (it.value() == 0)
            continue;
        const int cents = it.key().intValue();
        if (cents < 1)
            continue;
        const int n = qRound(rest * 100) / cents;
        if (n == 0)
            continue;
        const int take = qMin(it.value(), n);
        rest -= it.key().value.toDouble() * take;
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
