#pragma once

#include "catalogue/itemstock.h"
#include "catalogue/stockrowsmodel.h"

#include <QJsonArray>
#include <QList>
#include <QMetaObject>
#include <QMultiMap>

// The stock rows of one store, with the rows of each item at hand for the sale lines.
class ItemStockModel : public StockRowsModel
{
    Q_OBJECT
    Q_PROPERTY(int stockId READ stockId WRITE setStockId NOTIFY stockIdChanged)

public:
    explicit ItemStockModel(QObject *parent = nullptr);
    ~ItemStockModel() override;

    int stockId() const { return m_stockId; }
    // The rows of the item, the one indexed last first; empty when none.
    QList<ItemStock *> itemStock(int itemId) const;

signals:
    void stockIdChanged(int stockId);

public slots:
    // Reloads the rows of the store from table item_stock on the calling thread's connection.
    void load(int stockId);
    // Merges the server's rows as the store's and queues their writes for dbSaveErrorCount. Called from another
    // thread it runs on the model's own thread and returns when done.
    void update(QJsonArray array);
    // Takes the rows (compared and written elsewhere) in one reset, indexed by item; the rows they replace are
    // released. Runs on the model's thread.
    void setRows(QMap<int, Record *> map);
    // The same with the rows' index made beforehand by itemIndex, e.g. on the thread that made the rows.
    void setRows(QMap<int, Record *> map, QMultiMap<int, ItemStock *> index);
    // As setRows with the index, a slice at a time (takeSlice): the index is the whole one from the first slice.
    bool takeRowsSlice(SlicedRows &sliced, const QMultiMap<int, ItemStock *> &index, int count);

public:
    // The item index setRows gives the rows; reads only the rows, on any thread that may read them.
    static QMultiMap<int, ItemStock *> itemIndex(const QMap<int, Record *> &map);
    void setStockId(int stockId);

private:
    void indexRow(ItemStock *row);
    // The index holds only rows of the table: a row that leaves it may be released.
    void forgetRows(int first, int last);
    void keepOnlyRows();

    int m_stockId = 0;
    QMultiMap<int, ItemStock *> m_itemIndex;
    // While rows are taken with their own index.
    bool m_indexOfRows = false;
    // Rows inserted now are in the index already.
    bool m_rowsIndexed = false;
    QList<QMetaObject::Connection> m_watches;
};
