/*
 * Keeps the stock rows of one store and, beside them, a multimap from item id to the same row
 * pointers, so an item's rows are found without a scan. Rows come from the local table in load,
 * from JSON in update, or ready made in setRows and takeRowsSlice; each path fills the index and
 * hands the rows to the base class. Direct connections to the model's own signals keep the index
 * in step afterwards: inserted rows are added, leaving rows dropped, and a reset prunes what the
 * table no longer holds. Two flags suspend parts of this when the index was made beforehand.
 */
#include "itemstockmodel.h"

#include "catalogue/cataloguelog.h"
#include "database/baza.h"
#include "database/sqlquery.h"

#include <QJsonObject>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

using Cell = StockRowsModel::Cell;

// Two columns of the store layout keep their captions but show nothing.
const StockRowsModel::Column storeLayout[StockRowsModel::columns] = { { "ID", Cell::Id },
                                                                      { "Artikal", Cell::ItemName },
                                                                      { "Magacin", Cell::StoreName },
                                                                      { "Cijena", Cell::Price },
                                                                      { "Veličina", Cell::Empty },
                                                                      { "Boja", Cell::Empty },
                                                                      { "Količina", Cell::Quantity } };

} // namespace

ItemStockModel::ItemStockModel(QObject *parent)
    : StockRowsModel(storeLayout, parent)
{
    setObjectName(QStringLiteral("StockItemsModel"));
    // Direct: the index must follow the rows on whichever thread changes them.
    m_watches << connect(
        this, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) {
            // Set during takeRowsSlice, whose index already holds these rows. QMultiMap keeps
            // equal pairs, so a second insert would make itemStock return the same row twice.
            if (m_rowsIndexed)
                return;
            for (int row = first; row <= last; ++row)
                indexRow(at(row));
        },
        Qt::DirectConnection);
    // The signal comes before the removal, while the row numbers still lead to the leaving rows
    // and forgetRows can read their pointers.
    m_watches << connect(
        this, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &, int first, int last) { forgetRows(first, last); }, Qt::DirectConnection);
    m_watches << connect(
        this, &QAbstractItemModel::modelReset, this, [this]() { keepOnlyRows(); }, Qt::DirectConnection);
}

// Without the disconnect, a signal sent while the base class is torn down would run a lambda on an
// index that is already destroyed.
ItemStockModel::~ItemStockModel()
{
    // The table releases its rows after this part is gone.
    for (const QMetaObject::Connection &watch : qAsConst(m_watches))
        disconnect(watch);
    m_itemIndex.clear();
}

QList<ItemStock *> ItemStockModel::itemStock(int itemId) const
{
    return m_itemIndex.values(itemId);
}

// Changes the id but reads no rows. update stamps this id on its rows, so it must be set before
// they arrive.
void ItemStockModel::setStockId(int stockId)
{
    if (m_stockId == stockId)
        return;
    m_stockId = stockId;
    emit stockIdChanged(stockId);
}

void ItemStockModel::load(int stockId)
{
    m_itemIndex.clear();
    qCDebug(lcCatalogue) << objectName() << "Učitavanje stanja artikala za magacin " << stockId;
    setStockId(stockId);
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT * FROM item_stock WHERE subject_id = :subject_id"));
    query.bindValue(QStringLiteral(":subject_id"), stockId);
    if (!query.exec()) {
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja stanja artikala za magacin " << stockId;
        return;
    }
    QMap<int, Record *> map;
    while (query.next()) {
        auto *row = new ItemStock();
        row->loadRecord(query.record());
        // One row is kept per id. When id 7 comes twice, the first row leaves the index before it
        // is deleted, or itemStock would return a dangling pointer; the second then takes its
        // place in both containers.
        if (auto *earlier = static_cast<ItemStock *>(map.value(row->id()))) {
            m_itemIndex.remove(earlier->itemId(), earlier);
            delete earlier;
        }
        map.insert(row->id(), row);
        indexRow(row);
    }
    setMap(map);
}

