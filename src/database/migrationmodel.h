#pragma once

#include "database/migration.h"
#include "database/synctabletemplate.h"

// The applied schema changes in ascending version: version and time applied.
class MigrationModel : public SyncTableTemplate<Migration>
{
    Q_OBJECT

public:
    explicit MigrationModel(QObject *parent = nullptr);

    // Reloads every row of table migration; a failed query leaves the rows as they were.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
