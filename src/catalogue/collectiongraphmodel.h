#pragma once

#include "catalogue/collectiongraph.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>

// The links between item groups, in id order.
class CollectionGraphModel : public SyncTableTemplate<CollectionGraph>
{
    Q_OBJECT

public:
    explicit CollectionGraphModel(QObject *parent = nullptr);
    ~CollectionGraphModel() override;

    // Reloads every row of table collection_graph; a failed query changes nothing.
    void load();
    // Merges the server's rows and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
public slots:
    // The tree is built by the group model.
    void loadTree();
};
