#pragma once

#include <QSharedPointer>
#include <QSqlRecord>
#include <QString>

class Discount;
class DocumentItemDiscountModel;
class Item;
class QDebug;
class Tax;

// One line of a receipt: an item sold in some quantity at a price with tax, its stacked discounts and the totals
// made from them. A plain value: copies share the discount rows. A reduction is a negative discount here.
class ReceiptItem
{
public:
    ReceiptItem();
    ReceiptItem(const ReceiptItem &other);
    ReceiptItem &operator=(const ReceiptItem &other);
    ~ReceiptItem();

    // Halves up for both signs: -2.5 gives -2, 2.5 gives 3.
    static double round(double value);

    void clear();

    double quantity() const { return m_quantity; }
    double price() const { return m_price; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The fiscal name, or the name when that is empty.
    QString fiscalName() const;
    void setFiscalName(const QString &fiscalName) { m_fiscalName = fiscalName; }

    // The discount rows, made on first use; shared by every copy of the line.
    DocumentItemDiscountModel *discounts();
    // Null while the line has no rows list.
    DocumentItemDiscountModel *discountList() const { return m_discounts.data(); }

    double totalNoDiscount() const;
    double discount() const;
    double total() const;
    double taxBase() const;
    double taxValue() const;
    double priceNoTax() const;

    void setQuantity(double quantity);
    void setPrice(double price);
    // A line without a unit value keeps its quantity.
    void setTotal(double total);
    void calculateDiscount();
    // Adds a row of the discount (apply 0 first removes the others); null removes every row.
    void applyDiscount(Discount *discount);

    void loadTax(int taxId);
    void loadItem(int itemId);
    void loadStock(int storeId);
    void load(const QSqlRecord &row);

    QSqlRecord record;
    quint32 lineId = 0;
    quint32 itemId = 0;
    double remoteId = 0;
    double discountPercent = 0;
    double discountAmount = 0;
    double stock = 0;
    Tax *tax = nullptr;
    Item *item = nullptr;
    quint8 taxId = 0;
    qint8 taxGroup = 0;
    quint8 taxPercent = 0;
    QString measure;

private:
    // The stock statement for the item in the store; false when it failed.
    bool queryStock(quint32 item, int storeId);

    double m_price = 0;
    double m_quantity = 1;
    QString m_name;
    QString m_fiscalName;
    QSharedPointer<DocumentItemDiscountModel> m_discounts;
};

QDebug operator<<(QDebug debug, const ReceiptItem &line);
