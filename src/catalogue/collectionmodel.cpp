/*
 * Presents the item groups as a tree for Qt's views. The groups are held as flat rows by the base
 * class; buildTree() links them under the shared root using the rows of the two link models and
 * the items of the catalogue. Every reset of this model rebuilds the links, and so do removed rows
 * and a reset of the catalogue, because the lists hold plain pointers to groups and items owned
 * elsewhere. Indexes carry the group's pointer, and an invalid index stands for the root.
 */
#include "collectionmodel.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/itemmodel.h"
#include "gui/resourceicon.h"

#include <QIcon>
#include <QJsonObject>
#include <QThread>

namespace {

// The model whose groups the root lists; the root outlives every model.
CollectionModel *s_rootBuilder = nullptr;

} // namespace

// The watch on removed rows is a direct connection, so the tree is rebuilt inside the removal
// itself, before the code that removes the rows goes on.
CollectionModel::CollectionModel(QObject *parent)
    : SyncTableTemplate<Collection>(parent)
    , m_root(Collection::instance())
{
    setObjectName(QStringLiteral("CollectionModel"));
    // Groups taken out of the rows one by one may be released: the tree lets go of them first.
    m_watches << connect(
        this, &QAbstractItemModel::rowsRemoved, this, [this]() { loadTree(); }, Qt::DirectConnection);
}

// Stops the watches first, so nothing that happens during destruction rebuilds the tree.
CollectionModel::~CollectionModel()
{
    m_closing = true;
    for (const QMetaObject::Connection &watch : qAsConst(m_watches))
        disconnect(watch);
    disconnect(m_catalogueWatch);
    // The root is shared, so only the model that built it last may empty it; otherwise the groups
    // of a newer model would vanish from it.
    if (s_rootBuilder == this) {
        m_root->children.clear();
        m_root->items.clear();
        s_rootBuilder = nullptr;
    }
}

// Only stores the models; they take effect at the next build. Either may be null, and its part of
// the build is then skipped.
void CollectionModel::setLinkModels(CollectionGraphModel *graph, CollectionItemModel *items)
{
    m_graph = graph;
    m_itemLinks = items;
}

void CollectionModel::load()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje grupe artikala...";
    if (!loadRows(QStringLiteral("SELECT * FROM collection")))
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja grupe artikala iz baze";
}

void CollectionModel::update(QJsonArray array)
{
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcCatalogue) << objectName() << "json update";
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

void CollectionModel::loadTree()
{
    if (handedToOwnThread([this] { loadTree(); }))
        return;
    // The reset's end builds the tree (resetInternalData).
    beginResetModel();
    endResetModel();
}

// Qt calls this from endResetModel() before it announces the reset, so views that read the model
// again find the finished tree.
void CollectionModel::resetInternalData()
{
    if (!m_closing)
        buildTree();
}

void CollectionModel::watchCatalogue(ItemModel *catalogue)
{
    // Each build comes through here, so without this test the connection would be made anew every
    // time.
    if (catalogue == m_catalogue)
        return;
    disconnect(m_catalogueWatch);
    m_catalogue = catalogue;
    // After the catalogue's reset its new items are rows and the old ones not yet released.
    m_catalogueWatch = connect(
        catalogue, &QAbstractItemModel::modelReset, this, [this]() { loadTree(); }, Qt::DirectConnection);
}

