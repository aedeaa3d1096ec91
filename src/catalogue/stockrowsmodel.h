#pragma once

#include "catalogue/itemstock.h"
#include "database/synctabletemplate.h"

#include <QList>
#include <QVariant>

// What the stock tables share: rows of item_stock in the seven stock columns, their value, and the rows of a
// response taken as they come.
class StockRowsModel : public SyncTableTemplate<ItemStock>
{
    Q_OBJECT
    Q_PROPERTY(double stockValue READ stockValue NOTIFY valueChanged)

public:
    // What a column shows; an empty one keeps its caption.
    enum class Cell { Empty, Id, ItemName, StoreName, Color, Size, Price, Quantity };
    struct Column
    {
        const char *caption;
        Cell cell;
    };
    static constexpr int columns = 7;

    // The store is column 2 and the quantity column 6 in every layout.
    explicit StockRowsModel(const Column (&layout)[columns], QObject *parent = nullptr);
    ~StockRowsModel() override;

    // Quantity times the field price over every row.
    double stockValue() const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void valueChanged(double stockValue);
    void loading();
    void success();
    void error();

public slots:
    // The rows become the list, the last element first. Called from another thread it runs on the model's own
    // thread and returns when done, so that thread must not be waiting for the caller.
    void setStockList(QList<ItemStock *> lst);

private:
    const Column (&m_layout)[columns];
};
