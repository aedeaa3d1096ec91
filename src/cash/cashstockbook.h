#pragma once

#include <QPointer>
#include <QString>

class BanknoteStock;

// The paths of the stocks a recycler is given: each stock looked up in the registry when its path is set and put
// in its place's role, the lost stock looked up when first needed (it may be filed after the path is set).
class CashStockBook
{
public:
    // The recycler's own places (escrow role 2, cash box 1, recycling 4) take no part in change and payout until the
    // device says so; the customer's and the supplier's (role 0) always do.
    enum Place { Escrow, CashBox, Recycling, Customer, Supplier };

    // The stock at the path, now in the place's role, the path stored; null, and nothing changed, when the place
    // has that path already or the path names no stock (the registry logs why).
    BanknoteStock *take(Place place, const QString &path);
    QString path(Place place) const { return m_paths[place]; }

    // False when the path is the one set.
    bool setLostPath(const QString &path);
    QString lostPath() const { return m_lostPath; }
    // Null while the path names no stock. Its role and active flag are its own: it is none of the recycler's places.
    BanknoteStock *lost();

private:
    QString m_paths[Supplier + 1];
    QString m_lostPath;
    QPointer<BanknoteStock> m_lost;
};
