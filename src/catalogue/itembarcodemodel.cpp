/*
 * Holds the barcode rows in memory as a flat table and turns a scanned code into an item id. Rows
 * come from a full read of the local table or a merge of the server's JSON, both through the base
 * template. The lookup walks those same rows, so it needs no query of its own.
 */
#include "itembarcodemodel.h"

#include "catalogue/cataloguelog.h"

#include <QJsonObject>
#include <QThread>

ItemBarcodeModel::ItemBarcodeModel(QObject *parent)
    : SyncTableTemplate<ItemBarcode>(parent)
{
    setObjectName(QStringLiteral("ItemBarcodeModel"));
}

ItemBarcodeModel::~ItemBarcodeModel() = default;

void ItemBarcodeModel::load()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje barkodova...";
    if (!loadRows(QStringLiteral("SELECT * FROM item_barcode")))
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja barkodova iz baze";
}

void ItemBarcodeModel::update(QJsonArray array)
{
    // True means the call was passed to the model's own thread; there update() runs again, gets
    // false here and does the merge below.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcCatalogue) << objectName() << "json update";
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

int ItemBarcodeModel::findItemId(QString barcode)
{
    static const QString field = QStringLiteral("barcode");
    // Walks the rows in their current order, so of two rows with the same code the earlier one
    // wins. The whole text must match: 0123 does not find 123.
    for (const Record *row : qAsConst(rows)) {
        if (row->value(field).toString() == barcode)
            return row->value(QStringLiteral("item_id")).toInt();
    }
    return 0;
}

int ItemBarcodeModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant ItemBarcodeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    const ItemBarcode *barcode = at(index.row());
    if (!barcode)
        return QVariant();
    switch (index.column()) {
    case 0:
        return barcode->id();
    case 1:
        return barcode->value(QStringLiteral("barcode"));
    case 2:
        return barcode->value(QStringLiteral("item_id"));
    case 3:
        return barcode->value(QStringLiteral("quantity"));
    case 4:
        return barcode->value(QStringLiteral("version"));
    default:
        return QVariant();
    }
}
