/*
 * Turns a stock row into what a table cell shows, as text, an icon or a font, without keeping any
 * state; an invalid QVariant leaves the cell blank.
 */
#include "stockcells.h"

#include "catalogue/item.h"
#include "catalogue/itemstock.h"
#include "database/subject.h"
#include "gui/resourceicon.h"

#include <QFont>
#include <QIcon>

namespace StockCells {

QVariant id(const ItemStock &row)
{
    const int id = row.id();
    return id == 0 ? QVariant() : QVariant(id);
}

QVariant itemName(const ItemStock &row)
{
    const Item *item = row.item();
    return item ? QVariant(item->name()) : QVariant();
}

QVariant storeName(const ItemStock &row)
{
    const Subject *store = row.stock();
    return store ? QVariant(store->name()) : QVariant();
}

QVariant amount(const ItemStock &row, const QString &field)
{
    // Rounds to two decimals, so 2.5 shows as 2.50; NULL or text that is not a number shows as
    // 0.00.
    return QString::number(row.value(field).toDouble(), 'f', 2);
}

QVariant stateIcon(const ItemStock &row)
{
    // Zero and negative quantities alike count as out of stock, the same test as in quantityFont.
    return Gui::resourceIcon(row.quantity() > 0 ? QStringLiteral(":/RES/Apply.png")
                                                : QStringLiteral(":/RES/Error.png"));
}

QVariant quantityFont(const ItemStock &row)
{
    QFont font;
    if (row.quantity() > 0)
        font.setWeight(QFont::Bold);
    return font;
}

} // namespace StockCells
