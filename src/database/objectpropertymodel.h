#pragma once

#include "database/objectproperty.h"
#include "database/synctabletemplate.h"

// The configuration items of one configured object: id, name and value.
class ObjectPropertyModel : public SyncTableTemplate<ObjectProperty>
{
    Q_OBJECT

public:
    explicit ObjectPropertyModel(QObject *parent = nullptr);

    // Replaces the rows by the object's rows of table object_property.
    void load(int objectId);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
