/*
 * Keeps the placements of items in groups as rows, read from the database or merged from the
 * server's JSON. CollectionModel turns each row into an entry of a group's item list.
 */
#include "collectionitemmodel.h"

#include "catalogue/cataloguelog.h"
#include "database/recordcells.h"

#include <QJsonObject>
#include <QThread>

CollectionItemModel::CollectionItemModel(QObject *parent)
    : SyncTableTemplate<CollectionItem>(parent)
{
    setObjectName(QStringLiteral("CollectionItemModel"));
}

CollectionItemModel::~CollectionItemModel() = default;

void CollectionItemModel::load()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje veza kolekcija-artikal...";
    if (!loadRows(QStringLiteral("SELECT * FROM collection_item")))
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja veza kolekcija-artikal iz baze";
}

void CollectionItemModel::update(QJsonArray array)
{
    // On a foreign thread the work is done by the repeated call, so this one must stop here.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcCatalogue) << objectName() << "json update";
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

int CollectionItemModel::columnCount(const QModelIndex &) const
{
    // The id plus the two fields named in data(); the version has no column.
    return 3;
}

QVariant CollectionItemModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    return RecordCells::idThenFields(at(index.row()), index.column(), { "collection_id", "item_id" });
}
