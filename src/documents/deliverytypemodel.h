#pragma once

#include "database/synctabletemplate.h"
#include "documents/deliverytype.h"

#include <QJsonArray>

// The process-wide list of delivery types, in id order; loaded once, on first use.
class DeliveryTypeModel : public SyncTableTemplate<DeliveryType>
{
    Q_OBJECT

public:
    explicit DeliveryTypeModel(QObject *parent = nullptr);
    ~DeliveryTypeModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static DeliveryTypeModel *instance();
    static DeliveryTypeModel *one;

    // Reads the whole table; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Merges the server's delivery types and queues their writes for dbSaveErrorCount. Called from another
    // thread it runs on the model's own thread and returns when done, so that thread must not be waiting for
    // the caller.
    void update(QJsonArray array);
};
