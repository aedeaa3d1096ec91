#pragma once

#include "database/synctabletemplate.h"
#include "users/shiftuser.h"

// The staff rows of one shift in id order.
class ShiftUserModel : public SyncTableTemplate<ShiftUser>
{
    Q_OBJECT

public:
    explicit ShiftUserModel(QObject *parent = nullptr);

    void load(int shiftId);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
