/*
 * Keeps the links between groups as rows, read from the database by load() or merged from the
 * server's JSON by update(). CollectionModel walks these rows when it builds its tree.
 */
#include "collectiongraphmodel.h"

#include "catalogue/cataloguelog.h"
#include "database/recordcells.h"

#include <QJsonObject>
#include <QThread>

CollectionGraphModel::CollectionGraphModel(QObject *parent)
    : SyncTableTemplate<CollectionGraph>(parent)
{
    setObjectName(QStringLiteral("CollectionGraphModel"));
}

CollectionGraphModel::~CollectionGraphModel() = default;

void CollectionGraphModel::load()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje stabla za grupe artikala...";
    if (!loadRows(QStringLiteral("SELECT * FROM collection_graph")))
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja stabla za grupe artikala iz baze";
}

void CollectionGraphModel::update(QJsonArray array)
{
    // The lambda calls update() again on the model's thread, where the merge below then runs; it
    // carries its own copy of the array.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcCatalogue) << objectName() << "json update";
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

void CollectionGraphModel::loadTree() { }

int CollectionGraphModel::columnCount(const QModelIndex &) const
{
    // The id plus the three fields named in data(); change both together.
    return 4;
}

QVariant CollectionGraphModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    return RecordCells::idThenFields(at(index.row()), index.column(), { "parent_id", "child_id", "version" });
}
