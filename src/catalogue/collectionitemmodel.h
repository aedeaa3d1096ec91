#pragma once

#include "catalogue/collectionitem.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>

// The items placed in item groups, in id order.
class CollectionItemModel : public SyncTableTemplate<CollectionItem>
{
    Q_OBJECT

public:
    explicit CollectionItemModel(QObject *parent = nullptr);
    ~CollectionItemModel() override;

    // Reloads every row of table collection_item; a failed query changes nothing.
    void load();
    // Merges the server's rows and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
