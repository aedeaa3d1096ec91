#pragma once

#include "catalogue/item.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>
#include <QMutex>

// The process-wide catalogue of every row of table item, and the source of new fiscal article numbers.
class ItemModel : public SyncTableTemplate<Item>
{
    Q_OBJECT

public:
    explicit ItemModel(QObject *parent = nullptr);
    ~ItemModel() override;

    // Created on first use on the application's thread, kept in one before it loads; the service owner deletes it.
    static ItemModel *instance();
    static ItemModel *one;

    // Reloads every row of table item and gives each item without a fiscal id its number.
    void loadTable();
    // Raises the counter by one and returns it.
    int nextFiscalId();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The highest fiscal id handed out or seen; guarded by fiscalIdLock.
    int maxFiscalId = 1;
    // Held while a number is taken and written (Item::fiscalId).
    QRecursiveMutex fiscalIdLock;

public slots:
    // Merges the server's items and queues their writes for dbSaveErrorCount; the counter is raised past every
    // fiscal id they carry. Called from another thread it runs on the model's own thread and returns when done,
    // so that thread must not be waiting for the caller.
    void loadJson(QJsonArray array);
    // The first row whose fiscal id is the number; every row passed is given a fiscal id.
    Item *itemWithFiscalId(int id);

private:
    // Raises the counter to the number when that is higher.
    void raiseFiscalId(int number);
};
