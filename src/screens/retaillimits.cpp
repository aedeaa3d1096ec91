/*
 * Tests the sale as it would stand after one line is added or changed, before the document is
 * touched. text() copies the document's lines into a list of FPSale, puts the proposed quantity
 * and price in place of the affected line or appends them as a new one, and returns what
 * FiscalPrinter::limitError says of that list. refuse() turns a non-empty answer into a log entry
 * and a message to the cashier. Neither of them changes the document.
 */
#include "retaillimits.h"

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documenttype.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpsale.h"
#include "screens/retail.h"
#include "screens/retailmessages.h"
#include "screens/screenslog.h"

#include <QList>

RetailLimits::RetailLimits(Retail *screen, RetailMessages *messages)
    : QObject(screen)
    , m_screen(screen)
    , m_messages(messages)
{
}

QString RetailLimits::text(int row, int itemId, double quantity, double price) const
{
    const Document *document = m_screen->document();
    const DocumentType *type = document ? document->documentType() : nullptr;
    // Without a document, a fiscal type or an item list there is nothing to check, and the empty
    // text counts as accepted.
    if (!type || !type->fiscal() || !document->items)
        return QString();
    DocumentItemModel *items = document->items;
    // A new line joins a line of the same item and price without discount, as the merge does (the variant, chosen
    // later, is not looked at: the check counts the larger quantity).
    int merged = row;
    // For an existing row the given quantity replaces the old one; for a new line the matching
    // line's quantity is added to it. With 2 on the list and 3 more at the same price, the check
    // runs on 5.
    if (row < 0) {
        for (int other = 0; other < items->rowCount(); ++other) {
            const DocumentItem *line = items->at(other);
            if (line->itemId() == itemId && line->price() == price && line->discount() == 0) {
                merged = other;
                quantity += line->quantity();
                break;
            }
        }
    }
    QList<FPSale> sales;
    for (int other = 0; other < items->rowCount(); ++other) {
        const DocumentItem *line = items->at(other);
        FPSale sale;
        sale.item = 1;
        sale.quantity = other == merged ? quantity : line->quantity();
        sale.price = other == merged ? price : line->price();
        sale.discountPrice = line->discount();
        sale.name = line->item() ? line->item()->name() : line->description();
        sales.append(sale);
    }
    // Still negative: there was no line to join, so the new one goes last.
    if (merged < 0) {
        FPSale sale;
        sale.item = 1;
        sale.quantity = quantity;
        sale.price = price;
        const auto *item = static_cast<Item *>(ItemModel::instance()->idMap.value(itemId));
        sale.name = item ? item->name() : QString::number(itemId);
        sales.append(sale);
    }
    return FiscalPrinter::limitError(sales, true);
}

bool RetailLimits::refuse(int row, int itemId, double quantity, double price)
{
    const QString reason = text(row, itemId, quantity, price);
    if (reason.isEmpty())
        return false;
    qCCritical(lcScreens).noquote() << m_screen->objectName() << reason;
    m_messages->showRefusal(reason);
    return true;
}
