/*
 * Resolves stock paths to registry objects, at once for a recycler's places and on demand for the
 * lost stock.
 */
#include "cashstockbook.h"

#include "cash/banknotestock.h"
#include "registry/objectmodel.h"

namespace {

BanknoteStock *findStock(const QString &path)
{
    return ObjectModel::instance()->findAs<BanknoteStock>(path, nullptr, QStringLiteral("BanknoteStock"));
}

} // namespace

BanknoteStock *CashStockBook::take(Place place, const QString &path)
{
    if (path == m_paths[place])
        return nullptr;
    BanknoteStock *stock = findStock(path);
    if (!stock)
        return nullptr;
    // Indexed by Place, so the order must match the enum: Recycling is 2 and gets role 4.
    static const int roles[] = { 2, 1, 4, 0, 0 };
    stock->role = roles[place];
    stock->setActive(place == Customer || place == Supplier);
    m_paths[place] = path;
    return stock;
}

bool CashStockBook::setLostPath(const QString &path)
{
    if (path == m_lostPath)
        return false;
    m_lostPath = path;
    // Dropping the cached stock makes the next lost() search under the new path.
    m_lost = nullptr;
    return true;
}

BanknoteStock *CashStockBook::lost()
{
    if (!m_lost && !m_lostPath.isEmpty())
        m_lost = findStock(m_lostPath);
    return m_lost;
}
