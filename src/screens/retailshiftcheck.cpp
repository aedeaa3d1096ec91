#include "retailshiftcheck.h"

#include "database/baza.h"
#include "database/sqlquery.h"
#include "screens/screenslog.h"
#include "users/korisnik.h"
#include "users/prijava.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

void RetailShiftCheck::ensureOpen(const QString &screenName)
{
    for (;;) {
        QSqlDatabase db = Baza::instance()->threadConnection();
        // Quoted through the driver: "user" and "end" are keywords on some servers.
        const QString user = db.driver() ? db.driver()->escapeIdentifier(QStringLiteral("user"), QSqlDriver::TableName)
                                         : QStringLiteral("user");
        const QString end = db.driver() ? db.driver()->escapeIdentifier(QStringLiteral("end"), QSqlDriver::FieldName)
                                        : QStringLiteral("end");
        SqlQuery query(db);
        const QString statement
            = QStringLiteral("select %1.id, %1.home_id, %1.username from shift left join %1 on %1.id = shift.user_id "
                             "where shift.id = (select max(id) from shift) and %2 IS NULL")
                  .arg(user, end);
        if (!query.exec(statement)) {
            qCDebug(lcScreens).noquote() << screenName << query.lastError().text();
            return;
        }
        // An open shift of a user the table does not hold has nobody to put on the receipts: a login starts one.
        if (query.next() && !query.value(0).isNull())
            return;
        Prijava login;
        login.exec();
        if (!login.prijavljen || login.korisnik.id == 0)
            qFatal("%s Prijava odbijena", qPrintable(screenName));
        login.korisnik.Smjena();
        QCoreApplication::processEvents();
    }
}
