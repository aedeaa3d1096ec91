#include "deliverytypemodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"

#include <QIcon>

DeliveryTypeModel *DeliveryTypeModel::one = nullptr;

DeliveryTypeModel::DeliveryTypeModel(QObject *parent)
    : SyncTableTemplate<DeliveryType>(parent)
{
    setObjectName(QStringLiteral("DeliveryTypeModel"));
}

DeliveryTypeModel::~DeliveryTypeModel()
{
    if (one == this)
        one = nullptr;
}

DeliveryTypeModel *DeliveryTypeModel::instance()
{
    return appThreadSingleton(one, [](DeliveryTypeModel *model) { model->load(); });
}

void DeliveryTypeModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje nacina isporuke...";
    if (!loadRows(QStringLiteral("SELECT * FROM delivery_type")))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja nacina isporuke iz baze";
}

void DeliveryTypeModel::update(QJsonArray array)
{
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcDocuments) << objectName() << "json update" << array.size();
    updateMap(recordsFromJson(array));
}

int DeliveryTypeModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant DeliveryTypeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const DeliveryType *type = at(index.row());
    if (!type)
        return QVariant();
    if (role == Qt::DecorationRole)
        return QIcon(QStringLiteral(":/RES/Delivery.png"));
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return type->id();
    case 1:
        return type->value(QStringLiteral("name"));
    case 2:
        return type->value(QStringLiteral("version")).toInt();
    default:
        return QVariant();
    }
}
