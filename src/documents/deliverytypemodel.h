#pragma once

#include "documents/deliverytype.h"
#include "documents/typelisttemplate.h"

#include <QJsonArray>

// The process-wide list of delivery types, in id order; loaded once, on first use.
class DeliveryTypeModel : public TypeListTemplate<DeliveryType, DeliveryTypeModel>
{
    Q_OBJECT

public:
    explicit DeliveryTypeModel(QObject *parent = nullptr);

    static DeliveryTypeModel *one;

    // Reads the whole table; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Column 1 the name as stored, 2 the version (0 when null).
    static QVariant shown(const DeliveryType &type, int column);
    static QIcon iconOf(const DeliveryType &type);

public slots:
    // Merges the server's delivery types and queues their writes for dbSaveErrorCount. Called from another
    // thread it runs on the model's own thread and returns when done, so that thread must not be waiting for
    // the caller.
    void update(QJsonArray array);
};
