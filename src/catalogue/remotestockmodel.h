#pragma once

#include "catalogue/itemstock.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>
#include <QList>

// The stock of one item in every store, as the synchronisation server reports it; one row per store.
class RemoteStockModel : public SyncTableTemplate<ItemStock>
{
    Q_OBJECT
    Q_PROPERTY(double stockValue READ stockValue NOTIFY valueChanged)
    Q_PROPERTY(int itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)

public:
    explicit RemoteStockModel(QObject *parent = nullptr);
    ~RemoteStockModel() override;

    int itemId() const { return m_itemId; }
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
    void itemIdChanged(int itemId);

public slots:
    // The rows of a pull response become the rows, the last element first. Called from another thread it runs
    // on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void setStockList(QList<ItemStock *> lst);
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
