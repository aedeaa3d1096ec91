#pragma once

#include <QModelIndex>
#include <QWidget>

class Item;
class ItemModel;
class QHBoxLayout;
class QListView;
class QSplitter;
class QTreeView;

// The touch picker of items by group: the engine's group tree on the left, the chosen group's items as large
// icons on the right. One touch on an item emits it once.
class CollectionPickerForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CollectionPickerForm(QWidget *parent = nullptr);
    ~CollectionPickerForm() override;

    ItemModel *itemModel() const { return m_items; }

signals:
    void itemSelected(Item *item);

public slots:
    // Shows the engine's group tree (none without an engine) and gives the list its emptied item model.
    void resetModel();

private slots:
    void selectCollection(QModelIndex index);
    // The first call for an item only remembers it; the next one for the same item emits it.
    void selectItem(QModelIndex index);

private:
    void connectSelections();

    QHBoxLayout *m_layout = nullptr;
    QSplitter *m_splitter = nullptr;
    QTreeView *m_tree = nullptr;
    QListView *m_list = nullptr;
    // The chosen group's items; not the catalogue.
    ItemModel *m_items = nullptr;
    // Only compared, never dereferenced.
    Item *m_remembered = nullptr;
};
