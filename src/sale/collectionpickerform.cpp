/*
 * Lets the user pick an item by touch: choosing a group in the tree fills the list with its items,
 * and touching an item emits itemSelected. A touch on another item reaches selectItem twice, first
 * as the list's change of current row and then as a click; the first call remembers the item and
 * the second emits it. A touch on the item already current brings the click alone, which matches
 * the remembered one.
 */
#include "collectionpickerform.h"

#include "catalogue/collection.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/poscore.h"
#include "sale/salelog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QTreeView>

CollectionPickerForm::CollectionPickerForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CollectionPickerForm"));
    resize(567, 374);
    setWindowTitle(QStringLiteral("Form"));

    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));

    m_tree = new QTreeView(m_splitter);
    m_tree->setObjectName(QStringLiteral("treeView"));
    QSizePolicy treePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_tree->setSizePolicy(treePolicy);
    m_tree->setMinimumWidth(200);
    QFont treeFont = m_tree->font();
    treeFont.setPointSize(10);
    treeFont.setBold(true);
    m_tree->setFont(treeFont);
    // Touching the view does not take the keyboard focus from the widget that has it.
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAlternatingRowColors(true);
    m_tree->setIconSize(QSize(48, 48));
    m_tree->setAnimated(true);
    m_tree->setWordWrap(true);
    m_tree->header()->setVisible(false);

    m_list = new QListView(m_splitter);
    m_list->setObjectName(QStringLiteral("listView"));
    QFont listFont = m_list->font();
    listFont.setPointSize(10);
    m_list->setFont(listFont);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setIconSize(QSize(64, 64));
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setViewMode(QListView::IconMode);
    m_list->setGridSize(QSize(128, 128));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);

    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_list);
    // Spare width goes to the list; the tree has stretch 0.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 2000);
    m_layout->addWidget(m_splitter);

    m_items = new ItemModel(this);
    m_items->setObjectName(QStringLiteral("CollectionPickerItems"));
    resetModel();
    // Connected once, since the list view itself stays; the selection models are connected through
    // resetModel, which needs m_items to exist already.
    connect(m_list, &QAbstractItemView::clicked, this, &CollectionPickerForm::selectItem);
}

CollectionPickerForm::~CollectionPickerForm()
{
    // The list lets go of the items before they go.
    m_list->setModel(nullptr);
}

void CollectionPickerForm::resetModel()
{
    PosCore *engine = PosCore::instance();
    m_tree->setModel(engine ? engine->collectionModel() : nullptr);
    for (int column = 1; column <= 4; ++column)
        m_tree->hideColumn(column);
    // The shown items and the remembered one go together, so a touch after the reset starts
    // afresh.
    m_items->setMap({});
    m_remembered = nullptr;
    m_list->setModel(m_items);
    m_list->reset();
    connectSelections();
}

// A new model brings new selection models; a repeated call adds no second connection.
void CollectionPickerForm::connectSelections()
{
    if (QItemSelectionModel *groups = m_tree->selectionModel())
        connect(groups, &QItemSelectionModel::currentRowChanged, this, &CollectionPickerForm::selectCollection,
                Qt::UniqueConnection);
    if (QItemSelectionModel *items = m_list->selectionModel())
        connect(items, &QItemSelectionModel::currentRowChanged, this, &CollectionPickerForm::selectItem,
                Qt::UniqueConnection);
}

void CollectionPickerForm::selectCollection(QModelIndex index)
{
    // The index must come straight from the collection model, whose internal pointer is taken for
    // a Collection; with a proxy model in between, the cast below would read something else.
    if (!index.isValid() || !index.internalPointer())
        return;
    const auto *group = static_cast<const Collection *>(index.internalPointer());
    qCDebug(lcSale) << "collection selected" << *group;
    // Keyed by item id: the map is in id order, and of two items with one id the later stays.
    QMap<int, Record *> map;
    for (Item *item : group->items)
        if (item)
            map.insert(item->id(), item);
    m_items->setMap(map);
    m_list->reset();
    // The first touch in the new group emits once, even on an item of the group before.
    m_remembered = nullptr;
}

void CollectionPickerForm::selectItem(QModelIndex index)
{
    Item *item = m_items->at(index.row());
    if (!item) {
        m_remembered = nullptr;
        return;
    }
    if (item == m_remembered)
        emit itemSelected(item);
    // Kept after an emit as well, so another touch on the same item, with its click alone, emits
    // again.
    m_remembered = item;
}
