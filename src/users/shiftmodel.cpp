/*
 * Supplies the cell values for a five-column table of shifts: column 0 gives the id, column 4 the
 * version as an int, and columns 1 to 3 stay empty.
 */
#include "shiftmodel.h"

ShiftModel::ShiftModel(QObject *parent)
    : SyncTableTemplate<Shift>(parent)
{
    setObjectName(QStringLiteral("ShiftModel"));
}

int ShiftModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant ShiftModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const Shift *shift = at(index.row());
    if (!shift)
        return QVariant();
    if (index.column() == 0)
        return shift->id();
    if (index.column() == 4)
        return shift->value(QStringLiteral("version")).toInt();
    return QVariant();
}
