#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The columns a presence document keeps in table document besides the usual ones (driver, vehicle, trailer,
// location and its date), which the schema scripts do not create: added to a database that lacks them.
class PresenceColumns
{
public:
    // The five column names.
    static QStringList names();
    // The names of those the connection's table document lacks.
    static QStringList missing(const QSqlDatabase &db);
    // Adds every missing column; running it again changes nothing. False, with a critical line, when a column
    // is still missing afterwards or the connection is not open.
    static bool ensure(const QSqlDatabase &db);
};
