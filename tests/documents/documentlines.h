#pragma once

#include "../catalogue/catalogue.h"
#include "catalogue/discount.h"
#include "documents/documentitem.h"
#include "documents/documentitemdiscountmodel.h"

#include <QJsonObject>

// The catalogue the line tests sell from, installed without a database: tax 1 is 21 %; item 1 "A1" at 3.00,
// item 2 "B2" at 20.00 with default discount 5, item 3 without tax, item 4 with the unknown discount 99;
// discount 5 is 10 % (apply 1), 6 a fixed 2.00 without a percent, 7 is 5 % replacing the others (apply 0),
// 8 is 5 % on the current total (apply 2).
inline void installLineCatalogue()
{
    resetCatalogue();
    installTaxes({ fromRow<Tax>(QJsonObject { { "id", 1 }, { "name", "PDV 21" }, { "percent", 21 } }) });
    installRows(
        ItemModel::one,
        QList<Item *> {
            fromRow<Item>(
                QJsonObject { { "id", 1 }, { "code", "A1" }, { "name", "Majica" }, { "price", 3.0 }, { "tax_id", 1 } }),
            fromRow<Item>(QJsonObject { { "id", 2 },
                                        { "code", "B2" },
                                        { "name", "Kapa" },
                                        { "price", 20.0 },
                                        { "tax_id", 1 },
                                        { "discount_id", 5 },
                                        { "measure", "par" } }),
            fromRow<Item>(QJsonObject { { "id", 3 }, { "code", "C3" }, { "name", "Usluga" }, { "price", 10.0 } }),
            fromRow<Item>(QJsonObject {
                { "id", 4 }, { "code", "D4" }, { "name", "Carape" }, { "price", 4.0 }, { "discount_id", 99 } }),
        });
    installRows(
        DiscountModel::one,
        QList<Discount *> {
            fromRow<Discount>(QJsonObject { { "id", 5 }, { "name", " Akcija " }, { "percent", 10 }, { "apply", 1 } }),
            fromRow<Discount>(QJsonObject { { "id", 6 },
                                            { "name", "Vaucer" },
                                            { "percent", QJsonValue::Null },
                                            { "amount", 2.0 },
                                            { "apply", 1 },
                                            { "reference", "V-7" } }),
            fromRow<Discount>(QJsonObject { { "id", 7 }, { "name", "Zamjena" }, { "percent", 5 }, { "apply", 0 } }),
            fromRow<Discount>(QJsonObject { { "id", 8 }, { "name", "Na ukupno" }, { "percent", 5 }, { "apply", 2 } }),
        });
}

// A catalogue discount of the installed list.
inline Discount *catalogueDiscount(int id)
{
    return static_cast<Discount *>(DiscountModel::one->idMap.value(id));
}

// A discount row as the line holds it, added last.
inline void addDiscountRow(DocumentItem &line, double percent, double amount, int apply)
{
    line.discountModel()->add(fromJson<DocumentItemDiscount>(QJsonObject { { "discount_id", 5 },
                                                                           { "name", "Popust" },
                                                                           { "percent", percent },
                                                                           { "amount", amount },
                                                                           { "apply", apply } }));
}

// The catalogue rows the saved lines refer to, in the test database.
inline bool storeLineCatalogue()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO discount (id, name, edit, percent, amount) VALUES "
                                             "(5, 'Akcija', 1, 10, NULL), (6, 'Vaucer', 1, NULL, 2), "
                                             "(7, 'Zamjena', 1, 5, NULL), (8, 'Na ukupno', 1, 5, NULL)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO document (id, issue_date) VALUES (1, '2026-03-15 10:00:00')"));
}
