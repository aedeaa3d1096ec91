#pragma once

#include "catalogue/collection.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class CollectionGraphModel;
class CollectionItemModel;
class ItemModel;

// The item groups: flat rows in id order for the synchronisation, shown as the tree under the root "Home".
class CollectionModel : public SyncTableTemplate<Collection>
{
    Q_OBJECT

public:
    explicit CollectionModel(QObject *parent = nullptr);
    ~CollectionModel() override;

    // The link tables the tree is built from; the owner keeps them.
    void setLinkModels(CollectionGraphModel *graph, CollectionItemModel *items);

    // Reloads every row of table collection; a failed query changes nothing. The tree is rebuilt with the rows.
    void load();
    // Merges the server's groups and queues their writes for dbSaveErrorCount; the tree is rebuilt with the
    // rows. Called from another thread it runs on the model's own thread and returns when done, so that thread
    // must not be waiting for the caller.
    void update(QJsonArray array);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // A table model's answers would cut the tree at its top level.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    using QObject::parent;

    CollectionGraphModel *graphModel() const { return m_graph; }
    CollectionItemModel *itemLinkModel() const { return m_itemLinks; }

public slots:
    // Rebuilds the tree from the link tables and the catalogue in one model reset. Called from another thread
    // it runs on the model's own thread and returns when done.
    void loadTree();
    // The group of the index's row among the flat rows (id order), not the tree node the index carries.
    Collection *atIndex(QModelIndex &index);

protected slots:
    // Called by name at the end of every reset: the tree is rebuilt before views see the new rows, so it never
    // points at released groups.
    void resetInternalData();

private:
    Collection *group(const QModelIndex &index) const;
    // Empties every group's lists and links them again; a link that would make a cycle is refused.
    void buildTree();
    // Follows the catalogue: its merges replace the items the groups list.
    void watchCatalogue(ItemModel *catalogue);

    Collection *m_root;
    QPointer<CollectionGraphModel> m_graph;
    QPointer<CollectionItemModel> m_itemLinks;
    QPointer<ItemModel> m_catalogue;
    QMetaObject::Connection m_catalogueWatch;
    QList<QMetaObject::Connection> m_watches;
    bool m_closing = false;
};
