#pragma once

#include <QObject>
#include <QString>

class DocumentItem;
class Item;
class ReceiptItem;
class Retail;
class RetailLimits;
class RetailMessages;

namespace Ui {
class Retail;
}

// The sales screen's item entry: reads the search field's grammar ({quantity *} barcode or code, a weighted-item
// barcode, a trailing "+" for a quick sale), finds the catalogue item, checks quantity and price, chooses the stock
// variant and adds the line to the current document; the item browser and the barcode form for unknown codes.
class RetailItemEntry : public QObject
{
    Q_OBJECT

public:
    RetailItemEntry(Retail *screen, Ui::Retail *ui, RetailMessages *messages, RetailLimits *limits);

    // The catalogue forms open the item browser through hooks; a hook set elsewhere (tests) stays.
    static void installItemBrowser();

    void searchFieldEntered();
    void searchFieldChanged(const QString &text);
    void searchItem(QString text);
    void addItem(Item *item, double quantity);
    void addDocumentItem(DocumentItem *line);
    void selectSizeColor(DocumentItem *line);
    void addItemBarcode(const QString &barcode, int itemId);
    void searchItemForm();
    void addReceiptItem(ReceiptItem *line);

private:
    void acceptItem(Item *item, double quantity, bool quickSale);
    // A line of the item at that price, refused while the screen is busy, for a negative price, and for a free
    // item unless free items are printed.
    void addPriced(Item *item, double quantity, double price);

    Retail *m_screen;
    Ui::Retail *m_ui;
    RetailMessages *m_messages;
    RetailLimits *m_limits;
};
