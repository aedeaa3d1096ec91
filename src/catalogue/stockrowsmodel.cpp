/*
 * Gives the stock tables their common columns, cells and headings. The derived class passes a
 * layout that names a caption and a kind of cell for each column; data looks up the kind and lets
 * StockCells make most values, and headerData shows the caption. The rows themselves are held by
 * the base template.
 */
#include "stockrowsmodel.h"

#include "catalogue/stockcells.h"

#include <QString>

// The parameter is a reference to an array of exactly columns entries, so an array of another
// length does not compile.
StockRowsModel::StockRowsModel(const Column (&layout)[columns], QObject *parent)
    : SyncTableTemplate<ItemStock>(parent)
    , m_layout(layout)
{
}

StockRowsModel::~StockRowsModel() = default;

double StockRowsModel::stockValue() const
{
    double sum = 0;
    // NULL or unreadable values count as 0. Two pieces at 3.50 and one at 4.00 give 11.
    for (const Record *row : qAsConst(rows))
        sum += row->value(QStringLiteral("quantity")).toDouble() * row->value(QStringLiteral("price")).toDouble();
    return sum;
}

int StockRowsModel::columnCount(const QModelIndex &) const
{
    return columns;
}

QVariant StockRowsModel::data(const QModelIndex &index, int role) const
{
    const ItemStock *row = at(index.row());
    if (!row)
        return QVariant();
    const int column = index.column();
    // A column outside the layout counts as Empty, so m_layout is never read out of range.
    const Cell cell = column >= 0 && column < columns ? m_layout[column].cell : Cell::Empty;
    switch (role) {
    case Qt::DisplayRole:
        switch (cell) {
        case Cell::Id:
            return StockCells::id(*row);
        case Cell::ItemName:
            return StockCells::itemName(*row);
        case Cell::StoreName:
            return StockCells::storeName(*row);
        case Cell::Color:
            return row->value(QStringLiteral("color"));
        case Cell::Size:
            return row->value(QStringLiteral("size"));
        case Cell::Price:
            return StockCells::amount(*row, QStringLiteral("price"));
        case Cell::Quantity:
            return StockCells::amount(*row, QStringLiteral("quantity"));
        case Cell::Empty:
            return QVariant();
        }
        return QVariant();
    case Qt::DecorationRole:
        // The icon here and the bold font below go by column number, while text and alignment go
        // by the kind of cell. A new layout must therefore keep the store name at 2 and the
        // quantity at 6.
        return column == 2 ? StockCells::stateIcon(*row) : QVariant();
    case Qt::FontRole:
        return column == 6 ? StockCells::quantityFont(*row) : QVariant();
    case Qt::TextAlignmentRole:
        switch (cell) {
        case Cell::Id:
        case Cell::Price:
        case Cell::Quantity:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Cell::ItemName:
        case Cell::StoreName:
        case Cell::Color:
        case Cell::Size:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Cell::Empty:
            return QVariant();
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant StockRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
        return QVariant();
    // Translated as the table's own class.
    return metaObject()->tr(m_layout[section].caption, nullptr);
}

void StockRowsModel::setStockList(QList<ItemStock *> lst)
{
    if (handedToOwnThread([this, lst] { setStockList(lst); }))
        return;
    // The rows of one response may share an id: they are filed under running numbers instead.
    QMap<int, Record *> map;
    // Three rows get the keys -1, -2 and -3. The map sorts its keys in ascending order, so it runs
    // from the last row of the list to the first.
    for (int j = 0; j < lst.size(); ++j)
        map.insert(-(j + 1), lst.at(j));
    setMap(map);
}
