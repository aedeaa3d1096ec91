/*
 * Compares a fixed list of columns with what table document has on a given connection and adds the
 * absent ones by ALTER TABLE. The list drives the names, the check and the repair, so an entry
 * added to it is picked up by all three. The check runs again after the repair, and that second
 * reading decides the result.
 */
#include "presencecolumns.h"

#include "access/accesslog.h"
#include "database/record.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

struct Column
{
    const char *name;
    const char *mysql;
    const char *sqlite;
};

// The columns are all nullable with a null default, so they can be added to a table that already
// has rows.
const Column columns[] = {
    { "driver_id", "INT(11) NULL DEFAULT NULL", "INTEGER DEFAULT NULL" },
    { "vehicle_id", "INT(11) NULL DEFAULT NULL", "INTEGER DEFAULT NULL" },
    { "trailer_id", "INT(11) NULL DEFAULT NULL", "INTEGER DEFAULT NULL" },
    { "location_id", "INT(11) NULL DEFAULT NULL", "INTEGER DEFAULT NULL" },
    { "location_date", "DATETIME NULL DEFAULT NULL", "DATETIME DEFAULT NULL" },
};

bool isMysql(const QSqlDatabase &db)
{
    // The MySQL and MariaDB drivers take the mysql definitions; any other driver is given the
    // sqlite ones.
    return db.driverName().startsWith(QLatin1String("QMYSQL")) || db.driverName() == QLatin1String("QMARIADB");
}

} // namespace

QStringList PresenceColumns::names()
{
    QStringList list;
    for (const Column &column : columns)
        list.append(QLatin1String(column.name));
    return list;
}

QStringList PresenceColumns::missing(const QSqlDatabase &db)
{
    // For a table that does not exist Qt returns an empty record, so all five names come back as
    // absent.
    const QSqlRecord table = db.record(QStringLiteral("document"));
    QStringList absent;
    for (const Column &column : columns) {
        if (table.indexOf(QLatin1String(column.name)) < 0)
            absent.append(QLatin1String(column.name));
    }
    return absent;
}

bool PresenceColumns::ensure(const QSqlDatabase &db)
{
    if (!db.isOpen()) {
        qCCritical(lcAccess) << "PresenceColumns"
                             << "Baza nije otvorena, kolone dokumenta nisu provjerene";
        return false;
    }
    const QStringList absent = missing(db);
    // With nothing absent no statement is sent and the remembered fields are not dropped, which
    // keeps repeated calls cheap.
    if (absent.isEmpty())
        return true;
    const bool mysql = isMysql(db);
    for (const Column &column : columns) {
        if (!absent.contains(QLatin1String(column.name)))
            continue;
        // MySQL names are quoted with backticks, the others with double quotes. For driver_id the
        // second form ends in ADD COLUMN "driver_id" INTEGER DEFAULT NULL.
        const QString statement = mysql ? QStringLiteral("ALTER TABLE `document` ADD `%1` %2")
                                              .arg(QLatin1String(column.name), QLatin1String(column.mysql))
                                        : QStringLiteral("ALTER TABLE \"document\" ADD COLUMN \"%1\" %2")
                                              .arg(QLatin1String(column.name), QLatin1String(column.sqlite));
        QSqlQuery query(db);
        if (query.exec(statement))
            qCInfo(lcAccess) << "PresenceColumns"
                             << QStringLiteral("Dodata kolona document.") + QLatin1String(column.name);
        else
            // Another program may have added it meanwhile: what counts is the check below.
            qCWarning(lcAccess) << "PresenceColumns"
                                << QStringLiteral("Greska dodavanja kolone document.") + QLatin1String(column.name)
                                << query.lastError().text();
    }
    // The records read the table's columns again, the new ones included.
    Record::forgetFields(QStringLiteral("document"));
    const QStringList still = missing(db);
    if (!still.isEmpty()) {
        qCCritical(lcAccess) << "PresenceColumns"
                             << "Nedostaju kolone tabele document:" << still.join(QLatin1Char(','));
        return false;
    }
    return true;
}