void ItemStockModel::update(QJsonArray array)
{
    // True when the call was passed to the model's own thread. The lambda runs the whole method
    // there, so this run must stop before it touches the index.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    m_itemIndex.clear();
    QMap<int, Record *> map;
    for (const QJsonValue &element : qAsConst(array)) {
        auto *row = new ItemStock();
        row->loadJsonObject(element.toObject());
        // The store is the model's own, whatever subject id the JSON element carried.
        row->setSubjectId(m_stockId);
        if (auto *earlier = static_cast<ItemStock *>(map.value(row->id()))) {
            m_itemIndex.remove(earlier->itemId(), earlier);
            delete earlier;
        }
        map.insert(row->id(), row);
        indexRow(row);
    }
    updateMap(map);
}

void ItemStockModel::setRows(QMap<int, Record *> map)
{
    setRows(map, itemIndex(map));
}

void ItemStockModel::setRows(QMap<int, Record *> map, QMultiMap<int, ItemStock *> index)
{
    m_itemIndex = index;
    // The index holds the new rows and nothing else: the reset has nothing to prune.
    m_indexOfRows = true;
    setMap(map);
    // keepOnlyRows clears the flag when the reset reaches it; clearing it here too makes sure that
    // a later, unrelated reset prunes again.
    m_indexOfRows = false;
}

bool ItemStockModel::takeRowsSlice(SlicedRows &sliced, const QMultiMap<int, ItemStock *> &index, int count)
{
    // A negative next marks the first slice: the whole index goes in once and later slices leave
    // it alone. The flag stops a reset from pruning entries whose rows are still to be inserted.
    if (sliced.next < 0) {
        m_itemIndex = index;
        m_indexOfRows = true;
    }
    // Held for this slice alone, so rows inserted between slices by another path are still
    // indexed.
    m_rowsIndexed = true;
    const bool done = takeSlice(sliced, count);
    m_rowsIndexed = false;
    return done;
}

QMultiMap<int, ItemStock *> ItemStockModel::itemIndex(const QMap<int, Record *> &map)
{
    QMultiMap<int, ItemStock *> index;
    // As indexRow: QMultiMap puts the newest value of a key first. A key past the last one goes to the end
    // without a search.
    for (Record *row : map) {
        if (!row)
            continue;
        auto *stock = static_cast<ItemStock *>(row);
        const int itemId = stock->itemId();
        // With keys 3 and 5 held, item 8 passes the test (5 < 8) and is appended by hint. A second
        // 5 fails it (5 < 5) and takes the plain insert, which puts it ahead of the older 5, the
        // order itemStock promises.
        if (!index.isEmpty() && (index.constEnd() - 1).key() < itemId)
            index.insert(index.constEnd(), itemId, stock);
        else
            index.insert(itemId, stock);
    }
    return index;
}

void ItemStockModel::indexRow(ItemStock *row)
{
    // QMultiMap puts the newest value of a key first.
    if (row)
        m_itemIndex.insert(row->itemId(), row);
}

// Searches the whole index by pointer, not by item id, so an entry is found even if the row's item
// id changed after it was indexed. The cost is one pass over the index for each leaving row.
void ItemStockModel::forgetRows(int first, int last)
{
    for (int row = first; row <= last && row < rows.size(); ++row) {
        auto *stock = static_cast<ItemStock *>(rows.at(row));
        for (auto it = m_itemIndex.begin(); it != m_itemIndex.end();) {
            if (it.value() == stock)
                it = m_itemIndex.erase(it);
            else
                ++it;
        }
    }
}

void ItemStockModel::keepOnlyRows()
{
    // Only the reset of setRows itself, which runs this first.
    if (m_indexOfRows) {
        m_indexOfRows = false;
        return;
    }
    // The held pointers are sorted so that each index entry needs just a binary search. Entries
    // are compared as pointers and never followed, since a row that left the table may be released
    // already.
    std::vector<Record *> held(rows.cbegin(), rows.cend());
    std::sort(held.begin(), held.end());
    for (auto it = m_itemIndex.begin(); it != m_itemIndex.end();) {
        if (std::binary_search(held.cbegin(), held.cend(), static_cast<Record *>(it.value())))
            ++it;
        else
            it = m_itemIndex.erase(it);
    }
}
