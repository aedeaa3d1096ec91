/*
 * Translates between the combo box's current row and the id in column 0 of that row. An id of 0
 * stands for no selection in both directions.
 */
#include "modelcombobox.h"

#include "guilog.h"

#include <QAbstractItemModel>

ModelComboBox::ModelComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

int ModelComboBox::currentId() const
{
    const QAbstractItemModel *itemModel = model();
    const int row = currentIndex();
    if (!itemModel || row < 0)
        return 0;
    return itemModel->index(row, 0).data(Qt::DisplayRole).toInt();
}

void ModelComboBox::setCurrentId(int id)
{
    if (id == 0) {
        setCurrentIndex(-1);
        qCDebug(lcGui) << "ERROR setcurrentId " << id;
        return;
    }
    const QAbstractItemModel *itemModel = model();
    if (!itemModel)
        return;
    // Searches all rows from the first, without a limit on hits, so that duplicates are noticed.
    // Exactly one hit selects its row: id 7 found only in row 3 makes 3 the current index. No hit
    // or several clear the selection.
    const QModelIndexList found = itemModel->match(itemModel->index(0, 0), Qt::EditRole, id, -1, Qt::MatchExactly);
    if (found.size() == 1) {
        setCurrentIndex(found.first().row());
        qCDebug(lcGui) << "setcurrentId " << id;
        return;
    }
    setCurrentIndex(-1);
    qCDebug(lcGui) << "ERROR setcurrentId " << id << "FOUND" << found.size();
}

void ModelComboBox::notifyCurrentId()
{
    // setCurrentId does not emit this signal itself; it goes out when this slot is called.
    emit currentIdChanged(currentId());
}
