/*
 * Gathers property rows from single appends, a read-ahead reader or a query into one vector, then
 * sorts them by object id so that a binary search finds an object's run. Filling comes first, then
 * finish(); firstOf() relies on that order.
 */
#include "propertyrows.h"
#include "registry/rowprefetch.h"

#include <QSqlQuery>
#include <QVector>

#include <algorithm>
#include <utility>

namespace {

bool byObject(const PropertyRows::Row &a, const PropertyRows::Row &b)
{
    return a.objectId < b.objectId;
}

} // namespace

void PropertyRows::append(int objectId, const QString &name, const QVariant &value)
{
    m_rows.push_back({ objectId, name, value });
}

void PropertyRows::take(RowPrefetch *reader, int statement)
{
    // Batches are held back until the total is known, so m_rows is reserved once.
    std::vector<QVector<QVariant>> batches;
    std::size_t rows = 0;
    for (QVector<QVariant> batch; reader->nextBatch(statement, &batch);) {
        rows += std::size_t(batch.size() / 3);
        batches.push_back(std::move(batch));
    }
    m_rows.reserve(m_rows.size() + rows);
    for (QVector<QVariant> &batch : batches) {
        // Values lie flat, three to a row: six values give rows at 0 and 3, and an incomplete tail
        // is dropped.
        for (int at = 0; at + 3 <= batch.size(); at += 3)
            m_rows.push_back({ batch.at(at).toInt(), batch.at(at + 1).toString(), std::move(batch[at + 2]) });
    }
}

void PropertyRows::read(QSqlQuery &query)
{
    while (query.next())
        m_rows.push_back({ query.value(0).toInt(), query.value(1).toString(), query.value(2) });
}

// The stable sort keeps each object's rows in reading order, so a later row for the same name
// stays later.
void PropertyRows::finish()
{
    // Rows are often written object by object: those need no sort.
    if (!std::is_sorted(m_rows.cbegin(), m_rows.cend(), byObject))
        std::stable_sort(m_rows.begin(), m_rows.end(), byObject);
    m_loaded = true;
}

void PropertyRows::clear()
{
    m_rows.clear();
    // clear() alone would keep the capacity.
    m_rows.shrink_to_fit();
    m_loaded = false;
}

// An id without rows gives the place where it would stand: with ids 1, 1, 3, asking for 2 gives
// index 2 and for 4 gives size(), so check the bound and the row's id.
std::size_t PropertyRows::firstOf(int objectId) const
{
    const auto before = [](const Row &row, int id) { return row.objectId < id; };
    return std::size_t(std::lower_bound(m_rows.cbegin(), m_rows.cend(), objectId, before) - m_rows.cbegin());
}
