#pragma once

// The point-of-sale scenario of a file database that the sales screen pictures are taken on: store 2 of
// company 1, and lines sold at the item's own price.

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "database/baza.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "sale/poscore.h"

#include "testdatabase.h"

namespace retailscenario {

inline void sell(Document *sale, int itemId, double quantity)
{
    Item *item = ItemModel::instance()->findOne(QStringLiteral("id"), itemId);
    auto *line = new DocumentItem();
    line->setItemId(itemId);
    line->setQuantity(quantity);
    line->setPrice(item ? item->value(QStringLiteral("price")).toDouble() : 1);
    line->setDescription(item ? item->name() : QString());
    sale->items->add(line);
}

// Fills the open database with the scenario and loads the engine on its store.
inline void load(PosCore &engine)
{
    Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
    Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
    engine.setStoreId(QStringLiteral("2"));
    engine.setCompanyId(QStringLiteral("1"));
    engine.load();
}

} // namespace retailscenario
