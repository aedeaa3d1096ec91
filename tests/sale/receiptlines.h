#pragma once

#include "../documents/paymentlists.h"
#include "catalogue/discount.h"
#include "catalogue/item.h"
#include "catalogue/tax.h"
#include "documents/documentitemdiscountmodel.h"
#include "sale/receiptitem.h"

#include <QJsonObject>
#include <QStringList>

// The catalogue the receipt tests sell from, without a database: tax 1 is 21 % (group B), tax 2 is 7 %
// (group A), tax 3 20.5 %; item 9 "Kafa" at 2.20 (article 31, fiscal name "KAFA"), item 8 "Sok" at 3.00,
// item 10 "Torta" at 20.00 with default discount 5, item 11 whose tax is unknown; discount 5 is 10 % (apply 1),
// 6 a fixed 6.00 without percent, 7 is 5 % replacing the others (apply 0), 8 is 50 % on the current total.
inline void installReceiptCatalogue()
{
    resetCatalogue();
    installTaxes(
        { fromRow<Tax>(QJsonObject { { "id", 1 }, { "name", "PDV 21" }, { "percent", 21 }, { "tax_group", 1 } }),
          fromRow<Tax>(QJsonObject { { "id", 2 }, { "name", "PDV 7" }, { "percent", 7 }, { "tax_group", 0 } }),
          fromRow<Tax>(QJsonObject { { "id", 3 }, { "name", "PDV 20.5" }, { "percent", 20.5 }, { "tax_group", 2 } }) });
    const auto item = [](int id, const char *code, const char *name, double price, int tax) {
        return QJsonObject { { "id", id }, { "code", code }, { "name", name }, { "price", price }, { "tax_id", tax } };
    };
    QJsonObject coffee = item(9, "K9", "Kafa", 2.20, 1);
    coffee.insert("fiscal_id", 31);
    coffee.insert("fiscal_name", "KAFA");
    QJsonObject cake = item(10, "T10", "Torta", 20.0, 2);
    cake.insert("discount_id", 5);
    cake.insert("fiscal_id", 33);
    QJsonObject juice = item(8, "S8", "Sok", 3.0, 1);
    juice.insert("fiscal_id", 32);
    installRows(ItemModel::one,
                QList<Item *> { fromRow<Item>(coffee), fromRow<Item>(juice), fromRow<Item>(cake),
                                fromRow<Item>(item(11, "X11", "Nepoznat porez", 1.0, 99)) });
    installRows(
        DiscountModel::one,
        QList<Discount *> {
            fromRow<Discount>(QJsonObject { { "id", 5 }, { "name", "Akcija" }, { "percent", 10 }, { "apply", 1 } }),
            fromRow<Discount>(QJsonObject { { "id", 6 },
                                            { "name", "Vaucer" },
                                            { "percent", QJsonValue::Null },
                                            { "amount", 6.0 },
                                            { "apply", 1 } }),
            fromRow<Discount>(QJsonObject { { "id", 7 }, { "name", "Zamjena" }, { "percent", 5 }, { "apply", 0 } }),
            fromRow<Discount>(QJsonObject { { "id", 8 }, { "name", "Pola" }, { "percent", 50 }, { "apply", 2 } }),
        });
}

inline Discount *receiptDiscount(int id)
{
    return static_cast<Discount *>(DiscountModel::instance()->idMap.value(id));
}

// A line of a catalogue-less seller (an importer): item id, price and quantity only.
inline ReceiptItem plainLine(quint32 itemId, double price, double quantity, const QString &name = QStringLiteral("X"))
{
    ReceiptItem line;
    line.itemId = itemId;
    line.setName(name);
    line.setPrice(price);
    line.setQuantity(quantity);
    return line;
}

// A row of the line's discount list, added last.
inline void addRow(ReceiptItem &line, double percent, double amount, int apply)
{
    line.discounts()->add(fromJson<DocumentItemDiscount>(QJsonObject { { "discount_id", 5 },
                                                                       { "name", "Popust" },
                                                                       { "percent", percent },
                                                                       { "amount", amount },
                                                                       { "apply", apply } }));
}

inline QList<double> rowAmounts(ReceiptItem &line)
{
    QList<double> amounts;
    for (const Record *row : qAsConst(line.discounts()->rows))
        amounts.append(row->value(QStringLiteral("amount")).toDouble());
    return amounts;
}
