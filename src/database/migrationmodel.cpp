/*
 * Reads table migration into a two-column, display-only table model. load() collects the rows in a
 * map sorted by version, numbers them from 1 and hands them to the base class, from which data()
 * takes them by row.
 */
#include "migrationmodel.h"

#include "database/baza.h"
#include "database/sqlquery.h"

#include <QSqlRecord>

MigrationModel::MigrationModel(QObject *parent)
    : SyncTableTemplate<Migration>(parent)
{
    setObjectName(QStringLiteral("MigrationModel"));
}

void MigrationModel::load()
{
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT * FROM migration")))
        return;
    // The table has no id: rows are keyed by their place in version order.
    QMap<QString, Migration *> byVersion;
    while (query.next()) {
        auto *migration = new Migration();
        migration->loadRecord(query.record());
        // value() gives null for a version not met yet, and deleting null does nothing. For a
        // repeated version the earlier record is freed here, so the last row read stays.
        delete byVersion.value(migration->version());
        byVersion.insert(migration->version(), migration);
    }
    QMap<int, Record *> map;
    for (Migration *migration : qAsConst(byVersion))
        map.insert(map.size() + 1, migration);
    setMap(map);
}

int MigrationModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant MigrationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const Migration *migration = at(index.row());
    if (!migration)
        return QVariant();
    if (index.column() == 0)
        return migration->version();
    if (index.column() == 1)
        return migration->value(QStringLiteral("apply_time"));
    return QVariant();
}
