#pragma once

#include "database/synctabletemplate.h"
#include "documents/city.h"

// The process-wide list of cities for the address forms, in id order; loaded once, on first use.
class CityModel : public SyncTableTemplate<City>
{
    Q_OBJECT

public:
    explicit CityModel(QObject *parent = nullptr);
    ~CityModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static CityModel *instance();
    static CityModel *one;

    // Reloads every row of table city; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
