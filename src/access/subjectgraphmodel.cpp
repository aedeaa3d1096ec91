/*
 * Keeps the links between subjects as table rows, filled either from table subject_graph or from a
 * JSON array. Both ways build a complete map of records by id and pass it to setMap, so a load
 * replaces the rows instead of merging into them. The shared instance is held in a static pointer
 * that the destructor resets.
 */
#include "subjectgraphmodel.h"

#include "access/accesslog.h"
#include "core/singleton.h"
#include "database/baza.h"
#include "database/sqlquery.h"

#include <QSqlRecord>

SubjectGraphModel *SubjectGraphModel::one = nullptr;

SubjectGraphModel::SubjectGraphModel(QObject *parent)
    : SyncTableTemplate<SubjectGraph>(parent)
{
    setObjectName(QStringLiteral("SubjectGraphModel"));
}

SubjectGraphModel::~SubjectGraphModel()
{
    // Another instance may be destroyed while the shared one lives, so the pointer is cleared only
    // by the object it points to.
    if (one == this)
        one = nullptr;
}

SubjectGraphModel *SubjectGraphModel::instance()
{
    return appThreadSingleton(one, [](SubjectGraphModel *model) { model->loadTable(QStringLiteral("%")); });
}

void SubjectGraphModel::loadTable(const QString &layer)
{
    qCDebug(lcAccess) << objectName()
                      << qUtf8Printable(QStringLiteral("Učitavanje ") + layer + QStringLiteral(" subjekata..."));
    SqlQuery query(Baza::instance()->threadConnection());
    bool done;
    // The percent sign is compared as plain text, not used as a pattern: a value such as "ro%"
    // would be looked up as a layer of exactly that name.
    if (layer == QLatin1String("%")) {
        done = query.exec(QStringLiteral("SELECT * FROM subject_graph"));
    } else {
        query.prepare(QStringLiteral("SELECT * FROM subject_graph WHERE layer = :layer"));
        query.bindValue(QStringLiteral(":layer"), layer);
        done = query.exec();
    }
    if (!done) {
        qCCritical(lcAccess) << objectName()
                             << qUtf8Printable(QStringLiteral("Greska ucitavanja ") + layer
                                               + QStringLiteral(" subjekata iz baze"));
        return;
    }
    QMap<int, Record *> map;
    while (query.next()) {
        auto *link = new SubjectGraph();
        link->loadRecord(query.record());
        // A repeated id replaces the earlier link, which must be deleted first because insert
        // would just overwrite its pointer. For a new id value gives null, and deleting null does
        // nothing.
        delete map.value(link->id());
        map.insert(link->id(), link);
    }
    setMap(map);
}

void SubjectGraphModel::loadJson(QJsonArray array)
{
    qCDebug(lcAccess) << objectName() << "json update" << array.size();
    setMap(recordsFromJson(array));
}

int SubjectGraphModel::columnCount(const QModelIndex &) const
{
    return 6;
}

QVariant SubjectGraphModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const SubjectGraph *link = at(index.row());
    if (!link)
        return QVariant();
    switch (index.column()) {
    case 0:
        return link->id();
    case 1:
        return link->layer();
    case 2:
        return link->name();
    case 3:
        return link->parentId();
    case 4:
        return link->childId();
    case 5:
        // A null weight is shown as 0.
        return link->value(QStringLiteral("weight")).toInt();
    default:
        return QVariant();
    }
}
