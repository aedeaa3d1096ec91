#pragma once

#include "catalogue/itemstock.h"
#include "catalogue/stockrowsmodel.h"

#include <QJsonArray>
#include <QList>

// The stock of one item in every store, as the synchronisation server reports it; one row per store.
class RemoteStockModel : public StockRowsModel
{
    Q_OBJECT
    Q_PROPERTY(int itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)

public:
    explicit RemoteStockModel(QObject *parent = nullptr);
    ~RemoteStockModel() override;

    int itemId() const { return m_itemId; }

signals:
    void itemIdChanged(int itemId);

public slots:
    // Reloads the item's rows from table item_stock on the calling thread's connection, one per store; false when
    // the table could not be read (the rows then stay as they were).
    bool load(int itemId);
    // Makes the array the item's rows, filed by store, and queues their writes for dbSaveErrorCount. Called
    // from another thread it runs on the model's own thread and returns when done.
    void update(QJsonArray array);
    // Loads nothing: the owner refreshes the rows.
    void setItemId(int itemId);
    void emitLoading();
    void emitSuccess();
    void emitError();

private:
    int m_itemId = 0;
};
