#pragma once

#include <QAbstractTableModel>
#include <QList>

class Receipt;

// Several receipts side by side (waiting, held, queued): document id, short description, discount and total.
// The receipts are not owned.
class ReceiptModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReceiptModel(QObject *parent = nullptr);
    ~ReceiptModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Null for a row outside the list.
    Receipt *takeAt(int index);
    void append(Receipt *receipt);

private:
    QList<Receipt *> m_receipts;
};
