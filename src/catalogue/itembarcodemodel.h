#pragma once

#include "catalogue/itembarcode.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>

// The table of every barcode row, where scanned codes are looked up.
class ItemBarcodeModel : public SyncTableTemplate<ItemBarcode>
{
    Q_OBJECT

public:
    explicit ItemBarcodeModel(QObject *parent = nullptr);
    ~ItemBarcodeModel() override;

    // Reloads every row of table item_barcode; a failed query changes nothing.
    void load();
    // Merges the server's barcodes and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // The item of the first row whose barcode is exactly the text; 0 when none.
    int findItemId(QString barcode);
};
