/*
 * Overrides only the column count and the cell values; access to the held rows comes from the
 * SyncTableTemplate base.
 */
#pragma once

#include "database/synctabletemplate.h"
#include "users/shift.h"

// A list of shifts: id and version.
class ShiftModel : public SyncTableTemplate<Shift>
{
    Q_OBJECT

public:
    explicit ShiftModel(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