// Rebuilds the tree in three steps: empty the lists, link groups under parents, then place items.
// Links are taken in row order, which decides a group's first parent. A group without an accepted
// link hangs nowhere under the root and is not shown.
void CollectionModel::buildTree()
{
    ItemModel *catalogue = ItemModel::instance();
    watchCatalogue(catalogue);
    s_rootBuilder = this;
    m_root->children.clear();
    m_root->items.clear();
    // All groups are emptied before the first link is read; leftovers would double the entries and
    // could point at released items.
    for (Record *row : qAsConst(rows)) {
        auto *group = static_cast<Collection *>(row);
        group->parents.clear();
        group->children.clear();
        group->items.clear();
    }

    if (m_graph) {
        for (Record *row : qAsConst(m_graph->rows)) {
            const auto *link = static_cast<CollectionGraph *>(row);
            const int childId = link->value(QStringLiteral("child_id")).toInt();
            // A missing or NULL child_id also converts to 0, and the root can never be a child, so
            // both count as not found.
            auto *child = childId == 0 ? nullptr : static_cast<Collection *>(idMap.value(childId));
            if (!child) {
                qCWarning(lcCatalogue) << objectName() << "Nije pronadjen child id" << *link;
                continue;
            }
            const int parentId = link->value(QStringLiteral("parent_id")).toInt();
            // Here 0, and so also NULL, means the root.
            auto *parent = parentId == 0 ? m_root : static_cast<Collection *>(idMap.value(parentId));
            if (!parent)
                continue;
            // A group below itself would make the counts and the views recurse without end.
            bool cycle = false;
            // Climbs from the new parent towards the root, looking for the child. If 2 already
            // lies under 1, a link putting 1 under 2 climbs from 2 to 1 and is refused; a group
            // linked to itself is caught at the first step. The climb ends because earlier links
            // passed the same test.
            for (const Collection *above = parent; above && !cycle; above = above->parent())
                cycle = above == child;
            if (cycle) {
                qCWarning(lcCatalogue) << objectName() << "Veza pravi petlju u stablu grupa artikala, preskacem"
                                       << *link;
                continue;
            }
            // A group has one place in the tree, under the parent it was linked under first.
            if (child->parents.isEmpty())
                parent->children.append(child);
            else
                qCDebug(lcCatalogue) << objectName() << "Grupa je vec u stablu pod prvim roditeljem" << *link;
            // Must follow the test above: added earlier, the parent would make the list non-empty
            // and no group would reach any children list.
            child->parents.append(parent);
        }
    }

    if (m_itemLinks) {
        for (Record *row : qAsConst(m_itemLinks->rows)) {
            const auto *link = static_cast<CollectionItem *>(row);
            const int groupId = link->value(QStringLiteral("collection_id")).toInt();
            auto *group = groupId == 0 ? m_root : static_cast<Collection *>(idMap.value(groupId));
            // The pointer belongs to the catalogue; an id it does not know gives null, and the
            // link is skipped with a warning.
            auto *item = static_cast<Item *>(catalogue->idMap.value(link->value(QStringLiteral("item_id")).toInt()));
            if (group && item)
                group->items.append(item);
            else
                qCWarning(lcCatalogue) << objectName() << "Greska ucitavanja stabla: parent "
                                       << link->value(QStringLiteral("collection_id")) << "child"
                                       << link->value(QStringLiteral("item_id"));
        }
    }
}

Collection *CollectionModel::group(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root;
    return static_cast<Collection *>(index.internalPointer());
}

// The bounds are checked first; the group's pointer goes into the index, from where group() takes
// it back.
QModelIndex CollectionModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    Collection *child = group(parent)->children.value(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CollectionModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    Collection *above = group(index)->parent();
    // The root has no index of its own, so its direct children report an invalid parent, as Qt
    // expects of top-level rows.
    if (!above || above == m_root)
        return QModelIndex();
    return createIndex(above->row(), 0, above);
}

int CollectionModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has rows beneath it, which is why parent() also creates its indexes in that
    // column.
    if (parent.column() > 0)
        return 0;
    return group(parent)->children.size();
}

bool CollectionModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QModelIndex CollectionModel::sibling(int row, int column, const QModelIndex &index) const
{
    // The parameter hides the method of the same name, hence the explicit this.
    return this->index(row, column, parent(index));
}

int CollectionModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant CollectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Collection *node = group(index);
    const int column = index.column();
    if (role == Qt::DecorationRole) {
        if (column != 0)
            return QVariant();
        // The group's own icon wins. Without one, a group with items gets the collection icon even
        // if it also has subgroups, then come groups with subgroups only, then empty ones.
        const QVariant icon = node->value(QStringLiteral("icon"));
        if (!icon.isNull() && !icon.toString().isEmpty())
            return QIcon(icon.toString());
        if (!node->items.isEmpty())
            return Gui::resourceIcon(QStringLiteral(":/RES/Collection.png"));
        if (!node->children.isEmpty())
            return Gui::resourceIcon(QStringLiteral(":/RES/FolderMulti.png"));
        return Gui::resourceIcon(QStringLiteral(":/RES/FolderHidden.png"));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case 0:
        // The number includes all subgroups: a group "A" with two items and a child holding three
        // reads "A (5)".
        return node->value(QStringLiteral("name")).toString() + QStringLiteral(" (")
            + QString::number(node->itemCount()) + QStringLiteral(")");
    case 1:
        return node->id();
    case 2:
        return node->value(QStringLiteral("icon"));
    case 3:
        return node->itemCount();
    case 4:
        return node->value(QStringLiteral("version"));
    default:
        return QVariant();
    }
}

Qt::ItemFlags CollectionModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

Collection *CollectionModel::atIndex(QModelIndex &index)
{
    return at(index.row());
}
