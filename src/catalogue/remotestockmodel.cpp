/*
 * Holds the stock rows of one item, filed by store id instead of row id, so a store has one row at
 * most. load reads them from the local table and update from a JSON array; both fill a map and
 * hand it to the base class. update stamps the current item id on its rows, so setItemId or load
 * must come first.
 */
#include "remotestockmodel.h"

#include "catalogue/cataloguelog.h"
#include "database/baza.h"
#include "database/sqlquery.h"

#include <QJsonObject>
#include <QSqlRecord>
#include <QThread>

namespace {

using Cell = StockRowsModel::Cell;

// The store name has to stay at index 2 and the quantity at index 6: the base class places the
// state icon and the bold font by column number.
const StockRowsModel::Column remoteLayout[StockRowsModel::columns] = {
    { "ID", Cell::Id },         { "Artikal", Cell::ItemName }, { "Magacin", Cell::StoreName }, { "Boja", Cell::Color },
    { "Veličina", Cell::Size }, { "Cijena", Cell::Price },     { "Količina", Cell::Quantity }
};

} // namespace

RemoteStockModel::RemoteStockModel(QObject *parent)
    : StockRowsModel(remoteLayout, parent)
{
    setObjectName(QStringLiteral("ItemStocksModel"));
}

RemoteStockModel::~RemoteStockModel() = default;

void RemoteStockModel::setItemId(int itemId)
{
    if (m_itemId == itemId)
        return;
    m_itemId = itemId;
    emit itemIdChanged(itemId);
}

void RemoteStockModel::emitLoading()
{
    emit loading();
}

void RemoteStockModel::emitSuccess()
{
    emit success();
}

void RemoteStockModel::emitError()
{
    emit error();
}

bool RemoteStockModel::load(int itemId)
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje stanja artikla " << itemId << "po magacinima";
    setItemId(itemId);
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT * FROM item_stock WHERE item_id = :item_id"));
    query.bindValue(QStringLiteral(":item_id"), itemId);
    if (!query.exec()) {
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja stanja artikla" << itemId << " po magacinima ";
        return false;
    }
    QMap<int, Record *> map;
    while (query.next()) {
        auto *row = new ItemStock();
        row->loadRecord(query.record());
        // Of two rows for store 4 the later one stays. The earlier is held by this map alone, so
        // it is deleted here; for a new store the lookup gives null and the delete does nothing.
        delete map.value(row->subjectId());
        map.insert(row->subjectId(), row);
    }
    setMap(map);
    return true;
}

void RemoteStockModel::update(QJsonArray array)
{
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    // Filed by store, as load files them: every row carries the same item id, and a later row of a store
    // takes the place of an earlier one.
    QMap<int, Record *> map;
    for (const QJsonValue &element : qAsConst(array)) {
        auto *row = new ItemStock();
        row->loadJsonObject(element.toObject());
        // The item is the model's own, whatever item id the JSON element carried.
        row->setItemId(m_itemId);
        delete map.value(row->subjectId());
        map.insert(row->subjectId(), row);
    }
    updateMap(map);
}
