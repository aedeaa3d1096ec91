#pragma once

// The catalogue of the sales screen tests that enter items: store 2 of company 1, items found by code, barcode,
// weight and part number, stock in sizes and colours, and the barcode windows an unknown code opens.

#include "../documents/documentlists.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "retailshop.h"
#include "sale/itembarcodeform.h"
#include "testdatabase.h"

#include <QApplication>
#include <QList>

namespace retailcatalogue {

// The company 1, store 2, a tax, two items, the three document types and two payment types of the scenario.
inline bool storeShop()
{
    return retailshop::addMigratedColumns(retailshop::shopColumns())
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES "
                                             "(1, 'Preduzece', 'company', NULL), (2, 'Prodavnica', 'store', '01')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES "
                                             "(1, '101', 'Voda', 2.5, 1), (2, '102', 'Sok', 2.5, 1)"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO item (id, code, name, price, tax_id, part_number) VALUES (7, '507', 'Majica', 2, 1, NULL), "
            "(8, 'W8', 'Sir na vagu', 10, 1, NULL), (9, '00507', 'Masline', 3, 1, NULL), "
            "(10, 'P10', 'Filter', 4, 1, 'PN-1'), (11, '511', 'Poklon', 0, 1, NULL), "
            "(12, '512', 'Povrat ambalaze', -0.5, 1, NULL), (13, '513', 'Kapa', 6, 1, NULL), "
            "(99, '599', 'Otpisan', 1, 1, NULL)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES "
                                             "(1, 7, '3800000000010', 1), (2, 7, '3800000000065', 6), "
                                             "(3, 8, '290050700000', 1), (4, 99, '3800000000999', 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, size, color, quantity) "
                                             "VALUES (1, 2, 13, 'S', 'crvena', 4), (2, 2, 13, 'M', 'crvena', 2), "
                                             "(3, 2, 13, 'L', 'plava', 1), (4, 2, 8, NULL, NULL, 20)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference) "
                                             "VALUES (1, 'Gotovina', 0, 0, 0), (3, 'Kartica', 3, 1, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES "
                                             "(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 1), "
                                             "(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 1), "
                                             "(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1)")
                                  .arg(customerColumn()));
}

// The quantity of the item over the sale's lines.
inline double quantityOf(Document *sale, int itemId)
{
    double sum = 0;
    for (int row = 0; row < sale->items->rowCount(); ++row) {
        if (sale->items->at(row)->itemId() == itemId)
            sum += sale->items->at(row)->quantity();
    }
    return sum;
}

// The barcode windows open at the moment; closed (and deleted) by closeBarcodeForms.
inline QList<ItemBarcodeForm *> barcodeForms()
{
    QList<ItemBarcodeForm *> forms;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<ItemBarcodeForm *>(widget))
            forms.append(form);
    }
    return forms;
}

inline void closeBarcodeForms()
{
    qDeleteAll(barcodeForms());
}

} // namespace retailcatalogue
