#pragma once

#include "sale/receiptitem.h"

#include <QAbstractItemModel>
#include <QList>
#include <QModelIndexList>

class Discount;
class Receipt;

// The lines of a receipt in six two-line columns; edits of name, quantity and price, and a catalogue discount
// applied to a selection of lines, a fixed amount spread in proportion to their bases.
class ReceiptItemsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ReceiptItemsModel(QObject *parent = nullptr);
    ~ReceiptItemsModel() override;

    // A table: rows and columns only under the invalid parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Null removes the discounts of the selected lines.
    void applyDiscount(Discount *discount, const QModelIndexList &indexes);

    // Read and changed directly by the receipt and the importers.
    QList<ReceiptItem> lines;

private:
    // The receipt changes the list inside a reset of its own.
    friend class Receipt;
    void changedRow(int row);
};
