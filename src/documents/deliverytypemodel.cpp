/*
 * Fills the shared delivery type list from the local table or from server JSON and supplies its
 * column values and icon; loading and merging themselves are done by the template base.
 */
#include "deliverytypemodel.h"

DeliveryTypeModel *DeliveryTypeModel::one = nullptr;

DeliveryTypeModel::DeliveryTypeModel(QObject *parent)
    : TypeListTemplate(QStringLiteral("DeliveryTypeModel"), parent)
{
}

void DeliveryTypeModel::load()
{
    loadList(QStringLiteral("SELECT * FROM delivery_type"), "Učitavanje nacina isporuke...",
             "Greska ucitavanja nacina isporuke iz baze");
}

void DeliveryTypeModel::update(QJsonArray array)
{
    mergeSnapshot(array);
}

int DeliveryTypeModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant DeliveryTypeModel::shown(const DeliveryType &type, int column)
{
    switch (column) {
    case 1:
        return type.value(QStringLiteral("name"));
    case 2:
        return type.value(QStringLiteral("version")).toInt();
    // Column 0 is counted in columnCount but gets an invalid value here.
    default:
        return QVariant();
    }
}

QIcon DeliveryTypeModel::iconOf(const DeliveryType &)
{
    return QIcon(QStringLiteral(":/RES/Delivery.png"));
}
