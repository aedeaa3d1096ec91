#pragma once

#include "database/record.h"

#include <QJsonObject>
#include <QSqlRecord>
#include <QString>

class Discount;
class DocumentItemDiscountModel;
class Item;

// One line of a document: item, quantity, price with tax, the line's discounts and tax; every total of the
// system is a sum of the figures of its lines.
class DocumentItem : public Record
{
public:
    DocumentItem();
    DocumentItem(const DocumentItem &) = delete;
    DocumentItem &operator=(const DocumentItem &) = delete;
    ~DocumentItem() override;

    bool isModified() const override;
    // Loads the row and the line's discount rows.
    void loadRecord(const QSqlRecord &record) override;
    // The line's row, then its discount rows under its id; false at the first failure.
    bool dbSave() override;
    // Detaches the discount rows as well: saved again, the copy gets rows of its own.
    void dbDetach() override;
    QJsonObject toJsonObject() const override;

    // The line's discount rows; owned by the line.
    DocumentItemDiscountModel *discountModel() const { return m_discounts; }

    int itemId() const;
    int itemStockId() const;
    QString size() const;
    QString color() const;
    // The stored text, else the catalogue item's name.
    QString description() const;
    double quantity() const;
    double price() const;
    double discount() const;
    double delivery() const;

    // The catalogue item, null without one.
    Item *item() const;
    QString itemCode() const;
    // "kom" without an item.
    QString measure() const;
    // The percent of the catalogue item's current tax, 0 without one.
    double taxPercent() const;

    double totalNoDiscount() const;
    double total() const;
    double priceTaxFree() const;
    double taxBase() const;
    double taxValue() const;
    double discountTaxFree() const;
    double totalTaxFree() const;

    // Copies description, price, tax and the default discount from the catalogue.
    void setItemId(int itemId);
    // Rounded to 3 decimals.
    void setQuantity(double quantity);
    void setPrice(double price);
    // Changes the quantity so that the line reaches the total; a line worth 0 keeps its quantity.
    void setTotal(double total);
    // Rounded to 3 decimals, kept within 0 and the quantity.
    void setDelivery(double delivery);
    void setDocumentId(int documentId);
    void setItemStockId(int itemStockId);
    void setDescription(const QString &description);
    void setSize(const QString &size);
    void setColor(const QString &color);
    void setDiscount(double discount);

    // Adds a row of the discount (apply 0 first deletes the others); null deletes every row.
    void applyDiscount(Discount *discount);
    void calculateDiscount();
    void calculateTax();
    void setCalculatedValues();

private:
    DocumentItemDiscountModel *m_discounts;
};

QDebug operator<<(QDebug debug, const DocumentItem &item);
