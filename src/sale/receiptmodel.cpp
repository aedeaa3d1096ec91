/*
 * Lists receipts as table rows, reading each value from the receipt when a view asks. append() and
 * takeAt() wrap their changes in row signals; a change inside a receipt is not announced here. The
 * stored pointers must stay valid while they are listed.
 */
#include "receiptmodel.h"

#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"

ReceiptModel::ReceiptModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("ReceiptModel"));
}

ReceiptModel::~ReceiptModel() = default;

int ReceiptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_receipts.size();
}

int ReceiptModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ReceiptModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_receipts.size())
        return QVariant();
    Receipt *receipt = m_receipts.at(index.row());
    switch (index.column()) {
    case 0:
        return int(receipt->documentId);
    case 1: {
        if (!receipt->description.isEmpty())
            return receipt->description;
        // Tested before the line texts, since first() needs a list with at least one line.
        if (receipt->isEmpty())
            return QStringLiteral("Prazan dokument");
        const QList<ReceiptItem> &lines = receipt->items()->lines;
        if (lines.size() == 1)
            return lines.first().name();
        // The count leaves out the named line: three lines starting with "A" show "A ... + 2".
        return lines.first().name() + QStringLiteral(" ... + ") + QString::number(lines.size() - 1);
    }
    case 2:
        return receipt->discountSum();
    case 3:
        return receipt->totalSum();
    default:
        return QVariant();
    }
}

Receipt *ReceiptModel::takeAt(int index)
{
    if (index < 0 || index >= m_receipts.size())
        return nullptr;
    // The receipt leaves the list but is not deleted; the caller gets the pointer back.
    beginRemoveRows(QModelIndex(), index, index);
    Receipt *receipt = m_receipts.takeAt(index);
    endRemoveRows();
    return receipt;
}

void ReceiptModel::append(Receipt *receipt)
{
    const int row = m_receipts.size();
    beginInsertRows(QModelIndex(), row, row);
    m_receipts.append(receipt);
    endInsertRows();
}
