#pragma once

#include "database/synctabletemplate.h"
#include "documents/country.h"

// The process-wide list of countries with their flags for the address forms, in id order; loaded once, on
// first use.
class CountryModel : public SyncTableTemplate<Country>
{
    Q_OBJECT

public:
    explicit CountryModel(QObject *parent = nullptr);
    ~CountryModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static CountryModel *instance();
    static CountryModel *one;

    // Reloads every row of table country; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
