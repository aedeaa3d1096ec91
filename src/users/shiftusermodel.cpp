/*
 * Loads the shift_user rows of one shift and serves their id, shift and user as three columns. A
 * failed query is only logged: load() returns nothing, so its caller does not learn of the
 * failure.
 */
#include "shiftusermodel.h"

#include "database/baza.h"
#include "database/sqlquery.h"
#include "users/userslog.h"

#include <QSqlRecord>

ShiftUserModel::ShiftUserModel(QObject *parent)
    : SyncTableTemplate<ShiftUser>(parent)
{
    setObjectName(QStringLiteral("ShiftUserModel"));
}

void ShiftUserModel::load(int shiftId)
{
    qCDebug(lcUsers) << objectName() << "Učitavanje korisnik-smjena...";
    if (!loadRows(QStringLiteral("SELECT * FROM shift_user where shift_id = ") + QString::number(shiftId)))
        qCCritical(lcUsers) << objectName() << "Greska ucitavanja smjena-korisnici iz baze";
}

int ShiftUserModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant ShiftUserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ShiftUser *row = at(index.row());
    if (!row)
        return QVariant();
    // A record without fields has nothing to show. This test comes before the one on the role, so
    // the warning is logged whatever role a view asks for.
    if (row->count() == 0) {
        qCWarning(lcUsers) << objectName() << "prazan model";
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return row->id();
    case 1:
        return row->value(QStringLiteral("shift_id"));
    case 2:
        return row->value(QStringLiteral("user_id"));
    default:
        return QVariant();
    }
}
