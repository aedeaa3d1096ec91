/*
 * Passes the parent to Qt, which deletes the model with it.
 */
#include "synctablemodel.h"

SyncTableModel::SyncTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}
