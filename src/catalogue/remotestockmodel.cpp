#include "remotestockmodel.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/stockcells.h"
#include "database/baza.h"
#include "database/sqlquery.h"

#include <QJsonObject>
#include <QSqlRecord>
#include <QThread>

RemoteStockModel::RemoteStockModel(QObject *parent)
    : SyncTableTemplate<ItemStock>(parent)
{
    setObjectName(QStringLiteral("ItemStocksModel"));
}

RemoteStockModel::~RemoteStockModel() = default;

double RemoteStockModel::stockValue() const
{
    double sum = 0;
    for (const Record *row : qAsConst(rows))
        sum += row->value(QStringLiteral("quantity")).toDouble() * row->value(QStringLiteral("price")).toDouble();
    return sum;
}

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

void RemoteStockModel::setStockList(QList<ItemStock *> lst)
{
    if (handedToOwnThread([this, lst] { setStockList(lst); }))
        return;
    // The rows of one response all carry the item's id: they are filed under running numbers instead.
    QMap<int, Record *> map;
    for (int j = 0; j < lst.size(); ++j)
        map.insert(-(j + 1), lst.at(j));
    setMap(map);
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
        row->setItemId(m_itemId);
        delete map.value(row->subjectId());
        map.insert(row->subjectId(), row);
    }
    updateMap(map);
}

int RemoteStockModel::columnCount(const QModelIndex &) const
{
    return 7;
}

QVariant RemoteStockModel::data(const QModelIndex &index, int role) const
{
    const ItemStock *row = at(index.row());
    if (!row)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return StockCells::id(*row);
        case 1:
            return StockCells::itemName(*row);
        case 2:
            return StockCells::storeName(*row);
        case 3:
            return row->value(QStringLiteral("color"));
        case 4:
            return row->value(QStringLiteral("size"));
        case 5:
            return StockCells::amount(*row, QStringLiteral("price"));
        case 6:
            return StockCells::amount(*row, QStringLiteral("quantity"));
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        return column == 2 ? StockCells::stateIcon(*row) : QVariant();
    case Qt::FontRole:
        return column == 6 ? StockCells::quantityFont(*row) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == 0 || column == 5 || column == 6)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column >= 1 && column <= 4)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant RemoteStockModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("ID");
    case 1:
        return tr("Artikal");
    case 2:
        return tr("Magacin");
    case 3:
        return tr("Boja");
    case 4:
        return tr("Veličina");
    case 5:
        return tr("Cijena");
    case 6:
        return tr("Količina");
    default:
        return QVariant();
    }
}
