#pragma once

#include "catalogue/tax.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>
#include <QMap>

// The process-wide table of taxes with the fiscal map: the percent each fiscal tax group stands for.
class TaxModel : public SyncTableTemplate<Tax>
{
    Q_OBJECT

public:
    explicit TaxModel(QObject *parent = nullptr);
    ~TaxModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static TaxModel *instance();
    static TaxModel *one;

    // Reloads every row of table tax and rebuilds the fiscal map; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QMap<int, double> fiscalMap;

public slots:
    // Merges the server's taxes and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);
    // False, with an empty map, when one group is given two different percents.
    bool generateFiscalMap();
};
