/*
 * Fills a three-column table model with the properties of one object and formats them for a view.
 * load() has the base class run the query, and data() then answers by role: alignment and font
 * follow from the column alone, while the text comes from the record at the row.
 */
#include "objectpropertymodel.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/sqlquery.h"

#include <QSqlRecord>

#include <QFont>

ObjectPropertyModel::ObjectPropertyModel(QObject *parent)
    : SyncTableTemplate<ObjectProperty>(parent)
{
    setObjectName(QStringLiteral("ObjectPropertyModel"));
}

void ObjectPropertyModel::load(int objectId)
{
    qCDebug(lcDatabase) << objectName() << "Učitavanje osobina za objekat" << objectId;
    if (!loadRows(QStringLiteral("SELECT * FROM object_property where object_id = ") + QString::number(objectId)))
        qCCritical(lcDatabase) << objectName() << "Greska ucitavanja osobina za objekat " << objectId;
}

int ObjectPropertyModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant ObjectPropertyModel::data(const QModelIndex &index, int role) const
{
    // A default-constructed index has row and column -1 and no model, so it ends here before the
    // role is looked at.
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        if (column == 0 || column == 1)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::FontRole:
        if (column == 0 || column == 1)
            return QFont();
        if (column == 2) {
            QFont bold;
            bold.setWeight(75);
            return bold;
        }
        return QVariant();
    case Qt::DisplayRole: {
        // Looked up only for the text: a row without a record still gets its alignment and font.
        const ObjectProperty *property = at(index.row());
        if (!property)
            return QVariant();
        if (column == 0)
            return property->id();
        if (column == 1)
            return property->value(QStringLiteral("name"));
        if (column == 2)
            return property->value(QStringLiteral("value"));
        return QVariant();
    }
    default:
        return QVariant();
    }
}
