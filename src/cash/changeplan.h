#pragma once

#include "cash/banknotemap.h"

// The change still to pay out, as pieces per denomination: planned from what the recycling stocks hold, the highest
// denomination first, and taken down as stocks reserve the pieces.
class ChangePlan
{
public:
    // Plans the rest from the available pieces, each denomination replacing its planned count; nothing when the
    // rest is not above 0. What cannot be made of the pieces stays unplanned.
    void plan(const BanknoteMap &available, Money rest);
    // Adds the map's counts to the plan.
    void merge(const BanknoteMap &map) { m_pieces.merge(map); }
    // Every planned count becomes 0; the denominations stay until paid.
    void clear() { m_pieces.clear(); }
    // No denomination at all, not even one planned 0 times.
    bool isEmpty() const { return m_pieces.isEmpty(); }
    const BanknoteMap &pieces() const { return m_pieces; }
    Money amount() const { return m_pieces.money(); }
    // The highest denomination planned; only when not empty.
    Banknote next() const { return (m_pieces.constEnd() - 1).key(); }
    int count(const Banknote &banknote) const { return m_pieces.QMap<Banknote, int>::value(banknote); }
    // Takes that many pieces of the denomination off the plan; true when none is left and the denomination went.
    bool take(const Banknote &banknote, int count);

private:
    BanknoteMap m_pieces;
};
