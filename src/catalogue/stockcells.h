#pragma once

#include <QVariant>

class ItemStock;

// The cells that the store stock and the remote stock tables show alike.
namespace StockCells {

// Column 0: the row id, nothing for 0.
QVariant id(const ItemStock &row);
QVariant itemName(const ItemStock &row);
QVariant storeName(const ItemStock &row);
// A field as text with two decimals.
QVariant amount(const ItemStock &row, const QString &field);
// The store column's icon: in stock or not.
QVariant stateIcon(const ItemStock &row);
// The quantity column's font: bold while in stock.
QVariant quantityFont(const ItemStock &row);

} // namespace StockCells
